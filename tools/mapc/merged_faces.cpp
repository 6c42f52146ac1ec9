// The merged face style: coplanar polygon faces of one texture that touch
// along an edge become one face whose corners are stored in a shuffled
// order (not a triangle fan) and whose triangles are its index run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

// Groups coplanar faces that touch with a union-find and rebuilds each group as one face.
// MergeFaces measures an extent and an outline for the type 1 faces from index `from` on, then
// joins pairs that pass SamePlane, Touch and a size limit, keeping the united extent at the
// group's root. Merge builds the new face, drawing from one generator that runs on from group to
// group, so the result depends on the order of the faces. Faces before `from` keep their indices;
// later ones may shift.
Vec3 Pos(const bsp::Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The face's outline (its corners in order: every polygon face is convex
// before merging).
Polygon Outline(const DrawFace& f) {
    Polygon p;
    for (const bsp::Vertex& v : f.vertices) p.push_back(DVec3(Pos(v)));
    return p;
}

// The normals must match bit for bit, so 0 and -0 count as different, while the plane distances,
// taken at the first corner, may differ by less than 0.01. Both faces need at least one corner.
bool SamePlane(const DrawFace& a, const DrawFace& b) {
    if (a.texture != b.texture || a.surfaceFlags != b.surfaceFlags || a.model != b.model) return false;
    if (std::memcmp(&a.normal, &b.normal, sizeof(Vec3)) != 0) return false;
    return std::fabs(Dot(a.normal, Pos(a.vertices[0])) - Dot(b.normal, Pos(b.vertices[0]))) < 0.01f;
}

// Whether two outlines on one plane share a stretch of an edge.
bool Touch(const Polygon& a, const Polygon& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const DVec3 p = a[i], q = a[(i + 1) % a.size()];
        const DVec3 d = q - p;
        const double len = std::sqrt(Dot(d, d));
        if (len < 1e-6) continue;
        const DVec3 dir = d * (1.0 / len);
        for (size_t j = 0; j < b.size(); ++j) {
            const DVec3 r = b[j], s = b[(j + 1) % b.size()];
            auto off = [&](const DVec3& x) {
                const DVec3 c = Cross(dir, x - p);
                return std::sqrt(Dot(c, c));
            };
            if (off(r) > 0.01 || off(s) > 0.01) continue;
            const double t0 = Dot(r - p, dir), t1 = Dot(s - p, dir);
            // The overlap is measured along a's edge: with a from 0 to 64 and b from 128 back to
            // 32, lo is 32 and hi is 64, so 32 units are shared. Edges that meet in a single point
            // give no length and do not count.
            const double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(len, std::max(t0, t1));
            if (hi - lo > 0.01) return true;
        }
    }
    return false;
}

struct Extent {
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    void Add(const Extent& e) {
        u0 = std::min(u0, e.u0);
        v0 = std::min(v0, e.v0);
        u1 = std::max(u1, e.u1);
        v1 = std::max(v1, e.v1);
    }
};

// Measured along the face's own u and v, so uniting two extents makes sense only where both faces
// use the same axes.
Extent ExtentOf(const DrawFace& f) {
    Extent e;
    for (const bsp::Vertex& v : f.vertices) {
        const float uu = Dot(Pos(v), f.u), vv = Dot(Pos(v), f.v);
        e.u0 = std::min(e.u0, uu);
        e.u1 = std::max(e.u1, uu);
        e.v0 = std::min(e.v0, vv);
        e.v1 = std::max(e.v1, vv);
    }
    return e;
}

struct Rng {
    uint32_t s;
    uint32_t Next() {
        // Wraps modulo 2^32. The low bits of such a generator repeat after short cycles, so the
        // top 24 are returned.
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

// One face from the members (all on one plane): corners shared where they
// meet, in a shuffled order; the members' triangles renumbered.
DrawFace Merge(const std::vector<DrawFace>& faces, const std::vector<int>& members, Rng& rng) {
    const DrawFace& first = faces[members[0]];
    DrawFace m = first;
    m.vertices.clear();
    m.meshVerts.clear();
    m.pieces.clear();
    m.bounds = Box::Empty();
    for (int i : members) {
        const DrawFace& f = faces[i];
        // Maps this face's corner numbers to those of the merged face. A corner within 1e-3 of one
        // already stored reuses it and keeps the earlier vertex's other data.
        std::vector<int32_t> remap;
        for (const bsp::Vertex& v : f.vertices) {
            int32_t at = -1;
            for (size_t k = 0; k < m.vertices.size() && at < 0; ++k)
                if ((Pos(m.vertices[k]) - Pos(v)).Length() < 1e-3f) at = static_cast<int32_t>(k);
            if (at < 0) {
                at = static_cast<int32_t>(m.vertices.size());
                m.vertices.push_back(v);
            }
            remap.push_back(at);
        }
        for (int32_t k : f.meshVerts) m.meshVerts.push_back(remap[k]);
        if (f.pieces.empty())
            m.pieces.push_back(Outline(f));
        else
            m.pieces.insert(m.pieces.end(), f.pieces.begin(), f.pieces.end());
        m.bounds.Add(f.bounds.min);
        m.bounds.Add(f.bounds.max);
    }
    // Shuffle the corners (Fisher-Yates; the file's order is the generator's).
    std::vector<int32_t> order(m.vertices.size());
    std::iota(order.begin(), order.end(), 0);
    for (size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[rng.Next() % k]);
    std::vector<bsp::Vertex> shuffled(m.vertices.size());
    // The inverse of `order`: with order {2, 0, 1} old corner 2 moves to place 0, so where[2] is
    // 0. The triangle indices need this direction.
    std::vector<int32_t> where(m.vertices.size());
    for (size_t k = 0; k < order.size(); ++k) {
        shuffled[k] = m.vertices[order[k]];
        where[order[k]] = static_cast<int32_t>(k);
    }
    m.vertices.swap(shuffled);
    for (int32_t& k : m.meshVerts) k = where[k];
    const Extent e = ExtentOf(m);
    const Vec3 p0 = Pos(m.vertices[0]);
    // Slides corner 0 within the plane to the low end of both extents: if it lies at 40 along u
    // and the extent starts at -24, it moves by -64.
    m.origin = p0 + m.u * (e.u0 - Dot(p0, m.u)) + m.v * (e.v0 - Dot(p0, m.v));
    m.extentU = e.u1 - e.u0;
    m.extentV = e.v1 - e.v0;
    return m;
}

// Halves the path while walking up, which keeps later lookups short.
int Root(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

void MergeFaces(CompileState& st, size_t from) {
    auto& faces = st.faces;
    const size_t n = faces.size();
    // Merged faces stay within what one light map holds at full resolution.
    const float maxExtent = static_cast<float>(bsp::kLightmapSize - 3) * st.desc->luxelSize;
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<Extent> extent(n);
    std::vector<Polygon> outline(n);
    for (size_t i = from; i < n; ++i)
        if (faces[i].type == 1) {
            extent[i] = ExtentOf(faces[i]);
            outline[i] = Outline(faces[i]);
        }
    for (size_t i = from; i < n; ++i) {
        if (faces[i].type != 1) continue;
        for (size_t j = i + 1; j < n; ++j) {
            if (faces[j].type != 1 || !SamePlane(faces[i], faces[j])) continue;
            const int a = Root(parent, static_cast<int>(i)), b = Root(parent, static_cast<int>(j));
            if (a == b || !Touch(outline[i], outline[j])) continue;
            Extent e = extent[a];
            e.Add(extent[b]);
            // Extents only grow, so two groups that are too large together now could not fit later
            // either.
            if (e.u1 - e.u0 > maxExtent || e.v1 - e.v0 > maxExtent) continue;
            parent[b] = a;
            extent[a] = e;
        }
    }
    std::vector<std::vector<int>> groups(n);
    // Members are added in ascending order, so Merge copies the common fields from the lowest
    // index. The root can be a later face: if 0 takes 2 and then 1 joins 2, the root is 1.
    for (size_t i = from; i < n; ++i) groups[Root(parent, static_cast<int>(i))].push_back(static_cast<int>(i));
    Rng rng{st.desc->style.seed * 2654435761u + 7};
    std::vector<DrawFace> out(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(from));
    for (size_t i = from; i < n; ++i) {
        if (Root(parent, static_cast<int>(i)) != static_cast<int>(i)) continue;
        if (groups[i].size() == 1)
            out.push_back(std::move(faces[i]));
        else
            out.push_back(Merge(faces, groups[i], rng));
    }
    faces.swap(out);
}

}  // namespace mapc
