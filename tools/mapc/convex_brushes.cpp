// Convex brushes: their planes made ready, the visible parts of their faces
// (each face is the polygon its plane keeps inside the other planes, less
// what neighbouring brushes cover), and the parts of box sides they cover.
#include <algorithm>
#include <cmath>

#include "core/err_msg.h"
#include "mapc/compile_parts.h"

namespace mapc {

// Turns convex brushes given as planes into polygon faces, less the parts that neighbours cover.
// PrepareConvex checks one brush and derives its unit planes, face polygons, corners and bounds as
// a ConvexSolid. AddConvexFaces and CoverByConvex read such solids from a BrushSet and trim face
// pieces through CutByBrush, the first for the sides of convex brushes, the second for a box side
// whose pieces the caller passes in. What survives in AddConvexFaces goes through PolygonFace into
// st.faces. A brush counts as opaque when it is neither see-through nor without faces.
bool Opaque(const ConvexBrush& b) { return (b.surfaceFlags & (kSurfSeeThrough | kSurfNoFaces)) == 0; }

// Throws ErrMsg, prefixed with `where`, if the planes do not form a closed solid. Index k means
// the same plane in b.planes, s.planes and s.faces, and AddConvexFaces relies on that. The result
// keeps a pointer to b, so b must outlive it.
ConvexSolid PrepareConvex(const ConvexBrush& b, const std::string& where) {
    ConvexSolid s;
    s.desc = &b;
    s.opaque = Opaque(b);
    if (b.planes.size() < 4) throw ErrMsg(where + ": needs at least 4 planes");
    for (size_t k = 0; k < b.planes.size(); ++k) {
        const BrushPlane& bp = b.planes[k];
        const DVec3 n(bp.normal);
        const double len = std::sqrt(Dot(n, n));
        // Written as !(len > 1e-6) so that a NaN length is rejected too.
        if (!(len > 1e-6) || !std::isfinite(len) || !std::isfinite(bp.distance))
            throw ErrMsg(where + ": plane " + std::to_string(k) + " has no direction");
        DVec3 u = n * (1.0 / len);
        // Tiny components become exactly zero so that a nearly axial normal turns axial; the
        // vector is then scaled to unit length again.
        for (int a = 0; a < 3; ++a)
            if (std::fabs(u[a]) < 1e-7) u[a] = 0;
        const double ulen = std::sqrt(Dot(u, u));
        Plane p;
        p.normal = (u * (1.0 / ulen)).ToFloat();
        // The distance is divided by the length of the normal as given: normal (2, 0, 0) with
        // distance 64 becomes (1, 0, 0) with 32.
        p.dist = static_cast<float>(bp.distance / len);
        // Two planes are repeats when they face almost the same way, within about a quarter of a
        // degree, at nearly the same distance. Opposite planes have a dot product near -1 and
        // pass.
        for (size_t j = 0; j < s.planes.size(); ++j)
            if (Dot(DVec3(s.planes[j].normal), DVec3(p.normal)) > 0.99999 &&
                std::fabs(s.planes[j].dist - p.dist) < kOnPlane)
                throw ErrMsg(where + ": plane " + std::to_string(k) + " repeats plane " + std::to_string(j));
        s.planes.push_back(p);
    }
    bool any = false;
    for (size_t k = 0; k < s.planes.size(); ++k) {
        s.faces.push_back(Simplified(FaceOf(s.planes, k)));
        any = any || !s.faces.back().empty();
    }
    if (!any) throw ErrMsg(where + ": its planes enclose no space");
    // A corner this far out means that the other planes do not close the brush in that direction.
    for (const Polygon& f : s.faces)
        for (const DVec3& q : f)
            for (int a = 0; a < 3; ++a)
                if (std::fabs(q[a]) >= kPlaneSquareHalf / 2) throw ErrMsg(where + ": its planes leave it open");
    // A redundant plane, which leaves no real face, is an error, so later code can count on a
    // usable polygon for each plane.
    for (size_t k = 0; k < s.faces.size(); ++k)
        if (!Substantial(s.faces[k])) throw ErrMsg(where + ": plane " + std::to_string(k) + " does not bound it");
    for (const Polygon& f : s.faces)
        for (const DVec3& q : f) {
            // Corners shared by several faces are stored repeatedly. Reach takes just a minimum
            // and maximum over them, so repeats do not matter.
            s.corners.push_back(q);
            s.bounds.Add(q.ToFloat());
        }
    return s;
}

DrawFace PolygonFace(const Polygon& poly, const Plane& plane, int texture, int surfaceFlags, const Vec2& textureSize) {
    DrawFace f;
    f.type = 1;
    f.texture = texture;
    f.surfaceFlags = surfaceFlags;
    f.normal = plane.normal;
    f.axis = plane.Axis();
    // Slanted planes, whose axis is negative, get sign 1 as well.
    f.sign = f.axis >= 0 && plane.normal[f.axis] < 0 ? -1 : 1;
    FaceAxes(plane.normal, f.u, f.v);
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    Polygon kept;
    for (const DVec3& q : poly) {
        Vec3 p = q.ToFloat();
        // Puts the point exactly on an axial plane, removing rounding from the clipping. For
        // normal -1 and dist -64 the coordinate is 64.
        if (f.axis >= 0) p[f.axis] = plane.normal[f.axis] * plane.dist;
        const float uu = Dot(p, f.u), vv = Dot(p, f.v);
        u0 = std::min(u0, uu);
        u1 = std::max(u1, uu);
        v0 = std::min(v0, vv);
        v1 = std::max(v1, vv);
        f.vertices.push_back(MakeVertex(p, uu / textureSize.x, -vv / textureSize.y, plane.normal));
        f.bounds.Add(p);
        kept.push_back(DVec3(p));
    }
    // The corner of the face's rectangle in u and v: the plane's point nearest the world origin,
    // moved by the smallest u and v. The extents are measured from here.
    f.origin = plane.normal * plane.dist + f.u * u0 + f.v * v0;
    f.extentU = u1 - u0;
    f.extentV = v1 - v0;
    // A fan round vertex 0, which needs a convex polygon: four vertices give triangles 0 1 2 and 0
    // 2 3.
    for (size_t i = 1; i + 1 < f.vertices.size(); ++i)
        f.meshVerts.insert(f.meshVerts.end(), {0, static_cast<int32_t>(i), static_cast<int32_t>(i + 1)});
    f.pieces.push_back(std::move(kept));
    return f;
}

namespace {

// The inside of a plane is where normal · p <= dist, so the low side carries a negated distance: x
// >= 16 becomes normal -1 with dist -16.
std::vector<Plane> BoxPlanes(const BoxBrush& b) {
    std::vector<Plane> out;
    for (int a = 0; a < 3; ++a) {
        Vec3 n;
        n[a] = -1;
        out.push_back({n, -b.min[a]});
        n[a] = 1;
        out.push_back({n, b.max[a]});
    }
    return out;
}

// How far a set of corners reaches in front of and behind a plane.
void Reach(const std::vector<DVec3>& corners, const Plane& p, double& lo, double& hi) {
    lo = 1e300;
    hi = -1e300;
    for (const DVec3& q : corners) {
        const double d = p.Distance(q);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

std::vector<DVec3> BoxCorners(const BoxBrush& b) {
    std::vector<DVec3> out;
    // Bits 0, 1 and 2 of k pick the max of x, y and z; k = 5 is max x, min y, max z.
    for (int k = 0; k < 8; ++k)
        out.push_back({(k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y, (k & 4) ? b.max.z : b.min.z});
    return out;
}

Box PiecesBounds(const std::vector<Polygon>& pieces) {
    Box b = Box::Empty();
    for (const Polygon& p : pieces)
        for (const DVec3& q : p) b.Add(q.ToFloat());
    // A flat side has no thickness, so the margin keeps brushes that merely touch it from being
    // skipped by the overlap tests.
    for (int a = 0; a < 3; ++a) {
        b.min[a] -= 0.1f;
        b.max[a] += 0.1f;
    }
    return b;
}

// Cuts from the pieces of a side on `plane` what a brush covers: the space
// just in front of the side is inside it (it is opaque, or has the side's
// texture), or, for a brush listed earlier, it has a face in the same place
// facing the same way (that brush keeps the face).
bool CutByBrush(std::vector<Polygon>& pieces, const Plane& plane, const std::vector<Plane>& planes,
                const std::vector<DVec3>& corners, bool coversAsNeighbour, bool earlierWithFaces) {
    double lo, hi;
    Reach(corners, plane, lo, hi);
    // For a side at x = 64 facing +x, a neighbour from 64 to 128 has lo 0 and hi 64 and covers it.
    // A brush from 32 to 64 has hi 0, so its own face lies in the same place, which is the
    // sameSide case.
    const bool covers = coversAsNeighbour && hi > kOnPlane && lo <= kOnPlane;
    const bool sameSide = earlierWithFaces && hi <= kOnPlane && hi >= -kOnPlane;
    if (!covers && !sameSide) return false;
    const Polygon section = Simplified(Section(planes, plane));
    if (!Substantial(section)) return false;
    return Subtract(pieces, section, plane.normal);
}

}  // namespace

// Passes false for earlierWithFaces, so a box keeps a face it shares with a convex brush;
// AddConvexFaces removes the convex brush's copy. Returns whether the pieces were changed.
bool CoverByConvex(const BrushSet& set, const BoxBrush& side, const Plane& plane, std::vector<Polygon>& pieces) {
    const Box reach = PiecesBounds(pieces);
    bool changed = false;
    for (const ConvexSolid& c : set.convex) {
        if (pieces.empty()) break;
        if (!c.bounds.Overlaps(reach, 0)) continue;
        const bool neighbour = c.opaque || c.desc->texture == side.texture;
        // The call stands left of || so that an earlier change cannot short-circuit the cut.
        changed = CutByBrush(pieces, plane, c.planes, c.corners, neighbour, false) || changed;
    }
    return changed;
}

void AddConvexFaces(CompileState& st, const BrushSet& set) {
    const auto& boxes = *set.boxes;
    for (size_t ci = 0; ci < set.convex.size(); ++ci) {
        const ConvexSolid& c = set.convex[ci];
        const ConvexBrush& b = *c.desc;
        if (b.surfaceFlags & kSurfNoFaces) continue;
        // Records of a set list its boxes first, then its convex brushes: with firstRecord 10,
        // four boxes and ci 2, the record is 16.
        const size_t record = static_cast<size_t>(set.firstRecord) + boxes.size() + ci;
        const int tex = st.brushSides[st.brushRecords[record].brushSide].texture;
        const Vec2 size = TextureSize(*st.desc, b.texture);
        for (size_t k = 0; k < c.planes.size(); ++k) {
            const Plane& plane = c.planes[k];
            std::vector<Polygon> pieces{c.faces[k]};
            const Box reach = PiecesBounds(pieces);
            for (const BoxBrush& o : boxes) {
                if (pieces.empty()) break;
                if (!Box{o.min, o.max}.Overlaps(reach, 0)) continue;
                // Boxes count as listed earlier than any convex brush, so where both have a face
                // in the same place the box's stays, provided the box has faces.
                CutByBrush(pieces, plane, BoxPlanes(o), BoxCorners(o), Opaque(o) || o.texture == b.texture,
                           (o.surfaceFlags & kSurfNoFaces) == 0);
            }
            for (size_t cj = 0; cj < set.convex.size() && !pieces.empty(); ++cj) {
                const ConvexSolid& o = set.convex[cj];
                if (cj == ci || !o.bounds.Overlaps(reach, 0)) continue;
                // Between two convex brushes the lower index keeps a shared face; testing cj < ci
                // keeps both from dropping it.
                CutByBrush(pieces, plane, o.planes, o.corners, o.opaque || o.desc->texture == b.texture,
                           cj < ci && (o.desc->surfaceFlags & kSurfNoFaces) == 0);
            }
            bool any = false;
            for (const Polygon& piece : pieces) {
                const Polygon q = Simplified(piece);
                // Subtraction can leave slivers. They are dropped, and a side with nothing else
                // left counts once as hidden.
                if (!Substantial(q)) continue;
                st.faces.push_back(PolygonFace(q, plane, tex, b.surfaceFlags, size));
                any = true;
            }
            if (!any) ++st.hiddenSides;
        }
    }
}

}  // namespace mapc
