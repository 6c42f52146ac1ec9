// Compile: runs the stages in order and writes every lump.
#include "mapc/compiler.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "app/err_msg.h"
#include "mapc/compile_parts.h"

namespace mapc {

namespace {

// The models lump: the world (model 0: bounds, faces, brushes), then the
// brush models; 40 bytes each.
struct ModelRecord {
    float mins[3], maxs[3];
    int32_t face, faceCount, brush, brushCount;
};
static_assert(sizeof(ModelRecord) == 40);

void IntBounds(const Box& b, int32_t mins[3], int32_t maxs[3]) {
    for (int a = 0; a < 3; ++a) {
        mins[a] = static_cast<int32_t>(std::floor(b.min[a]));
        maxs[a] = static_cast<int32_t>(std::ceil(b.max[a]));
    }
}

}  // namespace

BspFile Compile(const MapDesc& desc, const CompileOptions& options, CompileStats* stats) {
    const auto t0 = std::chrono::steady_clock::now();
    ValidateDescription(desc);
    CompileState st;
    st.desc = &desc;
    st.threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (st.threads < 1) st.threads = 1;

    BuildBrushes(st);
    BuildBrushFaces(st);
    BuildCurvedFaces(st);
    BuildTree(st);
    PlaceFaces(st);
    if (st.faces.empty()) throw ErrMsg("the map has no visible faces");
    BuildModels(st);
    BuildVisibility(st);
    BuildLightmaps(st);
    MoveModelsToOrigins(st);

    BspFile file;
    file.SetEntities(BuildEntityText(desc));
    file.SetArray(bsp::kTextures, st.textures.Records());
    file.SetArray(bsp::kPlanes, st.planes.Records());

    for (const TreeNode& n : st.tree.nodes) {
        bsp::Node r{};
        r.plane = n.plane;
        r.children[0] = n.children[0];
        r.children[1] = n.children[1];
        IntBounds(n.bounds, r.mins, r.maxs);
        file.AddNode(r);
    }
    int openLeafs = 0;
    for (const TreeLeaf& l : st.tree.leafs) {
        bsp::Leaf r{};
        r.cluster = l.cluster;
        r.area = 0;
        IntBounds(l.bounds, r.mins, r.maxs);
        r.leafFace = file.Count<int32_t>(bsp::kLeafFaces);
        r.leafFaceCount = static_cast<int32_t>(l.faces.size());
        for (int f : l.faces) file.AddLeafFace(f);
        r.leafBrush = file.Count<int32_t>(bsp::kLeafBrushes);
        r.leafBrushCount = static_cast<int32_t>(l.brushes.size());
        for (int b : l.brushes) file.AddLeafBrush(b);
        file.AddLeaf(r);
        if (!l.opaque) ++openLeafs;
    }
    file.SetArray(bsp::kBrushes, st.brushRecords);
    file.SetArray(bsp::kBrushSides, st.brushSides);

    int counts[5] = {0, 0, 0, 0, 0};
    Box all = Box::Empty();
    for (const DrawFace& f : st.faces) {
        bsp::FaceRecord r{};
        r.texture = f.texture;
        r.effect = -1;
        r.type = f.type;
        r.vertex = file.Count<bsp::Vertex>(bsp::kVertices);
        r.vertexCount = static_cast<int32_t>(f.vertices.size());
        for (const bsp::Vertex& v : f.vertices) file.AddVertex(v);
        r.meshVert = file.Count<int32_t>(bsp::kMeshVerts);
        r.meshVertCount = static_cast<int32_t>(f.meshVerts.size());
        for (int32_t m : f.meshVerts) file.AddMeshVert(m);
        r.lightmap = f.lightmap;
        if (f.lightmap >= 0) {
            r.lightmapStart[0] = f.lmX;
            r.lightmapStart[1] = f.lmY;
            r.lightmapSize[0] = f.lmW;
            r.lightmapSize[1] = f.lmH;
        }
        for (int a = 0; a < 3; ++a) {
            r.lightmapOrigin[a] = f.lmOrigin[a];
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
    for (const auto& page : st.pages) file.AddLightmap(page);
    file.SetVisData(st.clusterCount, st.bytesPerCluster, st.visRows);

    ModelRecord model{};
    for (int a = 0; a < 3; ++a) {
        model.mins[a] = all.min[a];
        model.maxs[a] = all.max[a];
    }
    model.face = 0;
    model.faceCount = static_cast<int32_t>(st.models.empty() ? st.faces.size() : st.worldFaces);
    model.brush = 0;
    model.brushCount = static_cast<int32_t>(st.models.empty() ? st.brushRecords.size() : st.models[0].firstBrush);
    file.Append(bsp::kModels, model);
    for (const ModelBuild& mb : st.models) {
        ModelRecord r{};
        for (int a = 0; a < 3; ++a) {
            r.mins[a] = mb.bounds.min[a];
            r.maxs[a] = mb.bounds.max[a];
        }
        r.face = mb.firstFace;
        r.faceCount = mb.faceCount;
        r.brush = mb.firstBrush;
        r.brushCount = mb.brushCount;
        file.Append(bsp::kModels, r);
    }

    if (stats) {
        CompileStats& s = *stats;
        s.brushes = static_cast<int>(st.brushRecords.size());
        s.models = static_cast<int>(st.models.size());
        s.planes = static_cast<int>(st.planes.Records().size());
        s.nodes = static_cast<int>(st.tree.nodes.size());
        s.leafs = static_cast<int>(st.tree.leafs.size());
        s.openLeafs = openLeafs;
        s.polygons = counts[1];
        s.patches = counts[2];
        s.meshes = counts[3];
        s.billboards = counts[4];
        s.hiddenSides = st.hiddenSides;
        s.removedOutside = st.removedOutside;
        s.leaked = st.leaked;
        s.lightmapPages = static_cast<int>(st.pages.size());
        s.clusters = st.clusterCount;
        s.visiblePairs = st.visiblePairs;
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return file;
}

}  // namespace mapc
