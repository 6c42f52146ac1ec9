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

#include "world/bit_flags.h"
#include "world/bsp_format.h"
#include "world/frame_view.h"
#include "world/map_tools.h"
#include "world/tree_walk.h"
#include "core/math.h"
#include "image/load_context.h"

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
struct TraceResult;       // world/trace.h
struct EntityRecord;      // world/entity_text.h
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

using Vertex = bsp::Vertex;
using Node = bsp::Node;
using Leaf = bsp::Leaf;
using Brush = bsp::Brush;
using BrushSide = bsp::BrushSide;
using HShader = bsp::HShader;
using TexInfo = bsp::TexInfo;

struct SpawnPoint {
    Vec3 origin;      // converted to the World's axes
    float angle = 0;  // the camera's yaw in degrees: 90 - the entity's angle
    int32_t spawnflags = 0;
};

// An entity that places a brush model ("model" "*n"): the model's number
// and the entity's origin, converted to the World's axes.
struct ModelPlacement {
    int32_t model = 0;
    Vec3 origin{0, 0, 0};
};

// A brush model the World draws and collides with: a range of faces and a
// range of brushes, both inside their arrays, moved by the placing entity's
// origin; mins and maxs bound its faces where it stands (World's axes).
struct BrushModel {
    int32_t firstFace = 0;
    int32_t faceCount = 0;
    int32_t firstBrush = 0;
    int32_t brushCount = 0;
    int32_t model = 0;  // its number in the model lump ("*n")
    Vec3 origin{0, 0, 0};
    Vec3 mins{0, 0, 0};
    Vec3 maxs{0, 0, 0};
};

struct WorldSpawn {
    char music[256] = {};
    int32_t ambient = 0;
    char message[256] = {};
    Vec3 color{0, 0, 0};
};

class Shader;  // shader/shader.h

// A script file the texture lump's look-ups came to, in search order, and
// why it could not be read (empty when it was).
struct ScriptFileRecord {
    std::string path;
    std::string problem;
};

class World {
public:
    using Shader = ::Shader;  // a parsed shader definition
    class Entity;             // the entity-lump scanner (src/world/entities.h)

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
    void LoadTextures(std::istream& file, int32_t offset);  // materials.cpp
    // The texture of an entry without a shader, made with context (a load's,
    // or none). materials.cpp
    bool LoadTextureImage(Material& material, const char* name, const LoadContext& context = {});
    // The files an entry will load, into paths; true when its shader
    // animates frames (a volume to upload). materials.cpp
    bool PicturesOf(const char* name, std::vector<std::string>& paths);
    // The shader of an entry, its images made with context. shader_search.cpp
    void LoadShader(Material& material, const char* name, const LoadContext& context = {});
    static int Grep(const char* path, const char* name);  // shader_search.cpp
    // Reads the light-map pages and hands their preparation to the load
    // queue, for LoadLightmaps to take; nothing when the lump is not one
    // LoadLightmaps would load (it then reads the pages itself, and says
    // why it cannot).
    void StartLightmaps(std::istream& file, int32_t offset);  // lightmaps.cpp
    void LoadLightmaps(std::istream& file, int32_t offset);   // lightmaps.cpp
    // Waits for the preparation of the pages read ahead and drops them.
    void DropLightmapsAhead();                                 // lightmaps.cpp
    void LoadVerts(std::istream& file, int32_t offset);        // geometry_load.cpp
    void LoadMeshVertIdx(std::istream& file, int32_t offset);  // geometry_load.cpp
    void LoadFaces(std::istream& file, int32_t offset);        // geometry_load.cpp
    void ComputePatchs();                                      // patches.cpp
    // The prepared pages' levels tiled into a few large light maps; then
    // each face whose light map can be one of their cells drawn from it
    // (lightmap_atlas.cpp).
    void MakeLightmapAtlases(const std::vector<PreparedTexture>& pages);
    void PlaceFacesInAtlases(const bsp::FaceRecord* records);
    // Once the faces are placed: uploads the pages that faces draw from and
    // releases the others (lightmaps.cpp).
    void UploadLightmapPages();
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
    // Draws the map as the view sees it at its time and returns what it
    // drew; reads no OpenGL state back and queues no text.
    FrameStats Render(const FrameView& view);  // render.cpp
    // Index of the leaf holding the point; -1 when the tree cannot tell (no
    // nodes, a reference outside the arrays, or a path through more nodes
    // than there are).
    int FindLeaf(const Vec3& position) const;  // render.cpp
    // The clusters the visibility rows let `cluster` see (0 for a cluster
    // below 0), counted again only when the cluster changes (render.cpp).
    int32_t ClustersSeen(int32_t cluster);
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
    // The body's movement of a frame against the map (movement.cpp): from
    // its previous position to where it was steered, with gravity and
    // jumps; it leaves the body where it stops.
    void MoveCamera(PlayerBody& body, uint32_t frameTime) const;
    // Crouches (lower position, lower box) or stands up again; standing up
    // waits while the full box does not fit (under a low ceiling). Returns
    // whether the body is crouched afterwards. movement.cpp
    bool SetCrouched(PlayerBody& body, bool crouch) const;
    // Half the size of the body's box: kPlayerExtents, or lower crouched.
    static Vec3 BoxExtents(const PlayerBody& body);
    // The slide loop of MoveCamera: sweeps the body's box from start to end,
    // stepping up and sliding, and leaves in end where it stops.
    void SweepCamera(PlayerBody& body, Vec3& start, Vec3& end, bool moving, bool& onGround) const;
    // Box traces of a box of half size `box` (the standing player's by
    // default) from start to end (trace.cpp). Trace
    // goes through the world's tree and the brushes of the placed brush
    // models; CheckNode through the tree below one node reference (a leaf
    // below 0 is the leaf -(ref + 1)), meeting each node, leaf and brush at
    // most once. References outside the arrays are skipped.
    void Trace(const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box = kPlayerExtents) const;
    void CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result,
                    const Vec3& box = kPlayerExtents) const;

    // Class-wide constants of patches and movement.
    // Steps into which each parameter direction of a 3 x 3 patch piece is cut.
    static constexpr int kPatchLevel = 6;
    // Budgets of the work a map may ask for, in bytes of its file per unit
    // of work, so that what a load builds and what a frame walks grow with
    // the file, never with the product of two of its counts (faces sharing
    // one vertex range or index run, leafs sharing one face list). A map
    // file spends far more than these on each: a vertex takes 44 bytes, a
    // face record 104, and a run of indices, shared or not, draws a few
    // triangles per vertex.
    // Vertices and indices the faces draw (fans, index runs of polygons and
    // meshes), all compiled into display lists at load.
    static constexpr int64_t kFileBytesPerDrawnElement = 2;
    // Leaf-face entries the leafs list together, which a frame may walk.
    static constexpr int64_t kFileBytesPerListedFace = 1;
    // Half the side of the square a billboard is drawn as.
    static constexpr float kBillboardHalfSize = 16;
    // The player box, centred on the eye: 40 wide, 90 high, 40 deep.
    static constexpr Vec3 kPlayerMins{-20, -45, -20};
    static constexpr Vec3 kPlayerMaxs{20, 45, 20};
    static constexpr Vec3 kPlayerExtents{20, 45, 20};
    // Crouched, the box is this high (its half: kCrouchExtentY) and the eye
    // goes down by the difference, so that the feet stay where they were.
    static constexpr float kCrouchExtentY = 27;
    static constexpr float kContactEpsilon = 1.0f / 32;  // kept from surfaces; shorter motion stops
    static constexpr float kJumpSpeed = 5 * 45.0f;       // units per second
    static constexpr float kStepHeights[] = {5, 8, 11, 14, 17, 20};
    static constexpr float kSlideFactor = 1.03125f;
    // Slide iterations of one frame; past it the camera stays at the last
    // point a trace reached.
    static constexpr int kMaxSlideIterations = 16;

    // ---- members, in declaration order
    std::vector<SpawnPoint> spawnPoints;
    WorldSpawn worldspawn;
    std::unique_ptr<Material[]> materials;
    std::unique_ptr<Vertex[]> vertices;
    std::unique_ptr<Vertex[]> patchVertices;
    std::unique_ptr<Tex2D[]> lightmaps;
    // The pages tiled side by side, atlasColumns x atlasRows cells of one
    // page each, so that faces of many pages draw with one light map bound.
    std::unique_ptr<Tex2D[]> lightmapAtlases;
    int32_t atlasCount = 0, atlasColumns = 0, atlasRows = 0;
    std::unique_ptr<Leaf[]> leafs;
    std::unique_ptr<int32_t[]> leafFaces;
    std::unique_ptr<Plane[]> planes;
    std::unique_ptr<Node[]> nodes;
    std::unique_ptr<int32_t[]> leafBrushes;
    std::unique_ptr<Brush[]> brushes;
    std::unique_ptr<BrushSide[]> brushSides;
    std::unique_ptr<HShader[]> hshaders;
    std::unique_ptr<int32_t[]> meshVertIdx;
    std::unique_ptr<Face*[]> faces;               // face table: one pointer per face record, lump order
    std::vector<ModelPlacement> modelPlacements;  // from the entities, resolved by LoadModels
    std::vector<BrushModel> brushModels;
    std::unique_ptr<Polygon[]> polygons;
    std::unique_ptr<Mesh[]> meshes;
    std::unique_ptr<Billboard[]> billboards;
    std::unique_ptr<Patch[]> patches;
    GLuint displayListBase = 0;
    bool facesListsTried = false;                    // PrepareFacesLists has run since the load
    std::unique_ptr<StaticGeometry> staticGeometry;  // made by PrepareStaticGeometry, or none
    std::unique_ptr<FaceBatches> faceBatches;
    int32_t visClusterCount = 0;
    int32_t visBytesPerCluster = 0;
    std::unique_ptr<uint8_t[]> visRows;

    int32_t vertexCount = 0;
    int32_t patchVertexCount = 0;
    int32_t meshVertIdxCount = 0;
    int32_t materialCount = 0;
    int32_t lightmapCount = 0;
    int32_t leafCount = 0;
    int32_t leafFaceCount = 0;
    int32_t planeCount = 0;
    int32_t nodeCount = 0;
    int32_t leafBrushCount = 0;
    int32_t brushCount = 0;
    int32_t brushSideCount = 0;
    int32_t hshaderCount = 0;

    // The counts of the frame being drawn (Render returns them), and the
    // clusters seen from the cluster counted last (-2: none counted since
    // the load), kept as the count changes only with the eye's cluster.
    FrameStats frameStats;
    int32_t countedCluster = -2;
    int32_t countedClustersSeen = 0;

    int32_t faceCount = 0;
    int32_t meshCount = 0;
    int32_t polygonCount = 0;
    int32_t patchCount = 0;
    int32_t billboardCount = 0;

    BitFlagMgr drawnSet;
    BitFlagMgr deferredSet;
    // Faces and brushes of the placed brush models: the world's walk and
    // trace leave them to the models, which move them.
    BitFlagMgr modelFaces;
    BitFlagMgr modelBrushes;
    // Leaf-face entries naming no face that the walk has already logged.
    BitFlagMgr loggedLeafFaces;
    // Scratch state of the render walk and the traces (never nested).
    mutable TreeWalk walk;

    // The scales of the uploads: textures go up as stored (1.0), light maps
    // brightened with their hue kept (lightmaps.cpp); what passes full
    // brightness in the lit surface is kept by the frame's factor below.
    float textureBrightness = 1.0f;
    float lightmapBrightness = 2.0f;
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
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    // Frames draw the geometry from the static buffers made at load, the
    // opaque faces near to far in groups (true), or face by face from the
    // display lists and client arrays in the walk's order (false: the
    // renderer as it was, the baseline of the frame benchmarks). What is
    // drawn and counted is the same.
    bool useStaticBuffers = true;
    // The time of the frame being drawn (FrameView::time), handed to the
    // faces as they are drawn.
    uint32_t animationClock = 0;

    // Threads that work for a load (0: one per core), and the pool of them
    // and the queue of the same number less the OpenGL thread, made at the
    // first load that needs them and then kept (load_pool.cpp). With two or
    // more, a load's texture uploads also go to an upload thread of its own,
    // from the texture lump to its end (StartBackgroundUploads; none with
    // one load thread, or where the platform cannot share a context); the
    // queue then leaves it a core, from three load threads on.
    unsigned loadWorkers = 0;
    // Keep each map texture's pixel copy after its upload (tests read it);
    // by default it goes once the texture is uploaded.
    bool keepTexturePixels = false;
    std::unique_ptr<WorkerPool> loadPool;
    std::unique_ptr<JobQueue> loadQueue;
    WorkerPool& LoadPool();
    JobQueue& LoadQueue();
    // Contexts of groups of their own in which the queue's threads have the
    // driver compress the slices of a load's volumes side by side (one for
    // two queue threads, up to four; none with fewer than eight queue
    // threads, where the upload thread compresses them), made when first
    // needed and then kept, like the threads.
    std::unique_ptr<OwnContexts> ownContexts;
    OwnContexts* VolumeContexts();
    std::unique_ptr<BackgroundUploads> backgroundUploads;
    // The light-map pages being prepared ahead (StartLightmaps), or null.
    std::unique_ptr<LightmapPages> lightmapsAhead;
    // The pages' prepared levels from LoadLightmaps to UploadLightmapPages.
    std::unique_ptr<LightmapPages> lightmapsToUpload;
    // Load's first step: the shader scripts read and scanned on the load
    // queue while the map file is read.
    void StartLoadThreads();
    void StartBackgroundUploads();

    // Size in bytes of the map file being read, set by Load before the lumps are
    // read, so that readers can refuse counts the file cannot hold.
    int64_t fileSize = 0;

    // The shader script search of the texture lump being loaded: made by
    // StartLoadThreads (or LoadTextures), read by LoadShader, dropped when
    // the lump is done.
    std::unique_ptr<ScriptIndex> scriptIndex;
    // The script files that search came to, kept from the index when it
    // is dropped (for the map report).
    std::vector<ScriptFileRecord> scriptFiles;

    // Whether shader stages marked "detail" are drawn (read at load).
    bool drawDetail = true;
    // Made by PrepareShaderFaces. The faces whose shader draws them late
    // (World::Shader::DrawnLate), by sort key and then face index.
    std::vector<int32_t> lateFaces;
    std::unique_ptr<Sky> sky;         // none when the map has no sky to draw
    std::unique_ptr<FogVolumes> fog;  // none when the map has no fog volume
    // The tools for map makers: their switches, and what the map gave them.
    MapTools tools;
};

// ReadLumpArray, the reader shared by most lumps: world/read_lump.h.
