/*
 * Judges compiled maps for the tests. MapProblems reads the lumps of a BspFile as records and
 * returns one text for each broken rule, so an empty list means that none was found. Its stages
 * build on each other: record sizes come first, because everything after them indexes the records,
 * and the face boxes and the world's face and brush counts are worked out before the leafs that
 * are held against them. The remaining functions answer single questions about a map, and some
 * index its lumps without range checks, so they need a map whose references are in range.
 */
#include "map_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace maptest {

namespace {

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Pos(const bsp::Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The checker's own convex clipping, in double precision: the face each
// side plane of a brush keeps behind the others.
struct D3 {
    double x, y, z;
};
D3 DSub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 DCross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DDot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Positive in front of the plane, negative behind it. Brush planes face outwards, so a point
// inside a brush is negative for all of its sides. The value is a true distance only for a unit
// normal, which MapProblems checks for.
double PlaneDist(const bsp::PlaneRecord& p, D3 q) {
    return p.normal[0] * q.x + p.normal[1] * q.y + p.normal[2] * q.z - p.distance;
}

// Starts with a huge square on plane i and cuts away what lies in front of each other plane, one
// after the other. What is left is the face that side gives the brush; an empty result means that
// the other planes leave nothing of it.
std::vector<D3> SideFace(const std::vector<bsp::PlaneRecord>& planes, size_t i) {
    const bsp::PlaneRecord& p = planes[i];
    const D3 n{p.normal[0], p.normal[1], p.normal[2]};
    // The cross product needs an axis that is not close to the normal. For a floor with normal 0 0
    // 1 the z axis would give a zero vector and the division by its length would fail, so x is
    // taken there.
    const D3 ref = std::fabs(n.z) < 0.9 ? D3{0, 0, 1} : D3{1, 0, 0};
    D3 u = DCross(ref, n);
    const double ul = std::sqrt(DDot(u, u));
    u = {u.x / ul, u.y / ul, u.z / ul};
    const D3 v = DCross(n, u);
    // The square reaches 1e5 to each side of the plane point nearest the origin. MapProblems
    // relies on this size: a corner still farther out than 5e4 on some axis tells it that no other
    // side cut the square there.
    const double h = 1e5, d = p.distance;
    std::vector<D3> poly;
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& [a, b] : corners)
        poly.push_back(
            {n.x * d + (u.x * a + v.x * b) * h, n.y * d + (u.y * a + v.y * b) * h, n.z * d + (u.z * a + v.z * b) * h});
    for (size_t j = 0; j < planes.size() && !poly.empty(); ++j) {
        if (j == i) continue;
        std::vector<D3> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const D3 a = poly[k], b = poly[(k + 1) % poly.size()];
            const double da = PlaneDist(planes[j], a), db = PlaneDist(planes[j], b);
            // Points behind the plane or within 0.001 of it stay. A new corner is added only where
            // an edge clearly crosses, so a point lying on the plane is not put in twice. With da
            // 3 and db -1, t is 3 / 4 and the corner lies three quarters of the way to b.
            if (da <= 0.001) out.push_back(a);
            if ((da > 0.001 && db < -0.001) || (da < -0.001 && db > 0.001)) {
                const double t = da / (da - db);
                out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
            }
        }
        // Fewer than three points have no area. The emptied polygon also ends the outer loop.
        poly = out.size() >= 3 ? out : std::vector<D3>{};
    }
    return poly;
}

// Adds the cross products as vectors before taking the length, which gives the area of a flat
// polygon. With fewer than three points the loop does not run, so an empty polygon has area 0 and
// poly[0] is not touched.
double PolyArea(const std::vector<D3>& poly) {
    D3 s{0, 0, 0};
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
        const D3 c = DCross(DSub(poly[k], poly[0]), DSub(poly[k + 1], poly[0]));
        s = {s.x + c.x, s.y + c.y, s.z + c.z};
    }
    return 0.5 * std::sqrt(DDot(s, s));
}

}  // namespace

// Walks the text once and fills one map per entity. On failure it returns an empty list and, if
// error is not null, a message; on success it leaves *error alone, so the caller should pass in an
// empty string to tell the two apart.
std::vector<std::map<std::string, std::string>> ParseEntities(const std::string& text, std::string* error) {
    std::vector<std::map<std::string, std::string>> out;
    // Holds a key while its value is still to come: one entry after the key, none again once the
    // pair is stored.
    std::vector<std::string> pending;
    bool open = false;
    size_t i = 0;
    // Takes i by reference, so the message names the character reached at the moment of failure.
    // Returning the empty list from here drops the entities read so far.
    auto fail = [&](const std::string& why) {
        if (error) *error = why + " at character " + std::to_string(i);
        return std::vector<std::map<std::string, std::string>>{};
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '{') {
            if (open) return fail("an entity opens inside another");
            open = true;
            out.emplace_back();
            ++i;
        } else if (c == '}') {
            if (!open || !pending.empty()) return fail("an entity closes with a key and no value, or was not open");
            open = false;
            ++i;
        } else if (c == '"') {
            // The text runs to the next quote and is taken as it stands, with no escapes. Braces
            // in it are therefore content: "a {brace} inside" opens no entity.
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos) return fail("unterminated quote");
            if (!open) return fail("a quoted text outside an entity");
            pending.push_back(text.substr(i + 1, close - i - 1));
            if (pending.size() == 2) {
                // emplace does not overwrite, so if a key comes twice in one entity the first
                // value is kept.
                out.back().emplace(pending[0], pending[1]);
                pending.clear();
            }
            // Key and value share a line.
            if (pending.size() == 1) {
                // With a key waiting, the next quote must come before the next line feed. Tabs and
                // carriage returns in between do no harm, and on a last line without a line feed
                // any later quote will do.
                const size_t eol = text.find('\n', close);
                const size_t next = text.find('"', close + 1);
                if (next == std::string::npos || (eol != std::string::npos && next > eol))
                    return fail("a key without a value");
            }
            i = close + 1;
        } else {
            return fail(std::string("stray character '") + c + "'");
        }
    }
    if (open) return fail("the last entity is not closed");
    return out;
}

// Collects problems instead of stopping at the first, except where later steps could not read the
// data. Checks that would index with a bad number are skipped once that number is reported, so a
// damaged map gives messages and not a crash of the checker.
std::vector<std::string> MapProblems(const mapc::BspFile& f) {
    std::vector<std::string> p;
    auto bad = [&](const std::string& s) { p.push_back(s); };

    // Header: serialise and read back; every directory entry matches.
    const auto bytes = f.Serialize();
    mapc::BspFile back;
    std::string error;
    if (!mapc::BspFile::Parse(bytes, &back, &error)) bad("file does not read back: " + error);
    if (std::memcmp(bytes.data(), "IBSP", 4) != 0) bad("magic");
    bsp::Header h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    if (h.version != 46) bad("version");
    // The directory must give the exact byte length of each lump, without any padding counted in.
    for (int i = 0; i < bsp::kLumpCount; ++i)
        if (h.lumps[i].length != static_cast<int32_t>(f.lumps[i].size()))
            bad("header length of lump " + std::to_string(i));

    // Record sizes in bytes, and whether a lump may be empty. Effects may be missing; the others
    // listed here may not. Models, visibility and entity text have checks of their own further
    // down.
    const struct {
        bsp::Lump lump;
        size_t size;
        bool required;
    } shapes[] = {
        {bsp::kTextures, 72, true},
        {bsp::kPlanes, 16, true},
        {bsp::kNodes, 36, true},
        {bsp::kLeafs, 48, true},
        {bsp::kLeafFaces, 4, true},
        {bsp::kLeafBrushes, 4, true},
        {bsp::kBrushes, 12, true},
        {bsp::kBrushSides, 8, true},
        {bsp::kVertices, 44, true},
        {bsp::kMeshVerts, 4, true},
        {bsp::kEffects, 72, false},
        {bsp::kFaces, 104, true},
        {bsp::kLightmaps, static_cast<size_t>(bsp::kLampInfoBytes), true},
    };
    for (const auto& s : shapes) {
        if (f.lumps[s.lump].size() % s.size != 0) bad("lump " + std::to_string(s.lump) + " is not whole records");
        if (s.required && f.lumps[s.lump].empty()) bad("lump " + std::to_string(s.lump) + " is empty");
    }
    // Stops here because the rest turns these lumps into arrays and follows numbers from one to
    // another, which means nothing if a lump is cut off in mid-record or missing.
    if (!p.empty()) return p;

    const auto tex = f.Array<bsp::TexInfo>(bsp::kTextures);
    const auto planes = f.Array<bsp::PlaneRecord>(bsp::kPlanes);
    const auto nodes = f.Array<bsp::Node>(bsp::kNodes);
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    const auto leafFaces = f.Array<int32_t>(bsp::kLeafFaces);
    const auto leafBrushes = f.Array<int32_t>(bsp::kLeafBrushes);
    const auto brushes = f.Array<bsp::Brush>(bsp::kBrushes);
    const auto sides = f.Array<bsp::BrushSide>(bsp::kBrushSides);
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    const auto meshVerts = f.Array<int32_t>(bsp::kMeshVerts);
    const auto faces = f.Array<bsp::FaceRecord>(bsp::kFaces);
    const int pages = static_cast<int>(f.lumps[bsp::kLightmaps].size() / bsp::kLampInfoBytes);
    // Takes a signed 64-bit number so that -1 is refused by the first test and does not turn into
    // a huge unsigned index.
    auto in = [](int64_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };
    // Adds in 64 bits, so a first index near INT_MAX cannot overflow and slip through. An empty
    // run may start right at the end: first 10 and count 0 pass for a lump of 10.
    auto range = [](int64_t first, int64_t count, size_t n) {
        return first >= 0 && count >= 0 && static_cast<size_t>(first + count) <= n;
    };

    for (const auto& t : tex)
        if (std::memchr(t.name, 0, sizeof(t.name)) == nullptr || t.name[0] == 0)
            bad("texture name not terminated or empty");

    for (size_t i = 0; i < planes.size(); ++i) {
        const float* n = planes[i].normal;
        // Compares the squared length with 1, which avoids a root. The distances and tolerances
        // used for faces and brushes hold only for unit normals.
        if (std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1) > 1e-4f)
            bad("plane " + std::to_string(i) + " normal is not unit");
    }

    // Nodes in any order: plane and children in range, node 0 the root, every
    // other node the child of exactly one node and reached from the root
    // (no cycles); every leaf hangs from at least one node.
    std::vector<int> nodeSeen(nodes.size(), 0), leafSeen(leafs.size(), 0);
    // Cleared by any bad child. The walk from the root below uses child numbers as indices without
    // testing them, so it runs only while this is still true.
    bool childrenInRange = true;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const bsp::Node& n = nodes[i];
        if (!in(n.plane, planes.size())) bad("node " + std::to_string(i) + " plane out of range");
        for (int c : n.children) {
            // A child of 0 or more is a node, a negative one is leaf -(c + 1): -1 means leaf 0 and
            // -5 means leaf 4. Each good reference is counted, and the counts give the number of
            // parents.
            if (c >= 0 ? !in(c, nodes.size()) : !in(-(static_cast<int64_t>(c) + 1), leafs.size())) {
                bad("node " + std::to_string(i) + " child out of range");
                childrenInRange = false;
            } else if (c >= 0) {
                ++nodeSeen[c];
            } else {
                ++leafSeen[-(c + 1)];
            }
        }
    }
    if (!nodes.empty() && nodeSeen[0] != 0) bad("node 0 (the root) is the child of another node");
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodeSeen[i] != 1) bad("node " + std::to_string(i) + " has " + std::to_string(nodeSeen[i]) + " parents");
    for (size_t i = 0; i < leafs.size(); ++i)
        if (leafSeen[i] < 1) bad("leaf " + std::to_string(i) + " is not in the tree");
    // Counting parents is not enough: two nodes that name each other have one parent each and
    // still hang from nothing. Walking down from the root finds them, as they are never reached.
    if (childrenInRange && !nodes.empty()) {
        std::vector<char> reached(nodes.size(), 0);
        std::vector<int> stack{0};
        size_t count = 0;
        while (!stack.empty() && count <= nodes.size()) {
            const int n = stack.back();
            stack.pop_back();
            // A node met a second time is dropped here, so a cycle cannot keep the walk going and
            // count holds distinct nodes.
            if (reached[n]) continue;
            reached[n] = 1;
            ++count;
            for (int c : nodes[n].children)
                if (c >= 0) stack.push_back(c);
        }
        if (count != nodes.size()) bad(std::to_string(nodes.size() - count) + " nodes are not reached from the root");
    }

    // Models: model 0 is the world from face 0 and brush 0; the others follow
    // it in the face and brush lumps, in order, without overlapping.
    const auto models = f.Array<ModelRecord>(bsp::kModels);
    if (f.lumps[bsp::kModels].size() % sizeof(ModelRecord) != 0 || models.empty())
        bad("models lump is not whole records or empty");
    // Without a model record all faces and brushes count as the world's, so the leaf checks below
    // do not report each of them as part of a brush model.
    int64_t worldFaces = static_cast<int64_t>(faces.size()), worldBrushes = static_cast<int64_t>(brushes.size());
    if (!models.empty()) {
        worldFaces = models[0].faceCount;
        worldBrushes = models[0].brushCount;
        if (models[0].face != 0 || models[0].brush != 0) bad("model 0 does not start at face 0 and brush 0");
        int64_t faceEnd = 0, brushEnd = 0;
        for (size_t m = 0; m < models.size(); ++m) {
            const ModelRecord& r = models[m];
            const std::string name = "model " + std::to_string(m);
            if (!range(r.face, r.faceCount, faces.size())) bad(name + " face range");
            if (!range(r.brush, r.brushCount, brushes.size())) bad(name + " brush range");
            // A model may not start before the end of the one ahead of it. A gap between two
            // models passes, for example faces 0 to 9 followed by a model that starts at 12.
            if (r.face < faceEnd || r.brush < brushEnd) bad(name + " overlaps the model before it");
            faceEnd = static_cast<int64_t>(r.face) + r.faceCount;
            brushEnd = static_cast<int64_t>(r.brush) + r.brushCount;
            for (int a = 0; a < 3; ++a)
                if (!(r.mins[a] <= r.maxs[a])) bad(name + " bounds inverted");
            if (!range(r.face, r.faceCount, faces.size())) continue;
            for (int k = 0; k < r.faceCount; ++k) {
                const bsp::FaceRecord& fr = faces[r.face + k];
                // Also passes over billboards whose first vertex is -1 or INT_MAX: they have no
                // vertices that the bounds could be held against.
                if (!range(fr.vertex, fr.vertexCount, verts.size())) continue;
                for (int j = 0; j < fr.vertexCount; ++j) {
                    const bsp::Vertex& v = verts[fr.vertex + j];
                    for (int a = 0; a < 3; ++a)
                        if (v.position[a] < r.mins[a] - 0.01f || v.position[a] > r.maxs[a] + 0.01f) {
                            bad(name + " bounds do not hold face " + std::to_string(r.face + k));
                            // Ends the loop over the vertices, as break leaves only the loop over
                            // the axes. A face is thus reported once, however many of its vertices
                            // stick out.
                            j = fr.vertexCount;
                            break;
                        }
                }
            }
        }
    }

    // Visibility header.
    int clusters = 0, bpc = 0;
    // Two ints, the number of clusters and the bytes per row, then one row of bits for each
    // cluster. Ten clusters need rows of at least 2 bytes, so with 2 the lump is 8 + 10 * 2 = 28
    // bytes long. An empty lump is accepted and leaves clusters at 0.
    const auto& vis = f.lumps[bsp::kVisData];
    if (vis.size() >= 8) {
        std::memcpy(&clusters, vis.data(), 4);
        std::memcpy(&bpc, vis.data() + 4, 4);
        if (clusters < 0 || bpc < 0 || bpc * 8 < clusters ||
            vis.size() != 8 + static_cast<size_t>(clusters) * static_cast<size_t>(bpc))
            bad("visibility lump size does not match its header");
    } else if (!vis.empty()) {
        bad("visibility lump shorter than its header");
    }

    // Face bounds, from their vertices.
    std::vector<std::pair<V3, V3>> faceBox(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const bsp::FaceRecord& fr = faces[i];
        const std::string name = "face " + std::to_string(i);
        if (fr.type < 1 || fr.type > 4) bad(name + " type");
        // A negative texture or light map means that the face has none, so only numbers from 0 up
        // are held against their lumps.
        if (fr.texture >= 0 && !in(fr.texture, tex.size())) bad(name + " texture out of range");
        if (fr.lightmap >= 0 && !in(fr.lightmap, static_cast<size_t>(pages))) bad(name + " light map out of range");
        // The rectangle must fit a page of 128 by 128: a start of 120 with a size of 8 just fits,
        // a size of 9 does not.
        if (fr.lightmap >= 0 &&
            (fr.lightmapStart[0] < 0 || fr.lightmapStart[1] < 0 || fr.lightmapSize[0] < 1 || fr.lightmapSize[1] < 1 ||
             fr.lightmapStart[0] + fr.lightmapSize[0] > 128 || fr.lightmapStart[1] + fr.lightmapSize[1] > 128))
            bad(name + " light-map rectangle leaves its page");
        // Has to come before the vertex range check, which would refuse -1 or INT_MAX. The
        // position in the light-map origin becomes a box of no size, so the leaf check can still
        // place the billboard.
        if (fr.type == 4 && fr.vertexCount == 0) {
            // A billboard without vertices: its first vertex means nothing.
            faceBox[i] = {{fr.lightmapOrigin[0], fr.lightmapOrigin[1], fr.lightmapOrigin[2]},
                          {fr.lightmapOrigin[0], fr.lightmapOrigin[1], fr.lightmapOrigin[2]}};
            continue;
        }
        // A face skipped here keeps the box it was created with, a point at the origin. A leaf
        // that lists it may then also be reported for not touching it.
        if (!range(fr.vertex, fr.vertexCount, verts.size()) || fr.vertexCount < 1) {
            bad(name + " vertex range");
            continue;
        }
        // Mesh indices count from the face's own first vertex, so they are held against
        // vertexCount and not against the lump. The triangle loop further down reads vertices
        // through them and therefore runs only if this stays true.
        bool indicesOk = range(fr.meshVert, fr.meshVertCount, meshVerts.size());
        if (!indicesOk)
            bad(name + " mesh index range");
        else
            for (int k = 0; k < fr.meshVertCount; ++k)
                if (!in(meshVerts[fr.meshVert + k], static_cast<size_t>(fr.vertexCount))) {
                    bad(name + " mesh index value");
                    indicesOk = false;
                    break;
                }
        // Both sides of the control grid must be odd and at least 3, and their product must be the
        // vertex count: 3 by 5 needs 15 vertices.
        if (fr.type == 2 && (fr.patchSize[0] < 3 || fr.patchSize[1] < 3 || fr.patchSize[0] % 2 == 0 ||
                             fr.patchSize[1] % 2 == 0 || fr.patchSize[0] * fr.patchSize[1] != fr.vertexCount))
            bad(name + " patch size");
        if ((fr.type == 1 || fr.type == 3) && (fr.meshVertCount < 3 || fr.meshVertCount % 3 != 0))
            bad(name + " without whole triangles");
        // Starting with the limits the wrong way round lets the first vertex set both of them.
        V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (int k = 0; k < fr.vertexCount; ++k) {
            const bsp::Vertex& v = verts[fr.vertex + k];
            const V3 q = Pos(v);
            lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
            hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
            if (fr.lightmap >= 0)
                for (float c : v.lightmapCoord)
                    if (!(c >= 0 && c <= 1)) bad(name + " light-map coordinate outside the page");
        }
        faceBox[i] = {lo, hi};
        if (fr.type == 1 && indicesOk) {
            // Flat, and every triangle of its index run clockwise seen from
            // the front (the side the normal points to).
            const V3 n{fr.normal[0], fr.normal[1], fr.normal[2]};
            // Flatness is measured from the first vertex along the normal: the others may differ
            // from its height by 0.05 at most.
            const float d0 = Dot(n, Pos(verts[fr.vertex]));
            for (int k = 1; k < fr.vertexCount; ++k)
                if (std::fabs(Dot(n, Pos(verts[fr.vertex + k])) - d0) > 0.05f) {
                    bad(name + " is not flat");
                    break;
                }
            for (int k = 0; k + 2 < fr.meshVertCount; k += 3) {
                const V3 a = Pos(verts[fr.vertex + meshVerts[fr.meshVert + k]]);
                const V3 b = Pos(verts[fr.vertex + meshVerts[fr.meshVert + k + 1]]);
                const V3 c = Pos(verts[fr.vertex + meshVerts[fr.meshVert + k + 2]]);
                // For a clockwise triangle the cross product points away from the normal. With
                // normal 0 0 1 and corners 0 0, 0 1, 1 0 it is 0 0 -1, the dot product is -1 and
                // the triangle passes. One without area gives 0 and is reported.
                if (!(Dot(Cross(Sub(b, a), Sub(c, a)), n) < 0)) {
                    bad(name + " has a triangle that does not run clockwise seen from its front");
                    break;
                }
            }
        }
    }

    // Leafs.
    for (size_t i = 0; i < leafs.size(); ++i) {
        const bsp::Leaf& l = leafs[i];
        const std::string name = "leaf " + std::to_string(i);
        // Cluster -1 stands for a leaf without one. The upper limit can be tested only if the
        // visibility lump gave a number of clusters.
        if (l.cluster < -1 || (l.cluster >= 0 && clusters > 0 && l.cluster >= clusters))
            bad(name + " cluster out of range");
        for (int a = 0; a < 3; ++a)
            if (l.mins[a] > l.maxs[a]) bad(name + " bounds inverted");
        if (!range(l.leafFace, l.leafFaceCount, leafFaces.size()))
            bad(name + " leaf face range");
        else
            for (int k = 0; k < l.leafFaceCount; ++k) {
                // A leaf names a run in the leaf face lump, and that lump holds the face numbers,
                // so both steps need a range check.
                const int fi = leafFaces[l.leafFace + k];
                if (!in(fi, faces.size())) {
                    bad(name + " lists a face out of range");
                    continue;
                }
                if (fi >= worldFaces) bad(name + " lists face " + std::to_string(fi) + " of a brush model");
                const auto& [lo, hi] = faceBox[fi];
                const float e = 0.01f;
                // Compares boxes, not shapes: a face is reported only if its box lies clear of the
                // leaf's on some axis. The margin of 0.01 lets through faces that lie exactly on
                // the border.
                if (lo.x > l.maxs[0] + e || hi.x < l.mins[0] - e || lo.y > l.maxs[1] + e || hi.y < l.mins[1] - e ||
                    lo.z > l.maxs[2] + e || hi.z < l.mins[2] - e)
                    bad(name + " lists face " + std::to_string(fi) + " that does not touch it");
            }
        if (!range(l.leafBrush, l.leafBrushCount, leafBrushes.size()))
            bad(name + " leaf brush range");
        else
            for (int k = 0; k < l.leafBrushCount; ++k) {
                const int bi = leafBrushes[l.leafBrush + k];
                if (!in(bi, brushes.size()))
                    bad(name + " lists a brush out of range");
                else if (bi >= worldBrushes)
                    bad(name + " lists brush " + std::to_string(bi) + " of a brush model");
            }
    }

    // Brushes: sides in range; every side plane bounds the brush with a face
    // of its own, the faces close it, and its centre lies behind every side.
    for (size_t i = 0; i < brushes.size(); ++i) {
        const bsp::Brush& b = brushes[i];
        const std::string name = "brush " + std::to_string(i);
        if (b.texture != -1 && !in(b.texture, tex.size())) bad(name + " texture out of range");
        // Four planes are the fewest that can enclose a volume, as in a tetrahedron.
        if (!range(b.brushSide, b.brushSideCount, sides.size()) || b.brushSideCount < 4) {
            bad(name + " side range");
            continue;
        }
        std::vector<bsp::PlaneRecord> own;
        for (int k = 0; k < b.brushSideCount; ++k) {
            const bsp::BrushSide& s = sides[b.brushSide + k];
            // Stopping at the first bad plane leaves own shorter than the side count, which the
            // test after the loop takes as its sign to report the brush and move on.
            if (!in(s.plane, planes.size())) break;
            own.push_back(planes[s.plane]);
        }
        if (own.size() != static_cast<size_t>(b.brushSideCount)) {
            bad(name + " side plane out of range");
            continue;
        }
        D3 centre{0, 0, 0};
        int corners = 0;
        bool open = false;
        for (size_t k = 0; k < own.size(); ++k) {
            const std::vector<D3> face = SideFace(own, k);
            // A side whose plane the others cut away completely, or down to a sliver, adds nothing
            // to the shape and counts as a problem.
            if (PolyArea(face) < 0.01) bad(name + " side " + std::to_string(k) + " does not bound it");
            for (const D3& q : face) {
                centre = {centre.x + q.x, centre.y + q.y, centre.z + q.z};
                ++corners;
                // The squares SideFace starts from reach 1e5, so a coordinate beyond 5e4 means
                // that the brush runs on without end in some direction.
                open = open || std::fabs(q.x) > 5e4 || std::fabs(q.y) > 5e4 || std::fabs(q.z) > 5e4;
            }
        }
        if (open) bad(name + " is not closed by its sides");
        if (corners == 0) continue;
        // The average of all face corners; a corner shared by three faces goes in three times, so
        // a box adds up 24. For a closed convex brush the average lies inside it. With no corners
        // at all the step above skips the brush, which also avoids dividing by zero.
        centre = {centre.x / corners, centre.y / corners, centre.z / corners};
        for (size_t k = 0; k < own.size(); ++k)
            if (!(PlaneDist(own[k], centre) < 0)) bad(name + " does not lie behind its side " + std::to_string(k));
    }

    // Entities: worldspawn first; "model" "*N" names a brush model N >= 1, and
    // every brush model is named by exactly one entity.
    if (f.lumps[bsp::kEntities].empty() || f.lumps[bsp::kEntities].back() != 0) bad("entity text not terminated");
    std::string why;
    // If the text does not read, the list comes back empty, so the check for the worldspawn
    // reports a second problem beside the parser's own.
    const auto ents = ParseEntities(f.Entities(), &why);
    if (!why.empty()) bad("entity text does not read: " + why);
    auto classname = [](const std::map<std::string, std::string>& e) {
        auto it = e.find("classname");
        return it == e.end() ? std::string() : it->second;
    };
    if (ents.empty() || classname(ents[0]) != "worldspawn") bad("entity text does not start with the worldspawn");
    std::vector<int> named(models.size(), 0);
    for (const auto& e : ents) {
        auto it = e.find("model");
        if (it == e.end() || it->second.empty() || it->second[0] != '*') continue;
        // Text after the star that is not a number gives 0 and is refused along with "*0", since
        // model 0 is the world and no entity may name it.
        const int m = std::atoi(it->second.c_str() + 1);
        if (m < 1 || static_cast<size_t>(m) >= models.size())
            bad("entity " + classname(e) + " names model " + it->second + " that is not there");
        else
            ++named[m];
    }
    // Starts at 1 to leave out the world. A count of 0 is a model that no entity uses, and 2 or
    // more means that several entities claim the same one.
    for (size_t m = 1; m < models.size(); ++m)
        if (named[m] != 1) bad("model " + std::to_string(m) + " is named by " + std::to_string(named[m]) + " entities");
    return p;
}

// Goes down from node 0, choosing a side at each plane, until the reference turns negative; -4
// then means leaf 3. It needs at least one node and a tree without cycles, and does not check the
// numbers it follows.
int FindLeaf(const mapc::BspFile& file, float x, float y, float z) {
    const auto nodes = file.Array<bsp::Node>(bsp::kNodes);
    const auto planes = file.Array<bsp::PlaneRecord>(bsp::kPlanes);
    int ref = 0;
    while (ref >= 0) {
        const bsp::Node& n = nodes[ref];
        const bsp::PlaneRecord& pl = planes[n.plane];
        const float v = pl.normal[0] * x + pl.normal[1] * y + pl.normal[2] * z - pl.distance;
        // A point exactly on the plane goes to the front child, so points on a border get the same
        // answer each time.
        ref = v < 0 ? n.children[1] : n.children[0];
    }
    return -(ref + 1);
}

// Looks up the bit for cluster to in the row of cluster from. With rows of 2 bytes, from 2 and to
// 11 lead to byte 8 + 2 * 2 + 1 = 13, bit 3. A negative cluster or a map without visibility data
// counts as visible, a byte past the end as not visible.
bool ClusterVisible(const mapc::BspFile& file, int from, int to) {
    const auto& vis = file.lumps[bsp::kVisData];
    if (from < 0 || to < 0 || vis.size() < 8) return true;
    int clusters, bpc;
    std::memcpy(&clusters, vis.data(), 4);
    std::memcpy(&bpc, vis.data() + 4, 4);
    const size_t at = 8 + static_cast<size_t>(from) * bpc + to / 8;
    return at < vis.size() && (vis[at] >> (to % 8)) & 1;
}

// Returns the first of the three colour bytes of the luxel nearest to a point, or -1 if the face
// has no light map or the point falls outside its rectangle. The point is not checked to be on the
// face; its offset along the normal simply drops out.
int LuxelValue(const mapc::BspFile& file, const bsp::FaceRecord& fr, float x, float y, float z) {
    if (fr.lightmap < 0) return -1;
    const float* o = fr.lightmapOrigin;
    const float* s = fr.lightmapVecs[0];
    const float* t = fr.lightmapVecs[1];
    const float rel[3] = {x - o[0], y - o[1], z - o[2]};
    const float ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2], tt = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
    // The axis vectors are one luxel long, so dividing by the squared length gives a count of
    // luxels: with an axis of 16 0 0 and an offset of 48 along x, 768 / 256 = 3.
    const int i = static_cast<int>(std::lround((rel[0] * s[0] + rel[1] * s[1] + rel[2] * s[2]) / ss));
    const int j = static_cast<int>(std::lround((rel[0] * t[0] + rel[1] * t[1] + rel[2] * t[2]) / tt));
    if (i < 0 || i >= fr.lightmapSize[0] || j < 0 || j >= fr.lightmapSize[1]) return -1;
    // Page first, then row, then column, three bytes each. With a start of 10, 20 and luxel i 3, j
    // 2 the offset within the page is (22 * 128 + 13) * 3 = 8487.
    const size_t at = static_cast<size_t>(fr.lightmap) * bsp::kLampInfoBytes +
                      ((fr.lightmapStart[1] + j) * 128 + fr.lightmapStart[0] + i) * 3;
    return at < file.lumps[bsp::kLightmaps].size() ? file.lumps[bsp::kLightmaps][at] : -1;
}

// Adds up the triangles of the index run, not a fan of the corners, so it also holds for outlines
// with notches or holes. A face without indices gives 0, and overlapping triangles count twice.
// Index values are used unchecked.
double FaceArea(const mapc::BspFile& file, const bsp::FaceRecord& fr) {
    const auto verts = file.Array<bsp::Vertex>(bsp::kVertices);
    const auto idx = file.Array<int32_t>(bsp::kMeshVerts);
    double area = 0;
    for (int k = 0; k + 2 < fr.meshVertCount; k += 3) {
        const V3 a = Pos(verts[fr.vertex + idx[fr.meshVert + k]]);
        const V3 b = Pos(verts[fr.vertex + idx[fr.meshVert + k + 1]]);
        const V3 c = Pos(verts[fr.vertex + idx[fr.meshVert + k + 2]]);
        const V3 n = Cross(Sub(b, a), Sub(c, a));
        area += 0.5 * std::sqrt(static_cast<double>(Dot(n, n)));
    }
    return area;
}

std::string SourceDir() {
    // The environment variable wins, for test runs where the path compiled into __FILE__ does not
    // lead to the sources. A relative __FILE__ is completed from the current directory, so that
    // way depends on where the test is started.
    if (const char* env = std::getenv("ORV_SOURCE_DIR")) return env;
    // tests/tools/map_checks.cpp -> the source root.
    return std::filesystem::absolute(__FILE__).parent_path().parent_path().parent_path().string();
}

}  // namespace maptest
