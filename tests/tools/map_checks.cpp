#include "map_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace maptest {

namespace {

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Pos(const bsp::Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

}  // namespace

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
    for (int i = 0; i < bsp::kLumpCount; ++i)
        if (h.lumps[i].length != static_cast<int32_t>(f.lumps[i].size())) bad("header length of lump " + std::to_string(i));

    const struct {
        bsp::Lump lump;
        size_t size;
        bool required;
    } shapes[] = {
        {bsp::kTextures, 72, true},    {bsp::kPlanes, 16, true},      {bsp::kNodes, 36, true},
        {bsp::kLeafs, 48, true},       {bsp::kLeafFaces, 4, true},    {bsp::kLeafBrushes, 4, true},
        {bsp::kBrushes, 12, true},     {bsp::kBrushSides, 8, true},   {bsp::kVertices, 44, true},
        {bsp::kMeshVerts, 4, true},    {bsp::kEffects, 72, false},    {bsp::kFaces, 104, true},
        {bsp::kLightmaps, static_cast<size_t>(bsp::kLampInfoBytes), true},
    };
    for (const auto& s : shapes) {
        if (f.lumps[s.lump].size() % s.size != 0) bad("lump " + std::to_string(s.lump) + " is not whole records");
        if (s.required && f.lumps[s.lump].empty()) bad("lump " + std::to_string(s.lump) + " is empty");
    }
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
    auto in = [](int64_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };
    auto range = [](int64_t first, int64_t count, size_t n) {
        return first >= 0 && count >= 0 && static_cast<size_t>(first + count) <= n;
    };

    for (const auto& t : tex)
        if (std::memchr(t.name, 0, sizeof(t.name)) == nullptr || t.name[0] == 0) bad("texture name not terminated or empty");

    for (size_t i = 0; i < planes.size(); ++i) {
        const float* n = planes[i].normal;
        if (std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1) > 1e-4f) bad("plane " + std::to_string(i) + " normal is not unit");
    }

    // Nodes: plane in range, children in range, every node and leaf reached once from the root.
    std::vector<int> nodeSeen(nodes.size(), 0), leafSeen(leafs.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const bsp::Node& n = nodes[i];
        if (!in(n.plane, planes.size())) bad("node " + std::to_string(i) + " plane out of range");
        for (int c : n.children) {
            if (c >= 0 ? !in(c, nodes.size()) || c <= static_cast<int>(i) : !in(-(c + 1), leafs.size()))
                bad("node " + std::to_string(i) + " child out of range");
            else if (c >= 0) ++nodeSeen[c];
            else ++leafSeen[-(c + 1)];
        }
    }
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodeSeen[i] != 1) bad("node " + std::to_string(i) + " has " + std::to_string(nodeSeen[i]) + " parents");
    for (size_t i = 0; i < leafs.size(); ++i)
        if (leafSeen[i] < 1) bad("leaf " + std::to_string(i) + " is not in the tree");

    // Visibility header.
    int clusters = 0, bpc = 0;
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
        if (fr.texture >= 0 && !in(fr.texture, tex.size())) bad(name + " texture out of range");
        if (fr.lightmap >= 0 && !in(fr.lightmap, static_cast<size_t>(pages))) bad(name + " light map out of range");
        if (fr.lightmap >= 0 &&
            (fr.lightmapStart[0] < 0 || fr.lightmapStart[1] < 0 || fr.lightmapSize[0] < 1 || fr.lightmapSize[1] < 1 ||
             fr.lightmapStart[0] + fr.lightmapSize[0] > 128 || fr.lightmapStart[1] + fr.lightmapSize[1] > 128))
            bad(name + " light-map rectangle leaves its page");
        if (!range(fr.vertex, fr.vertexCount, verts.size()) || fr.vertexCount < 1) {
            bad(name + " vertex range");
            continue;
        }
        if (!range(fr.meshVert, fr.meshVertCount, meshVerts.size())) bad(name + " mesh index range");
        else
            for (int k = 0; k < fr.meshVertCount; ++k)
                if (!in(meshVerts[fr.meshVert + k], static_cast<size_t>(fr.vertexCount))) bad(name + " mesh index value");
        if (fr.type == 2 && (fr.patchSize[0] < 3 || fr.patchSize[1] < 3 || fr.patchSize[0] % 2 == 0 ||
                             fr.patchSize[1] % 2 == 0 || fr.patchSize[0] * fr.patchSize[1] != fr.vertexCount))
            bad(name + " patch size");
        if (fr.type == 3 && (fr.meshVertCount < 3 || fr.meshVertCount % 3 != 0)) bad(name + " mesh without whole triangles");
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
        if (fr.type == 1 && fr.vertexCount >= 3) {
            // Clockwise seen from the front (the side the normal points to).
            const V3 a = Pos(verts[fr.vertex]), b = Pos(verts[fr.vertex + 1]), c = Pos(verts[fr.vertex + 2]);
            const V3 n{fr.normal[0], fr.normal[1], fr.normal[2]};
            if (!(Dot(Cross(Sub(b, a), Sub(c, a)), n) < 0)) bad(name + " does not run clockwise seen from its front");
        }
    }

    // Leafs.
    for (size_t i = 0; i < leafs.size(); ++i) {
        const bsp::Leaf& l = leafs[i];
        const std::string name = "leaf " + std::to_string(i);
        if (l.cluster < -1 || (l.cluster >= 0 && clusters > 0 && l.cluster >= clusters)) bad(name + " cluster out of range");
        for (int a = 0; a < 3; ++a)
            if (l.mins[a] > l.maxs[a]) bad(name + " bounds inverted");
        if (!range(l.leafFace, l.leafFaceCount, leafFaces.size())) bad(name + " leaf face range");
        else
            for (int k = 0; k < l.leafFaceCount; ++k) {
                const int fi = leafFaces[l.leafFace + k];
                if (!in(fi, faces.size())) {
                    bad(name + " lists a face out of range");
                    continue;
                }
                const auto& [lo, hi] = faceBox[fi];
                const float e = 0.01f;
                if (lo.x > l.maxs[0] + e || hi.x < l.mins[0] - e || lo.y > l.maxs[1] + e || hi.y < l.mins[1] - e ||
                    lo.z > l.maxs[2] + e || hi.z < l.mins[2] - e)
                    bad(name + " lists face " + std::to_string(fi) + " that does not touch it");
            }
        if (!range(l.leafBrush, l.leafBrushCount, leafBrushes.size())) bad(name + " leaf brush range");
        else
            for (int k = 0; k < l.leafBrushCount; ++k)
                if (!in(leafBrushes[l.leafBrush + k], brushes.size())) bad(name + " lists a brush out of range");
    }

    // Brushes: sides in range, and the brush lies behind every side plane
    // (its centre, found from the axis planes of its sides).
    for (size_t i = 0; i < brushes.size(); ++i) {
        const bsp::Brush& b = brushes[i];
        const std::string name = "brush " + std::to_string(i);
        if (!in(b.texture, tex.size())) bad(name + " texture out of range");
        if (!range(b.brushSide, b.brushSideCount, sides.size()) || b.brushSideCount < 1) {
            bad(name + " side range");
            continue;
        }
        float lo[3] = {-1e30f, -1e30f, -1e30f}, hi[3] = {1e30f, 1e30f, 1e30f};
        bool ok = true;
        for (int k = 0; k < b.brushSideCount; ++k) {
            const bsp::BrushSide& s = sides[b.brushSide + k];
            if (!in(s.plane, planes.size())) {
                bad(name + " side plane out of range");
                ok = false;
                break;
            }
            const bsp::PlaneRecord& pl = planes[s.plane];
            for (int a = 0; a < 3; ++a) {
                if (pl.normal[a] > 0.999f) hi[a] = std::fmin(hi[a], pl.distance);
                if (pl.normal[a] < -0.999f) lo[a] = std::fmax(lo[a], -pl.distance);
            }
        }
        if (!ok) continue;
        const float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        for (int k = 0; k < b.brushSideCount; ++k) {
            const bsp::PlaneRecord& pl = planes[sides[b.brushSide + k].plane];
            if (!(pl.normal[0] * c[0] + pl.normal[1] * c[1] + pl.normal[2] * c[2] - pl.distance < 0))
                bad(name + " does not lie behind its side " + std::to_string(k));
        }
    }

    const std::string ents = f.Entities();
    if (f.lumps[bsp::kEntities].empty() || f.lumps[bsp::kEntities].back() != 0) bad("entity text not terminated");
    if (ents.rfind("{\n\"classname\" \"worldspawn\"\n", 0) != 0) bad("entity text does not start with the worldspawn");
    return p;
}

int FindLeaf(const mapc::BspFile& file, float x, float y, float z) {
    const auto nodes = file.Array<bsp::Node>(bsp::kNodes);
    const auto planes = file.Array<bsp::PlaneRecord>(bsp::kPlanes);
    int ref = 0;
    while (ref >= 0) {
        const bsp::Node& n = nodes[ref];
        const bsp::PlaneRecord& pl = planes[n.plane];
        const float v = pl.normal[0] * x + pl.normal[1] * y + pl.normal[2] * z - pl.distance;
        ref = v < 0 ? n.children[1] : n.children[0];
    }
    return -(ref + 1);
}

bool ClusterVisible(const mapc::BspFile& file, int from, int to) {
    const auto& vis = file.lumps[bsp::kVisData];
    if (from < 0 || to < 0 || vis.size() < 8) return true;
    int clusters, bpc;
    std::memcpy(&clusters, vis.data(), 4);
    std::memcpy(&bpc, vis.data() + 4, 4);
    const size_t at = 8 + static_cast<size_t>(from) * bpc + to / 8;
    return at < vis.size() && (vis[at] >> (to % 8)) & 1;
}

std::string SourceDir() {
    if (const char* env = std::getenv("ORV_SOURCE_DIR")) return env;
    // tests/tools/map_checks.cpp -> the source root.
    return std::filesystem::absolute(__FILE__).parent_path().parent_path().parent_path().string();
}

}  // namespace maptest
