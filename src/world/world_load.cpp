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
#include "materials/material.h"
#include "shader/script_index.h"
#include "level/entities.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/fog.h"
#include "materials/lightmap_pages.h"
#include "level/read_lump.h"
#include "render/sky.h"
#include "render/static_geometry.h"
#include "world/world.h"

World::World() = default;

World::~World() {
    Clear();
    level_.spawnPoints.clear();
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
        level_.fileSize = static_cast<int64_t>(bytes.size());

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

bool World::LoadScene(std::istream& file, const bsp::Header& header) {
    const bsp::LumpEntry* lumps = header.lumps;
    level_.SetDirectory(header, level_.fileSize);
    const LumpCounts& counts = level_.counts;
    renderer_.faceCount = counts.faces;
    materials_.materialCount = counts.textures;
    materials_.lightmapCount = counts.lightmaps;

    // One flag per face. A face lump the file cannot hold fails at its step;
    // its count is not worth two bit sets until then.
    const int32_t flags =
        LumpFitsInFile(level_.fileSize, lumps[bsp::kFaces].offset, counts.faces, sizeof(bsp::FaceRecord)) ? counts.faces
                                                                                                          : 0;
    renderer_.CreateFaceSets(flags);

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
        if (counts.effects > 0) LoadHShaders(file, lumps[bsp::kEffects].offset);
        if (lumps[bsp::kVisData].length > 0) LoadVisData(file, lumps[bsp::kVisData].offset);
        PrepareShaderFaces();
        PrepareStaticGeometry();
        // Frames that draw from the buffers need no display lists.
        if (!DrawsFromBuffers()) ComputeFacesList();
        // What was uploaded beside the load is there before any frame.
        scheduler_.EndBackgroundUploads();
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
    scheduler_.EndBackgroundUploads();
    materials_.DropLightmapsAhead();
    materials_.lightmapsToUpload.reset();
    materials_.scriptIndex.reset();
    // The faces point into the materials and the level: they go first.
    renderer_.Clear();
    materials_.Clear();
    collision_.Release();
    // The entity values belong to the run, not to the load: the spawn
    // points and the worldspawn values outlive it.
    std::vector<SpawnPoint> spawnPoints = std::move(level_.spawnPoints);
    const WorldSpawn worldspawn = level_.worldspawn;
    level_ = Level{};
    level_.spawnPoints = std::move(spawnPoints);
    level_.worldspawn = worldspawn;
}
