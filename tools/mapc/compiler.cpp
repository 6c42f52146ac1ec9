// Compile: runs the stages in order and writes every lump (the tree and the
// faces as the file style lays them out, file_layout.cpp).
#include "mapc/compiler.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/err_msg.h"
#include "mapc/compile_parts.h"

namespace mapc {

namespace {

// The models lump: the world (model 0: bounds, faces, brushes), then the
// brush models; 40 bytes each.
struct ModelRecord {
    float mins[3], maxs[3];
    int32_t face, faceCount, brush, brushCount;
};
// Six floats and four 32-bit integers make 40 bytes without padding; a field added or resized
// stops the build here instead of shifting the records in the lump.
static_assert(sizeof(ModelRecord) == 40);

}  // namespace

BspFile Compile(const MapDesc& desc, const CompileOptions& options, CompileStats* stats) {
    const auto t0 = std::chrono::steady_clock::now();
    ValidateDescription(desc);
    CompileState st;
    st.desc = &desc;
    // hardware_concurrency may return 0 when the count is unknown, so the next line raises the
    // result to at least one thread.
    st.threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (st.threads < 1) st.threads = 1;

    // The stages share st and depend on this order: AddConvexFaces, for one, looks up textures
    // through st.brushRecords and st.brushSides, so the brush records must exist before brush
    // faces are built.
    BuildBrushes(st);
    BuildBrushFaces(st);
    // Merging runs while st.faces has no patches, meshes or billboards yet; BuildCurvedFaces
    // appends those afterwards.
    if (desc.style.merged) MergeFaces(st, 0);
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

    const int openLeafs = WriteTree(file, st);
    file.SetArray(bsp::kBrushes, st.brushRecords);
    file.SetArray(bsp::kBrushSides, st.brushSides);
    // Indexed by DrawFace::type: 1 polygon, 2 patch, 3 mesh, 4 billboard. Slot 0 is not reported.
    int counts[5] = {0, 0, 0, 0, 0};
    const Box all = WriteFaces(file, st, counts);
    for (const auto& page : st.pages) file.AddLightmap(page);
    file.SetVisData(st.clusterCount, st.bytesPerCluster, st.visRows);

    ModelRecord model{};
    for (int a = 0; a < 3; ++a) {
        model.mins[a] = all.min[a];
        model.maxs[a] = all.max[a];
    }
    model.face = 0;
    // Without brush models the world owns all faces and brushes. Otherwise its share ends where
    // the first model begins: with models[0].firstBrush at 12, the world has brushes 0 to 11.
    model.faceCount = static_cast<int32_t>(st.models.empty() ? st.faces.size() : st.worldFaces);
    model.brush = 0;
    model.brushCount = static_cast<int32_t>(st.models.empty() ? st.brushRecords.size() : st.models[0].firstBrush);
    // The world must be appended before the loop to become model 0; st.models[i] then becomes
    // record i + 1.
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
        // The clock started before validation, so this covers the stages and the filling of the
        // lumps.
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return file;
}

}  // namespace mapc
