// How the tree and the faces are laid out in the file: the plain style
// writes nodes parent-first, one leaf per tree leaf, and every face's
// vertices and index run of its own; the other styles reorder the nodes,
// share alike solid leafs, and share index runs and vertex runs between
// faces (FileStyle).
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <map>
#include <numeric>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

void IntBounds(const Box& b, int32_t mins[3], int32_t maxs[3]) {
    for (int a = 0; a < 3; ++a) {
        mins[a] = static_cast<int32_t>(std::floor(b.min[a]));
        maxs[a] = static_cast<int32_t>(std::ceil(b.max[a]));
    }
}

// Where each node goes in the file (the root always at 0).
std::vector<int> NodeOrder(const std::vector<TreeNode>& nodes, const FileStyle& style) {
    const size_t n = nodes.size();
    std::vector<int> at(n);
    std::iota(at.begin(), at.end(), 0);
    if (style.nodeOrder == FileStyle::NodeOrder::kChildFirst) {
        // Post-order (children before their parent), the root moved to 0.
        std::vector<int> post;
        std::vector<std::pair<int, bool>> stack{{0, false}};
        while (!stack.empty()) {
            const auto [i, expanded] = stack.back();
            stack.pop_back();
            if (expanded) {
                post.push_back(i);
                continue;
            }
            stack.push_back({i, true});
            for (int k = 1; k >= 0; --k) {
                const int c = nodes[i].children[k];
                if (c >= 0 && (k == 0 || c != nodes[i].children[0])) stack.push_back({c, false});
            }
        }
        int next = 1;
        for (int i : post)
            if (i != 0) at[i] = next++;
        at[0] = 0;
    } else if (style.nodeOrder == FileStyle::NodeOrder::kShuffled && n > 2) {
        std::vector<int> rest(n - 1);
        std::iota(rest.begin(), rest.end(), 1);
        uint32_t s = style.seed * 2246822519u + 3266489917u;
        for (size_t k = rest.size(); k > 1; --k) {
            s = s * 1664525u + 1013904223u;
            std::swap(rest[k - 1], rest[(s >> 8) % k]);
        }
        for (size_t k = 0; k < rest.size(); ++k) at[rest[k]] = static_cast<int>(k) + 1;
    }
    return at;
}

// Which file leaf each tree leaf becomes: solid leafs alike in all they
// hold share the first one's record when the style asks for it.
std::vector<int> LeafRecords(const std::vector<TreeLeaf>& leafs, bool share, std::vector<int>& firstOf) {
    std::vector<int> record(leafs.size());
    std::map<std::vector<int>, int> solid;
    firstOf.clear();
    for (size_t i = 0; i < leafs.size(); ++i) {
        const TreeLeaf& l = leafs[i];
        if (share && l.opaque && l.faces.empty() && l.cluster < 0) {
            auto [it, fresh] = solid.emplace(l.brushes, static_cast<int>(firstOf.size()));
            record[i] = it->second;
            if (!fresh) continue;
        } else {
            record[i] = static_cast<int>(firstOf.size());
        }
        firstOf.push_back(static_cast<int>(i));
    }
    return record;
}

// The bytes of a vertex run, to find equal runs.
std::string RunBytes(const std::vector<bsp::Vertex>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(bsp::Vertex));
}

}  // namespace

int WriteTree(BspFile& file, const CompileState& st) {
    const auto& nodes = st.tree.nodes;
    const auto& leafs = st.tree.leafs;
    const FileStyle& style = st.desc->style;
    const std::vector<int> at = NodeOrder(nodes, style);
    std::vector<int> firstOf;
    const std::vector<int> record = LeafRecords(leafs, style.sharedLeafs, firstOf);
    auto child = [&](int c) { return c >= 0 ? at[c] : -(record[-(c + 1)] + 1); };

    std::vector<bsp::Node> out(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode& n = nodes[i];
        bsp::Node& r = out[at[i]];
        r.plane = n.plane;
        r.children[0] = child(n.children[0]);
        r.children[1] = child(n.children[1]);
        IntBounds(n.bounds, r.mins, r.maxs);
    }
    for (const bsp::Node& r : out) file.AddNode(r);

    // A shared record's bounds hold every leaf it stands for.
    std::vector<Box> bounds(firstOf.size(), Box::Empty());
    for (size_t i = 0; i < leafs.size(); ++i) {
        bounds[record[i]].Add(leafs[i].bounds.min);
        bounds[record[i]].Add(leafs[i].bounds.max);
    }
    int openLeafs = 0;
    for (size_t k = 0; k < firstOf.size(); ++k) {
        const TreeLeaf& l = leafs[firstOf[k]];
        bsp::Leaf r{};
        r.cluster = l.cluster;
        r.area = 0;
        IntBounds(style.sharedLeafs ? bounds[k] : l.bounds, r.mins, r.maxs);
        r.leafFace = file.Count<int32_t>(bsp::kLeafFaces);
        r.leafFaceCount = static_cast<int32_t>(l.faces.size());
        for (int f : l.faces) file.AddLeafFace(f);
        r.leafBrush = file.Count<int32_t>(bsp::kLeafBrushes);
        r.leafBrushCount = static_cast<int32_t>(l.brushes.size());
        for (int b : l.brushes) file.AddLeafBrush(b);
        file.AddLeaf(r);
        if (!l.opaque) ++openLeafs;
    }
    return openLeafs;
}

Box WriteFaces(BspFile& file, const CompileState& st, int counts[5]) {
    const bool merged = st.desc->style.merged;
    std::map<std::vector<int32_t>, int32_t> runs;          // index run -> first index
    std::map<std::string, std::vector<int32_t>> startsAt;  // one vertex's bytes -> where it was written
    std::vector<bsp::Vertex> written;
    int billboards = 0;
    Box all = Box::Empty();
    for (const DrawFace& f : st.faces) {
        bsp::FaceRecord r{};
        r.texture = f.texture;
        r.effect = -1;
        r.type = f.type;
        if (merged && f.type == 4) {
            // No vertex: the position is the light-map origin; the first
            // vertex field points nowhere (before the lump, or far past it).
            r.vertex = billboards++ % 2 == 0 ? -1 : INT_MAX;
            r.vertexCount = 0;
        } else if (merged) {
            // An equal run already written (as a whole or inside a longer
            // one) is named again rather than stored twice.
            r.vertex = -1;
            if (!f.vertices.empty())
                if (auto it = startsAt.find(RunBytes({f.vertices[0]})); it != startsAt.end())
                    for (int32_t start : it->second)
                        if (start + f.vertices.size() <= written.size() &&
                            std::memcmp(&written[start], f.vertices.data(), f.vertices.size() * sizeof(bsp::Vertex)) ==
                                0) {
                            r.vertex = start;
                            break;
                        }
            if (r.vertex < 0) {
                r.vertex = static_cast<int32_t>(written.size());
                for (const bsp::Vertex& v : f.vertices) {
                    startsAt[RunBytes({v})].push_back(static_cast<int32_t>(written.size()));
                    written.push_back(v);
                    file.AddVertex(v);
                }
            }
            r.vertexCount = static_cast<int32_t>(f.vertices.size());
        } else {
            r.vertex = file.Count<bsp::Vertex>(bsp::kVertices);
            r.vertexCount = static_cast<int32_t>(f.vertices.size());
            for (const bsp::Vertex& v : f.vertices) file.AddVertex(v);
        }
        if (merged) {
            auto [it, fresh] = runs.emplace(f.meshVerts, file.Count<int32_t>(bsp::kMeshVerts));
            if (fresh)
                for (int32_t m : f.meshVerts) file.AddMeshVert(m);
            r.meshVert = f.meshVerts.empty() ? 0 : it->second;
        } else {
            r.meshVert = file.Count<int32_t>(bsp::kMeshVerts);
            for (int32_t m : f.meshVerts) file.AddMeshVert(m);
        }
        r.meshVertCount = static_cast<int32_t>(f.meshVerts.size());
        r.lightmap = f.lightmap;
        if (f.lightmap >= 0) {
            r.lightmapStart[0] = f.lmX;
            r.lightmapStart[1] = f.lmY;
            r.lightmapSize[0] = f.lmW;
            r.lightmapSize[1] = f.lmH;
        }
        const Vec3 lmOrigin = merged && f.type == 4 ? Vec3(f.vertices[0].position[0], f.vertices[0].position[1],
                                                           f.vertices[0].position[2])
                                                    : f.lmOrigin;
        for (int a = 0; a < 3; ++a) {
            r.lightmapOrigin[a] = lmOrigin[a];
            r.lightmapVecs[0][a] = f.lmVecS[a];
            r.lightmapVecs[1][a] = f.lmVecT[a];
            r.normal[a] = f.normal[a];
        }
        r.patchSize[0] = f.type == 2 ? f.patchWidth : 0;
        r.patchSize[1] = f.type == 2 ? f.patchHeight : 0;
        file.AddFace(r);
        ++counts[f.type];
        if (f.model != 0) continue;
        all.Add(f.bounds.min);
        all.Add(f.bounds.max);
    }
    return all;
}

}  // namespace mapc
