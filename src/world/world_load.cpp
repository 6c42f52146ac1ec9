// Loading a map: the file read whole (from disk or from the game data), the
// 144-byte header, then every lump in a fixed order (each step needs what
// the steps before it built), and clearing everything a load built. A
// failed load leaves the World empty.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "core/byte_stream.h"
#include "core/err_msg.h"
#include "core/job_queue.h"
#include "core/worker_pool.h"
#include "core/log.h"
#include "core/text.h"
#include "files/file_system.h"
#include "gfx/own_contexts.h"
#include "image/tex2d.h"
#include "image/background_uploads.h"
#include "platform/platform.h"
#include "world/material.h"
#include "shader/script_index.h"
#include "world/entities.h"
#include "world/face.h"
#include "world/face_batches.h"
#include "world/fog.h"
#include "world/lightmap_pages.h"
#include "world/read_lump.h"
#include "world/sky.h"
#include "world/static_geometry.h"
#include "world/world.h"

World::World() = default;

World::~World() {
    Clear();
    drawnSet.Release();
    deferredSet.Release();
    visRows.reset();
    spawnPoints.clear();
}

bool World::Load(const char* path) {
    Clear();
    StartLoadThreads();
    const std::string shown = path ? path : "";
    std::vector<uint8_t> bytes;
    ByteStream file;
    try {
        if (!path || !ReadMapFile(path, bytes)) throw ErrMsg("failed to open file");
        file.open(bytes.data(), bytes.size());
        fileSize = static_cast<int64_t>(bytes.size());

        bsp::Header header;
        if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) throw ErrMsg("failed to load header");
        if (!EqualPrefixNoCase(header.magic, "IBSP", 4)) throw ErrMsg("Invalid IBSP");
        if (header.version != bsp::kVersion) throw ErrMsg("Invalid file version (MUST BE 46)");
        if (!LoadScene(file, header)) throw ErrMsg("failed to load scene");
    } catch (const ErrMsg& e) {
        LogEntry("[World::Load] map \"" + shown + "\" : " + e.Message());
        file.close();
        Clear();
        return false;
    }
    LogEntry("[World::Load] map \"" + shown + "\" successfully loaded");
    file.close();
    return true;
}

bool World::ReadMapFile(const char* path, std::vector<uint8_t>& bytes) {
    // A path on disk first (a map named on the command line), then a name of
    // the game data. The map starts the load whose inflation budget its
    // files share.
    FileSystem::Get().StartLoad();
    if (plat::GetPathKind(path) == plat::PathKind::kFile) return FileSystem::ReadDiskFile(path, bytes);
    return FileSystem::Get().Read(path, bytes);
}

namespace {

// Record count of a lump: its length read as an unsigned number, divided by
// the record size (a remainder is ignored). Every count fits in int32 since no
// record is shorter than 4 bytes.
int32_t CountOf(const bsp::LumpEntry& lump, uint32_t recordSize) {
    return static_cast<int32_t>(static_cast<uint32_t>(lump.length) / recordSize);
}

}  // namespace

bool World::LoadScene(std::istream& file, const bsp::Header& header) {
    const bsp::LumpEntry* lumps = header.lumps;
    vertexCount = CountOf(lumps[bsp::kVertices], sizeof(Vertex));
    faceCount = CountOf(lumps[bsp::kFaces], sizeof(bsp::FaceRecord));
    materialCount = CountOf(lumps[bsp::kTextures], sizeof(TexInfo));
    lightmapCount = lumps[bsp::kLightmaps].length / bsp::kLampInfoBytes;  // signed: a negative length gives none
    planeCount = CountOf(lumps[bsp::kPlanes], sizeof(bsp::PlaneRecord));
    nodeCount = CountOf(lumps[bsp::kNodes], sizeof(Node));
    leafCount = CountOf(lumps[bsp::kLeafs], sizeof(Leaf));
    leafFaceCount = CountOf(lumps[bsp::kLeafFaces], sizeof(int32_t));
    brushCount = CountOf(lumps[bsp::kBrushes], sizeof(Brush));
    brushSideCount = CountOf(lumps[bsp::kBrushSides], sizeof(BrushSide));
    leafBrushCount = CountOf(lumps[bsp::kLeafBrushes], sizeof(int32_t));
    hshaderCount = CountOf(lumps[bsp::kEffects], sizeof(HShader));
    meshVertIdxCount = CountOf(lumps[bsp::kMeshVerts], sizeof(int32_t));

    // One flag per face. A face lump the file cannot hold fails at its step;
    // its count is not worth two bit sets until then.
    const int32_t flags =
        LumpFitsInFile(fileSize, lumps[bsp::kFaces].offset, faceCount, sizeof(bsp::FaceRecord)) ? faceCount : 0;
    drawnSet.Create(flags);
    deferredSet.Create(flags);

    try {
        LoadEntities(file, lumps[bsp::kEntities].offset, lumps[bsp::kEntities].length);
        StartLightmaps(file, lumps[bsp::kLightmaps].offset);
        {
            // A script's quota of warnings holds across every definition
            // the load parses from it.
            LogQuotas scripts;
            LoadTextures(file, lumps[bsp::kTextures].offset);
        }
        LoadLightmaps(file, lumps[bsp::kLightmaps].offset);
        LoadVerts(file, lumps[bsp::kVertices].offset);
        LoadMeshVertIdx(file, lumps[bsp::kMeshVerts].offset);
        LoadFaces(file, lumps[bsp::kFaces].offset);
        LoadPlanes(file, lumps[bsp::kPlanes].offset);
        LoadNodes(file, lumps[bsp::kNodes].offset);
        LoadLeafs(file, lumps[bsp::kLeafs].offset);
        LoadLeafFaces(file, lumps[bsp::kLeafFaces].offset);
        LoadBrushes(file, lumps[bsp::kBrushes].offset);
        LoadBrushSides(file, lumps[bsp::kBrushSides].offset);
        LoadLeafBrushes(file, lumps[bsp::kLeafBrushes].offset);
        CheckReferences();
        LoadModels(file, lumps[bsp::kModels]);
        if (hshaderCount > 0) LoadHShaders(file, lumps[bsp::kEffects].offset);
        if (lumps[bsp::kVisData].length > 0) LoadVisData(file, lumps[bsp::kVisData].offset);
        PrepareShaderFaces();
        PrepareStaticGeometry();
        // Frames that draw from the buffers need no display lists.
        if (!DrawsFromBuffers()) ComputeFacesList();
        // What was uploaded beside the load is there before any frame.
        backgroundUploads.reset();
    } catch (const ErrMsg& e) {
        LogEntry(e.Message());
        return false;
    } catch (const std::bad_alloc&) {
        // Every step turns its own allocation failures into its message; this
        // only catches what the containers around them might still throw.
        LogEntry("[World::LoadScene] Memory allocation failed");
        return false;
    }
    return true;
}

void World::Clear() {
    // Their jobs read the textures of the materials, and the light-map pages.
    backgroundUploads.reset();
    DropLightmapsAhead();
    lightmapsToUpload.reset();
    scriptIndex.reset();
    if (displayListBase != 0) {
        glDeleteLists(displayListBase, faceCount);
        displayListBase = 0;
    }
    facesListsTried = false;
    // The sky and the fog point at faces and materials, the batches and the
    // buffers serve the faces; faces point into the arrays below. They go
    // first.
    sky.reset();
    fog.reset();
    lateFaces.clear();
    tools.ClearMap();
    faceBatches.reset();
    staticGeometry.reset();
    faces.reset();
    polygons.reset();
    meshes.reset();
    billboards.reset();
    patches.reset();
    materials.reset();
    scriptFiles.clear();
    vertices.reset();
    patchVertices.reset();
    meshVertIdx.reset();
    lightmapAtlases.reset();
    atlasCount = atlasColumns = atlasRows = 0;
    lightmaps.reset();
    planes.reset();
    nodes.reset();
    leafs.reset();
    leafFaces.reset();
    brushes.reset();
    brushSides.reset();
    leafBrushes.reset();
    hshaders.reset();

    vertexCount = patchVertexCount = meshVertIdxCount = materialCount = lightmapCount = 0;
    leafCount = leafFaceCount = planeCount = nodeCount = leafBrushCount = 0;
    brushCount = brushSideCount = hshaderCount = 0;
    frameStats = FrameStats{};
    countedCluster = -2;
    countedClustersSeen = 0;
    faceCount = meshCount = polygonCount = patchCount = billboardCount = 0;
    animationClock = 0;

    visRows.reset();
    visClusterCount = 0;
    visBytesPerCluster = 0;

    drawnSet.Release();
    deferredSet.Release();
    modelFaces.Release();
    modelBrushes.Release();
    loggedLeafFaces.Release();
    walk.Release();
    modelPlacements.clear();
    brushModels.clear();
    fileSize = 0;
}
