// World: the one loaded map. It owns every array of the map file, the face
// objects, the materials (and through them shaders, stages and textures), the
// light-map textures, the visibility rows, the entity values it keeps, and the
// per-frame state of rendering. The movement works over the PlayerBody it is
// handed (world/player_body.h), the box trace over the map's arrays.
//
// The operations are implemented across src/world (loading, tree, patches,
// entities, materials, the shader script search, rendering, movement); each
// file is named after the step it implements.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "level/bit_flags.h"
#include "collision/collision.h"
#include "level/level.h"
#include "materials/load_scheduler.h"
#include "materials/materials.h"
#include "world/map_tools.h"
#include "level/tree_walk.h"
#include "core/math.h"

#include <GL/gl.h>

class Camera;
struct PlayerBody;  // world/player_body.h
class Frustum;
class Face;
class Polygon;
class Patch;
class Mesh;
class Billboard;
class Tex2D;
struct Material;
struct EntityRecord;      // level/entity_text.h
class EntityReader;       // level/entities.h
class ScriptIndex;        // shader/script_index.h
class WorkerPool;         // core/worker_pool.h
class Sky;                // world/sky.h
class FogVolumes;         // world/fog.h
class StaticGeometry;     // world/static_geometry.h
class DecodeAhead;        // image/decode_ahead.h
class JobQueue;           // core/job_queue.h
class BackgroundUploads;  // image/background_uploads.h
class OwnContexts;        // gfx/own_contexts.h
struct LightmapPages;     // world/lightmap_pages.h
struct PreparedTexture;   // image/texture_prep.h
class FaceBatches;        // world/face_batches.h

class Shader;  // shader/shader.h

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
    void Clear();

    // ---- lump steps; each throws ErrMsg prefixed with its name
    void LoadEntities(std::istream& file, int32_t offset, int32_t length);  // entities.cpp
    // One entity of the lump: keeps what the World needs of it (entities.cpp).
    void ProcessEntity(const EntityRecord& entity);
    // The texture lump, the shader search and the light maps, the
    // materials' (materials/materials.h).
    void LoadTextures(std::istream& file, int32_t offset);
    bool LoadTextureImage(Material& material, const char* name);
    bool PicturesOf(const char* name, std::vector<std::string>& paths);
    void LoadShader(Material& material, const char* name);
    static int Grep(const char* path, const char* name);
    void StartLightmaps(std::istream& file, int32_t offset);
    void LoadLightmaps(std::istream& file, int32_t offset);
    void DropLightmapsAhead();
    void LoadVerts(std::istream& file, int32_t offset);        // geometry_load.cpp
    void LoadMeshVertIdx(std::istream& file, int32_t offset);  // geometry_load.cpp
    void LoadFaces(std::istream& file, int32_t offset);        // geometry_load.cpp
    void ComputePatchs();                                      // patches.cpp
    // The prepared pages' levels tiled into a few large light maps
    // (materials/lightmap_atlas.cpp); then each face whose light map can be
    // one of their cells drawn from it (face_atlas.cpp).
    void MakeLightmapAtlases(const std::vector<PreparedTexture>& pages);
    void PlaceFacesInAtlases(const bsp::FaceRecord* records);
    // The display lists of the frames drawn face by face. A load makes them
    // only when its frames cannot draw from the static buffers; otherwise
    // the first frame drawn face by face does (PrepareFacesLists).
    void ComputeFacesList();                              // face_lists.cpp
    void PrepareFacesLists();                             // face_lists.cpp
    void LoadPlanes(std::istream& file, int32_t offset);  // tree_load.cpp
    void LoadNodes(std::istream& file, int32_t offset);
    void LoadLeafs(std::istream& file, int32_t offset);
    void LoadLeafFaces(std::istream& file, int32_t offset);
    void LoadBrushes(std::istream& file, int32_t offset);
    void LoadBrushSides(std::istream& file, int32_t offset);
    void LoadLeafBrushes(std::istream& file, int32_t offset);
    void LoadHShaders(std::istream& file, int32_t offset);
    // The brush models the entities place (models.cpp): each placement whose
    // model record exists and names faces and brushes inside their arrays
    // becomes a BrushModel; the others are logged and left out. Run after
    // CheckReferences.
    void LoadModels(std::istream& file, const bsp::LumpEntry& lump);
    void LoadVisData(std::istream& file, int32_t offset);  // visibility.cpp
    // The static buffers of the faces' geometry and the groups the frames
    // draw from them (static_geometry.cpp), made once every lump is in. A
    // driver without buffer objects, or geometry they cannot hold, leaves
    // none, and frames draw as without useStaticBuffers.
    void PrepareStaticGeometry();
    // Checks that the tree and brush records only refer to records that
    // exist, and that the leafs' face lists stay within the file's budget
    // (tree_load.cpp); sizes the scratch state of the walks. Run after the
    // leaf brushes are read. Throws ErrMsg prefixed "[World::CheckReferences] ".
    void CheckReferences();
    // What the frames need of the shaders, made once every lump is in
    // (shader_faces.cpp): the order of the faces drawn late, the sky, the
    // fog volumes, room for the per-frame vertex copies.
    void PrepareShaderFaces();

    // ---- queries
    bool IsClusterVisible(int32_t from, int32_t to) const;  // visibility.cpp
    void PlaceCamera(Camera& camera);                       // entities.cpp: a player start at random
    // At player start `index` (in the order of the entity lump); false,
    // and the camera left alone, when there is no such start.
    bool PlaceCameraAt(Camera& camera, size_t index);  // entities.cpp

    // ---- per frame
    // fps: the frame rate the statistics show, measured by the caller.
    void Render(uint32_t frameTime, Vec3 eye, float fps);  // render.cpp
    // Index of the leaf holding the point; -1 when the tree cannot tell (no
    // nodes, a reference outside the arrays, or a path through more nodes
    // than there are).
    int FindLeaf(const Vec3& position) const;  // render.cpp
    // The back-to-front walk from a node reference (a leaf below 0, encoded
    // -(leaf + 1)), meeting each node and leaf once, and the drawing of one
    // leaf's faces (render.cpp).
    void RenderNode(int32_t node, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    void RenderLeaf(int32_t leaf, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    // The brush models in view, each moved to where its entity stands
    // (render.cpp).
    void RenderModels(const Vec3& eye, const Frustum& frustum);
    // Counts face i and draws it, marking it handled for the frame. A face
    // met by the tree walk (inWalk) is deferred when translucent, and with
    // the static buffers in use collected for the batches drawn after the
    // walk; any other (a brush model's) is drawn at once.
    void DrawFace(int32_t i, const Vec3& eye, bool inWalk);
    // Whether this frame draws from the static buffers (render.cpp).
    bool DrawsFromBuffers() const;
    // The faces kept for after the opaque ones, in the order of lateFaces,
    // each with its fog (shader_faces.cpp).
    void RenderLateFaces(const Vec3& eye);
    // The fog passes of the faces the walk drew (shader_faces.cpp).
    void FogDrawnFaces(const Vec3& eye);
    // The body's movement against the map and the box traces, the
    // collision's (collision/collision.h).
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

    // Class-wide constants of patches and faces.
    // Steps into which each parameter direction of a 3 x 3 patch piece is cut.
    static constexpr int kPatchLevel = 6;
    // Budgets of the work a map may ask for (level/level.h).
    static constexpr int64_t kFileBytesPerDrawnElement = Level::kFileBytesPerDrawnElement;
    static constexpr int64_t kFileBytesPerListedFace = Level::kFileBytesPerListedFace;
    // Half the side of the square a billboard is drawn as.
    static constexpr float kBillboardHalfSize = 16;
    // The player box, and its height crouched (collision/collision.h).
    static constexpr Vec3 kPlayerMins = Collision::kPlayerMins;
    static constexpr Vec3 kPlayerMaxs = Collision::kPlayerMaxs;
    static constexpr Vec3 kPlayerExtents = Collision::kPlayerExtents;
    static constexpr float kCrouchExtentY = Collision::kCrouchExtentY;

    // The map's records and the entities' values (level/level.h); tests
    // that build broken maps write them through MutableLevel.
    const Level& level() const { return level_; }
    Level& MutableLevel() { return level_; }

    // ---- members, in declaration order
    std::unique_ptr<Vertex[]> patchVertices;
    std::unique_ptr<Face*[]> faces;  // face table: one pointer per face record, lump order
    std::unique_ptr<Polygon[]> polygons;
    std::unique_ptr<Mesh[]> meshes;
    std::unique_ptr<Billboard[]> billboards;
    std::unique_ptr<Patch[]> patches;
    GLuint displayListBase = 0;
    bool facesListsTried = false;                    // PrepareFacesLists has run since the load
    std::unique_ptr<StaticGeometry> staticGeometry;  // made by PrepareStaticGeometry, or none
    std::unique_ptr<FaceBatches> faceBatches;

    int32_t patchVertexCount = 0;

    int32_t statFaces = 0;
    int32_t statTriangles = 0;
    int32_t statPatches = 0;

    int32_t faceCount = 0;
    int32_t meshCount = 0;
    int32_t polygonCount = 0;
    int32_t patchCount = 0;
    int32_t billboardCount = 0;

    BitFlagMgr drawnSet;
    BitFlagMgr deferredSet;
    // Leaf-face entries naming no face that the walk has already logged.
    BitFlagMgr loggedLeafFaces;
    // Scratch state of the render walk and the traces (never nested).
    mutable TreeWalk walk;

    // The factor by which the finished frame (every stage and blend, before
    // the overlay) is brightened, and so the factor by which what must keep
    // its own brightness in the frame (the sky) is drawn darker. Taken into
    // [kMinFrameBrightness, kMaxFrameBrightness] where it is used.
    float frameBrightness = 2.0f;
    static constexpr float kMinFrameBrightness = 1.0f;
    static constexpr float kMaxFrameBrightness = 4.0f;
    // The frame's factor in its range, and the grey that undoes it.
    float FrameFactor() const {
        const float f = frameBrightness < kMaxFrameBrightness ? frameBrightness : kMaxFrameBrightness;
        return f > kMinFrameBrightness ? f : kMinFrameBrightness;  // also NaN
    }
    float FrameDarkening() const { return 1.0f / FrameFactor(); }
    // Frames draw the geometry from the static buffers made at load, the
    // opaque faces near to far in groups (true), or face by face from the
    // display lists and client arrays in the walk's order (false: the
    // renderer as it was, the baseline of the frame benchmarks). What is
    // drawn and counted is the same.
    bool useStaticBuffers = true;
    uint32_t animationClock = 0;

    // The threads that work for a load (materials/load_scheduler.h): the
    // setting (0: one per core), the pool and the queue, the contexts that
    // compress volumes beside the load, and a load's upload thread.
    void SetLoadWorkers(unsigned workers) { scheduler_.SetWorkers(workers); }
    unsigned LoadWorkers() const { return scheduler_.Workers(); }
    WorkerPool& LoadPool() { return scheduler_.Pool(); }
    JobQueue& LoadQueue() { return scheduler_.Queue(); }
    OwnContexts* VolumeContexts() { return scheduler_.VolumeContexts(); }
    LoadScheduler& Scheduler() { return scheduler_; }
    // Load's first step: the shader scripts read and scanned on the load
    // queue while the map file is read.
    void StartLoadThreads();
    void StartBackgroundUploads() { scheduler_.StartBackgroundUploads(); }

    // Whether shader stages marked "detail" are drawn (read at load).
    bool drawDetail = true;
    // Made by PrepareShaderFaces. The faces whose shader draws them late
    // (World::Shader::DrawnLate), by sort key and then face index.
    std::vector<int32_t> lateFaces;
    std::unique_ptr<Sky> sky;         // none when the map has no sky to draw
    std::unique_ptr<FogVolumes> fog;  // none when the map has no fog volume
    // The tools for map makers: their switches, and what the map gave them.
    MapTools tools;

    const Collision& collision() const { return collision_; }
    // What the texture lump's entries and the light maps are bound to, and
    // the settings of their uploads (materials/materials.h).
    const Materials& materials() const { return materials_; }
    Materials& MutableMaterials() { return materials_; }

private:
    LoadScheduler scheduler_;
    Level level_;
    Collision collision_{level_};
    Materials materials_{level_, scheduler_};
};

// ReadLumpArray, the reader shared by most lumps: world/read_lump.h.
