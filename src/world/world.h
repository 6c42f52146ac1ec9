// World: the one loaded map, made of four rooms: the level (the map file's
// records and the entities' values, level/level.h), the collision against
// it (collision/collision.h), the materials its texture lump and light maps
// are bound to, with the load's threads (materials/materials.h,
// materials/load_scheduler.h), and the renderer of its faces
// (render/renderer.h). The World runs the load in the order of the lumps
// (world_load.cpp) and keeps each step and query of the map under its own
// name, forwarding it to the room that holds it (world.cpp).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "collision/collision.h"
#include "core/math.h"
#include "level/level.h"
#include "materials/load_scheduler.h"
#include "materials/materials.h"
#include "render/renderer.h"

class Camera;
class Frustum;
struct PlayerBody;       // collision/player_body.h
struct EntityRecord;     // level/entity_text.h
class EntityReader;      // level/entities.h
class WorkerPool;        // core/worker_pool.h
class JobQueue;          // core/job_queue.h
class OwnContexts;       // gfx/own_contexts.h
struct PreparedTexture;  // image/texture_prep.h
struct Material;         // materials/material.h
class Shader;            // shader/shader.h

class World {
public:
    using Shader = ::Shader;        // a parsed shader definition
    using Entity = ::EntityReader;  // the entity-lump scanner (level/entities.h)

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- loading (world_load.cpp)
    // path: a file on disk, else a name of the game data (FileSystem::Get),
    // such as "maps/x.bsp". The file is read whole and parsed from memory.
    bool Load(const char* path);
    // The bytes of the map file of Load; false when neither has it (the
    // file system logs a refused name or a broken archive entry).
    static bool ReadMapFile(const char* path, std::vector<uint8_t>& bytes);
    bool LoadScene(std::istream& file, const bsp::Header& header);
    // Releases what the load made; the settings, and the entities' spawn
    // points and worldspawn values, are kept.
    void Clear();
    // Load's first step: the shader scripts read and scanned on the load
    // queue while the map file is read.
    void StartLoadThreads();

    // ---- lump steps, in the load's order; each throws ErrMsg prefixed
    // with its name
    void LoadEntities(std::istream& file, int32_t offset, int32_t length);
    void ProcessEntity(const EntityRecord& entity);
    void StartLightmaps(std::istream& file, int32_t offset);
    void LoadTextures(std::istream& file, int32_t offset);
    bool LoadTextureImage(Material& material, const char* name, const LoadContext& context = {});
    bool PicturesOf(const char* name, std::vector<std::string>& paths);
    void LoadShader(Material& material, const char* name, const LoadContext& context = {});
    static int Grep(const char* path, const char* name);
    void LoadLightmaps(std::istream& file, int32_t offset);
    void DropLightmapsAhead();
    void MakeLightmapAtlases(const std::vector<PreparedTexture>& pages);
    void LoadVerts(std::istream& file, int32_t offset);
    void LoadMeshVertIdx(std::istream& file, int32_t offset);
    void LoadFaces(std::istream& file, int32_t offset);
    void ComputePatchs();
    void PlaceFacesInAtlases(const bsp::FaceRecord* records);
    void UploadLightmapPages();
    void LoadPlanes(std::istream& file, int32_t offset);
    void LoadNodes(std::istream& file, int32_t offset);
    void LoadLeafs(std::istream& file, int32_t offset);
    void LoadLeafFaces(std::istream& file, int32_t offset);
    void LoadBrushes(std::istream& file, int32_t offset);
    void LoadBrushSides(std::istream& file, int32_t offset);
    void LoadLeafBrushes(std::istream& file, int32_t offset);
    // The level's check of its references, then the walks' scratch state
    // sized. Throws ErrMsg prefixed "[World::CheckReferences] ".
    void CheckReferences();
    void LoadModels(std::istream& file, const bsp::LumpEntry& lump);
    void LoadHShaders(std::istream& file, int32_t offset);
    void LoadVisData(std::istream& file, int32_t offset);
    void PrepareShaderFaces();
    void PrepareStaticGeometry();
    void ComputeFacesList();
    void PrepareFacesLists();

    // ---- queries
    bool IsClusterVisible(int32_t from, int32_t to) const;
    int FindLeaf(const Vec3& position) const;
    // A player start at random; the camera left alone when there is none.
    void PlaceCamera(Camera& camera);
    // At player start `index` (in the order of the entity lump); false,
    // and the camera left alone, when there is no such start.
    bool PlaceCameraAt(Camera& camera, size_t index);

    // ---- per frame
    // Draws the map as the view sees it at its time and returns what it
    // drew; reads no OpenGL state back and queues no text.
    FrameStats Render(const FrameView& view);
    int32_t ClustersSeen(int32_t cluster);
    bool DrawsFromBuffers() const;
    // The frame's parts (render/renderer.h).
    void RenderNode(int32_t node, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    void RenderLeaf(int32_t leaf, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    void RenderModels(const Vec3& eye, const Frustum& frustum);
    void DrawFace(int32_t i, const Vec3& eye, bool inWalk);
    void RenderLateFaces(const Vec3& eye);
    void FogDrawnFaces(const Vec3& eye);
    void MoveCamera(PlayerBody& body, uint32_t frameTime) const;
    bool SetCrouched(PlayerBody& body, bool crouch) const;
    static Vec3 BoxExtents(const PlayerBody& body);
    void SweepCamera(PlayerBody& body, Vec3& start, Vec3& end, bool moving, bool& onGround) const;
    void Trace(const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box = kPlayerExtents) const;
    void CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result,
                    const Vec3& box = kPlayerExtents) const;

    // ---- constants of the rooms
    static constexpr int kPatchLevel = Renderer::kPatchLevel;
    static constexpr float kBillboardHalfSize = Renderer::kBillboardHalfSize;
    static constexpr int64_t kFileBytesPerDrawnElement = Level::kFileBytesPerDrawnElement;
    static constexpr int64_t kFileBytesPerListedFace = Level::kFileBytesPerListedFace;
    static constexpr Vec3 kPlayerMins = Collision::kPlayerMins;
    static constexpr Vec3 kPlayerMaxs = Collision::kPlayerMaxs;
    static constexpr Vec3 kPlayerExtents = Collision::kPlayerExtents;
    static constexpr float kCrouchExtentY = Collision::kCrouchExtentY;
    static constexpr float kMinFrameBrightness = Renderer::kMinFrameBrightness;
    static constexpr float kMaxFrameBrightness = Renderer::kMaxFrameBrightness;

    // ---- settings, kept from one load to the next
    // The scale of the textures' uploads (1.0: as stored).
    void SetTextureBrightness(float scale) { materials_.textureBrightness = scale; }
    float TextureBrightness() const { return materials_.textureBrightness; }
    // The factor by which the finished frame is brightened (Renderer), and
    // that factor in its range and the grey that undoes it.
    void SetFrameBrightness(float factor) { renderer_.frameBrightness = factor; }
    float FrameBrightness() const { return renderer_.frameBrightness; }
    float FrameFactor() const { return renderer_.FrameFactor(); }
    float FrameDarkening() const { return renderer_.FrameDarkening(); }
    // Frames drawn from the static buffers in groups (true), or face by face.
    void SetUseStaticBuffers(bool use) { renderer_.useStaticBuffers = use; }
    bool UseStaticBuffers() const { return renderer_.useStaticBuffers; }
    // Whether shader stages marked "detail" are drawn (read at load).
    void SetDrawDetail(bool draw) { renderer_.drawDetail = draw; }
    bool DrawDetail() const { return renderer_.drawDetail; }
    // The texture filters of the map's images and light maps.
    void SetFilters(GLenum minFilter, GLenum magFilter) {
        materials_.minFilter = minFilter;
        materials_.magFilter = magFilter;
    }
    GLenum MinFilter() const { return materials_.minFilter; }
    GLenum MagFilter() const { return materials_.magFilter; }
    // Keep each map texture's pixel copy after its upload (tests read it).
    void SetKeepTexturePixels(bool keep) { materials_.keepTexturePixels = keep; }
    bool KeepTexturePixels() const { return materials_.keepTexturePixels; }
    // The threads that work for a load (0: one per core), and the load's
    // pool, queue and volume contexts (materials/load_scheduler.h).
    void SetLoadWorkers(unsigned workers) { scheduler_.SetWorkers(workers); }
    unsigned LoadWorkers() const { return scheduler_.Workers(); }
    WorkerPool& LoadPool() { return scheduler_.Pool(); }
    JobQueue& LoadQueue() { return scheduler_.Queue(); }
    OwnContexts* VolumeContexts() { return scheduler_.VolumeContexts(); }
    void StartBackgroundUploads() { scheduler_.StartBackgroundUploads(); }
    LoadScheduler& Scheduler() { return scheduler_; }
    // The map tools' switches, and what they made of the map.
    MapTools& Tools() { return renderer_.tools; }
    const MapTools& Tools() const { return renderer_.tools; }

    // ---- the rooms; the mutable ones for the tests that build broken maps
    // or look inside a load
    const Level& level() const { return level_; }
    Level& MutableLevel() { return level_; }
    const Collision& collision() const { return collision_; }
    const Materials& materials() const { return materials_; }
    Materials& MutableMaterials() { return materials_; }
    const Renderer& renderer() const { return renderer_; }
    Renderer& MutableRenderer() { return renderer_; }

private:
    LoadScheduler scheduler_;
    Level level_;
    Collision collision_{level_};
    Materials materials_{level_, scheduler_};
    Renderer renderer_{level_, materials_, scheduler_};
};
