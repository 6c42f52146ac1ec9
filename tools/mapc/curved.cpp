// Curved patches (control grids), triangle meshes and billboards: their
// vertices, texture coordinates, normals and bounds.
#include <algorithm>
#include <cmath>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

// Builds the draw faces that do not come from brushes: curved patches, triangle meshes and
// billboards. BuildCurvedFaces walks the three lists of the description in that order and appends
// to st.faces. For a patch, PatchTexCoords first settles the texture coordinates of the control
// points, then EvaluatePatch samples the surface for normals, with Quadratic supplying the three
// curve weights and their derivatives. Mesh normals come from the triangles, and a billboard is a
// single point.
void Quadratic(float t, float w[3], float dw[3]) {
    const float s = 1 - t;
    w[0] = s * s;
    w[1] = 2 * t * s;
    w[2] = t * t;
    dw[0] = -2 * s;
    dw[1] = 2 - 4 * t;
    dw[2] = 2 * t;
}

// Texture coordinates of the control points: given ones, or the length of
// the control polygon along the middle row / column over the texture size.
std::vector<Vec2> PatchTexCoords(const MapDesc& desc, const PatchFace& p) {
    const int w = p.width, h = p.height;
    std::vector<Vec2> tc(p.points.size());
    const Vec2 size = TextureSize(desc, p.texture);
    std::vector<float> along(w, 0), down(h, 0);
    // Sizes are odd, so this is the true middle: row 2 of 5.
    const int midRow = h / 2, midCol = w / 2;
    // Running length from the first column: points 32 units apart on a texture 64 wide get 0, 0.5
    // and 1.
    for (int i = 1; i < w; ++i)
        along[i] = along[i - 1] + (p.points[midRow * w + i].position - p.points[midRow * w + i - 1].position).Length();
    for (int j = 1; j < h; ++j)
        down[j] = down[j - 1] + (p.points[j * w + midCol].position - p.points[(j - 1) * w + midCol].position).Length();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const ControlPoint& cp = p.points[j * w + i];
            // Chosen point by point, so one patch may mix given and derived coordinates. The
            // derived t is negated, as in PolygonFace.
            tc[j * w + i] = cp.hasTexCoord ? Vec2(cp.s, cp.t) : Vec2(along[i] / size.x, -down[j] / size.y);
        }
    return tc;
}

}  // namespace

// U and V count in pieces of 3 x 3 control points: a width of 5 has two pieces, and U = 1.5 is the
// middle of the second. tc needs one entry per control point, in the same row order.
PatchSample EvaluatePatch(const PatchFace& p, const std::vector<Vec2>& tc, float U, float V) {
    const int piecesU = (p.width - 1) / 2, piecesV = (p.height - 1) / 2;
    // The clamp gives the far edge to the last piece: at width 5, U = 2 becomes piece 1 with lu =
    // 1 instead of reading past the grid.
    const int pu = std::clamp(static_cast<int>(std::floor(U)), 0, piecesU - 1);
    const int pv = std::clamp(static_cast<int>(std::floor(V)), 0, piecesV - 1);
    const float lu = std::clamp(U - static_cast<float>(pu), 0.0f, 1.0f);
    const float lv = std::clamp(V - static_cast<float>(pv), 0.0f, 1.0f);
    float wu[3], dwu[3], wv[3], dwv[3];
    Quadratic(lu, wu, dwu);
    Quadratic(lv, wv, dwv);
    PatchSample out{};
    Vec3 du, dv;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Neighbouring pieces share a row or column, hence the step of 2: piece 1 uses columns
            // 2 to 4.
            const int k = (2 * pv + j) * p.width + 2 * pu + i;
            const Vec3& P = p.points[k].position;
            out.position += P * (wv[j] * wu[i]);
            du += P * (wv[j] * dwu[i]);
            dv += P * (dwv[j] * wu[i]);
            out.s += tc[k].x * wv[j] * wu[i];
            out.t += tc[k].y * wv[j] * wu[i];
        }
    Vec3 n = Cross(du, dv);
    const float len = n.Length();
    if (len > 1e-6f) {
        out.normal = n * (1.0f / len);
    } else {
        // A collapsed edge (a pole): take the normal a little way inside.
        const float eu = lu < 0.5f ? 0.05f : -0.05f, ev = lv < 0.5f ? 0.05f : -0.05f;
        // Straight up remains the answer if the second sample is degenerate as well.
        Vec3 n2 = Vec3(0, 0, 1);
        float wu2[3], dwu2[3], wv2[3], dwv2[3];
        // The offset points into the piece from either end, so 0 becomes 0.05 and 1 becomes 0.95.
        Quadratic(lu + eu, wu2, dwu2);
        Quadratic(lv + ev, wv2, dwv2);
        Vec3 du2, dv2;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const Vec3& P = p.points[(2 * pv + j) * p.width + 2 * pu + i].position;
                du2 += P * (wv2[j] * dwu2[i]);
                dv2 += P * (dwv2[j] * wu2[i]);
            }
        const Vec3 c2 = Cross(du2, dv2);
        if (c2.Length() > 1e-6f) n2 = c2 * (1.0f / c2.Length());
        out.normal = n2;
    }
    return out;
}

void BuildCurvedFaces(CompileState& st) {
    const MapDesc& d = *st.desc;
    for (const PatchFace& p : d.patches) {
        DrawFace f;
        f.type = 2;
        f.texture = st.textures.Find(p.texture, p.surfaceFlags, 0);
        f.surfaceFlags = p.surfaceFlags;
        f.patchWidth = p.width;
        f.patchHeight = p.height;
        const std::vector<Vec2> tc = PatchTexCoords(d, p);
        for (int j = 0; j < p.height; ++j)
            for (int i = 0; i < p.width; ++i) {
                const int k = j * p.width + i;
                // Half a piece per control point: even indices fall on piece ends and odd ones on
                // middles. The vertex stores the control point itself, not the surface point; the
                // sample supplies its normal.
                const PatchSample s = EvaluatePatch(p, tc, i * 0.5f, j * 0.5f);
                f.vertices.push_back(MakeVertex(p.points[k].position, tc[k].x, tc[k].y, s.normal));
                f.bounds.Add(p.points[k].position);
            }
        // The face normal is taken at the patch's centre; a width of 5 gives U = 1, half of its
        // two pieces.
        f.normal = EvaluatePatch(p, tc, (p.width - 1) * 0.25f, (p.height - 1) * 0.25f).normal;
        st.faces.push_back(std::move(f));
    }
    for (const MeshFace& m : d.meshes) {
        DrawFace f;
        f.type = 3;
        f.texture = st.textures.Find(m.texture, m.surfaceFlags, 0);
        f.surfaceFlags = m.surfaceFlags;
        // Vertex normals: the area-weighted normals of the triangles that use
        // them (a triangle is seen from the side where it runs clockwise).
        std::vector<Vec3> normals(m.vertices.size());
        Vec3 total;
        // Indices are used unchecked here, so they must already be valid. An incomplete triple at
        // the end is ignored.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const Vec3& a = m.vertices[m.indices[i]].position;
            const Vec3& b = m.vertices[m.indices[i + 1]].position;
            const Vec3& c = m.vertices[m.indices[i + 2]].position;
            // The cross product's length is twice the triangle's area, which gives the weighting.
            // For a (0,0), b (0,1), c (1,0), clockwise from above, it points to +z.
            const Vec3 n = Cross(c - a, b - a);
            for (int k = 0; k < 3; ++k) normals[m.indices[i + k]] += n;
            total += n;
        }
        const Vec2 size = TextureSize(d, m.texture);
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const MeshVertex& mv = m.vertices[i];
            // A vertex that no triangle uses, or whose normals cancel out, gets straight up.
            Vec3 n = normals[i].Length() > 1e-6f ? normals[i].Normalized() : Vec3(0, 0, 1);
            float s = mv.s, t = mv.t;
            if (!mv.hasTexCoord) {
                // Planar mapping across the vertex normal's dominant axis.
                const Vec3 an(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z));
                const Vec3& p = mv.position;
                // Ties go to z first, then x, so a normal leaning equally is still mapped
                // predictably.
                if (an.z >= an.x && an.z >= an.y) {
                    s = p.x / size.x;
                    t = -p.y / size.y;
                } else if (an.x >= an.y) {
                    s = p.y / size.x;
                    t = -p.z / size.y;
                } else {
                    s = p.x / size.x;
                    t = -p.z / size.y;
                }
            }
            f.vertices.push_back(MakeVertex(mv.position, s, t, n));
            f.bounds.Add(mv.position);
        }
        // The indices can be copied unchanged because the vertices were pushed in the mesh's own
        // order.
        f.meshVerts.assign(m.indices.begin(), m.indices.end());
        // The triangle normals of a closed mesh sum to about zero, which leads to the fallback.
        f.normal = total.Length() > 1e-6f ? total.Normalized() : Vec3(0, 0, 1);
        st.faces.push_back(std::move(f));
    }
    for (const BillboardFace& b : d.billboards) {
        DrawFace f;
        f.type = 4;
        f.texture = st.textures.Find(b.texture, 0, 0);
        // The flag is set on the face alone; the texture lookup above uses flags 0.
        f.surfaceFlags = kSurfNoLightmap;
        f.vertices.push_back(MakeVertex(b.position, 0, 0, Vec3(0, 0, 1)));
        f.bounds.Add(b.position);
        st.faces.push_back(std::move(f));
    }
}

}  // namespace mapc
