// Materials: what the texture lump's entries are bound to (a shader of the
// scripts, else an image, else nothing; materials.cpp, shader_search.cpp),
// the light-map pages and the atlases they are tiled into (lightmaps.cpp,
// lightmap_atlas.cpp), with the settings of their uploads. It reads the
// level's records and runs its work on the load's threads
// (materials/load_scheduler.h); both belong to the World that owns it.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "image/load_context.h"

struct Level;            // level/level.h
class LoadScheduler;     // materials/load_scheduler.h
class ScriptIndex;       // shader/script_index.h
class Tex2D;             // image/tex2d.h
struct LightmapPages;    // materials/lightmap_pages.h
struct Material;         // materials/material.h
struct PreparedTexture;  // image/texture_prep.h

// A script file the texture lump's look-ups came to, in search order, and
// why it could not be read (empty when it was).
struct ScriptFileRecord {
    std::string path;
    std::string problem;
};

class Materials {
public:
    Materials(const Level& level, LoadScheduler& scheduler);
    ~Materials();
    Materials(const Materials&) = delete;
    Materials& operator=(const Materials&) = delete;

    // ---- lump steps; each throws ErrMsg prefixed with the World's step
    // (the names are those of the log)
    // The entries of the level's texture records bound, each to a shader,
    // an image or nothing (materials.cpp).
    void LoadTextures();
    // The texture of an entry without a shader, made with context (a load's,
    // or none). materials.cpp
    bool LoadTextureImage(Material& material, const char* name, const LoadContext& context = {});
    // The files an entry will load, into paths; true when its shader
    // animates frames (a volume to upload). materials.cpp
    bool PicturesOf(const char* name, std::vector<std::string>& paths);
    // The shader of an entry, its images made with context. shader_search.cpp
    void LoadShader(Material& material, const char* name, const LoadContext& context = {});
    static int Grep(const char* path, const char* name);  // shader_search.cpp
    // The shader scripts read and scanned on the load queue while the map
    // file is read (the load's first step).
    void StartScripts();
    // Reads the light-map pages and hands their preparation to the load
    // queue, for LoadLightmaps to take; nothing when the lump is not one
    // LoadLightmaps would load (it then reads the pages itself, and says
    // why it cannot).
    void StartLightmaps(std::istream& file, int32_t offset);  // lightmaps.cpp
    void LoadLightmaps(std::istream& file, int32_t offset);   // lightmaps.cpp
    // Uploads the pages kept (kept[i]: a face draws from page i) and
    // releases the others (lightmaps.cpp).
    void UploadLightmapPages(const std::vector<bool>& kept);
    // Waits for the preparation of the pages read ahead and drops them.
    void DropLightmapsAhead();  // lightmaps.cpp
    // The prepared pages' levels tiled into a few large light maps, uploaded
    // beside the pages (lightmap_atlas.cpp).
    void MakeLightmapAtlases(const std::vector<PreparedTexture>& pages);
    // Releases what a load bound, the settings kept.
    void Clear();

    // Set from the directory before the lumps are read.
    int32_t materialCount = 0;
    int32_t lightmapCount = 0;
    std::unique_ptr<Material[]> materials;
    std::unique_ptr<Tex2D[]> lightmaps;
    // The pages tiled side by side, atlasColumns x atlasRows cells of one
    // page each, so that faces of many pages draw with one light map bound.
    std::unique_ptr<Tex2D[]> lightmapAtlases;
    int32_t atlasCount = 0, atlasColumns = 0, atlasRows = 0;

    // The scales of the uploads: textures go up as stored (1.0), light maps
    // brightened with their hue kept (lightmaps.cpp); what passes full
    // brightness in the lit surface is kept by the frame's factor.
    float textureBrightness = 1.0f;
    float lightmapBrightness = 2.0f;
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    // Keep each map texture's pixel copy after its upload (tests read it);
    // by default it goes once the texture is uploaded.
    bool keepTexturePixels = false;

    // The light-map pages being prepared ahead (StartLightmaps), or null.
    std::unique_ptr<LightmapPages> lightmapsAhead;
    // The pages' prepared levels from LoadLightmaps to UploadLightmapPages.
    std::unique_ptr<LightmapPages> lightmapsToUpload;
    // The shader script search of the texture lump being loaded: made by
    // StartScripts (or LoadTextures), read by LoadShader, dropped when the
    // lump is done.
    std::unique_ptr<ScriptIndex> scriptIndex;
    // The script files that search came to, kept from the index when it
    // is dropped (for the map report).
    std::vector<ScriptFileRecord> scriptFiles;

    LoadScheduler& Scheduler() { return scheduler_; }

private:
    const Level& level_;
    LoadScheduler& scheduler_;
};
