// World: the one loaded map. It owns every array of the map file, the face
// objects, the materials (and through them shaders, stages and textures), the
// light-map textures, the visibility rows, the entity values it keeps, and the
// per-frame state of rendering and movement.
//
// The operations are implemented across src/world (loading, tree, patches,
// entities, materials, the shader script search, rendering, movement); each
// file is named after the step it implements.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "world/bit_flags.h"
#include "world/bsp_format.h"
#include "core/math.h"

#include <GL/gl.h>

class Camera;
class Frustum;
class Face;
class Polygon;
class Patch;
class Mesh;
class Billboard;
class Tex2D;
struct Material;
struct TraceResult;  // world/trace.h
class ScriptIndex;   // shader/script_index.h

using Vertex = bsp::Vertex;
using Node = bsp::Node;
using Leaf = bsp::Leaf;
using Brush = bsp::Brush;
using BrushSide = bsp::BrushSide;
using HShader = bsp::HShader;
using TexInfo = bsp::TexInfo;

struct SpawnPoint {
    Vec3 origin;        // converted to the World's axes
    float angle = 0;    // degrees, 180 added
    int32_t spawnflags = 0;
};

struct WorldSpawn {
    char music[256] = {};
    int32_t ambient = 0;
    char message[256] = {};
    Vec3 color{0, 0, 0};
};

class Shader;  // shader/shader.h

class World {
public:
    using Shader = ::Shader;  // a parsed shader definition
    class Entity;  // the entity-lump scanner (src/world/entities.h)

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
    void LoadEntities(std::istream& file, int32_t offset, int32_t length);   // entities.cpp
    // One entity of the lump, from its opening line, lines long (entities.cpp).
    void ProcessEntity(std::istream& file, std::streampos start, int32_t lines);
    void LoadTextures(std::istream& file, int32_t offset);                 // materials.cpp
    bool LoadTextureImage(Material& material, const char* name);            // materials.cpp
    void LoadShader(Material& material, const char* name);                  // shader_search.cpp
    static int Grep(const char* path, const char* name);                    // shader_search.cpp
    void LoadLightmaps(std::istream& file, int32_t offset);                // lightmaps.cpp
    void LoadVerts(std::istream& file, int32_t offset);                    // geometry_load.cpp
    void LoadMeshVertIdx(std::istream& file, int32_t offset);              // geometry_load.cpp
    void LoadFaces(std::istream& file, int32_t offset);                    // geometry_load.cpp
    void ComputePatchs();                                                   // patches.cpp
    void ComputeFacesList();                                                // face_lists.cpp
    void LoadPlanes(std::istream& file, int32_t offset);                   // tree_load.cpp
    void LoadNodes(std::istream& file, int32_t offset);
    void LoadLeafs(std::istream& file, int32_t offset);
    void LoadLeafFaces(std::istream& file, int32_t offset);
    void LoadBrushes(std::istream& file, int32_t offset);
    void LoadBrushSides(std::istream& file, int32_t offset);
    void LoadLeafBrushes(std::istream& file, int32_t offset);
    void LoadHShaders(std::istream& file, int32_t offset);
    void LoadVisData(std::istream& file, int32_t offset);                  // visibility.cpp
    // Checks that the tree and brush records only refer to records that
    // exist and that the nodes form a tree (tree_load.cpp); run after the
    // leaf brushes are read. Throws ErrMsg prefixed "[World::CheckReferences] ".
    void CheckReferences();

    // ---- queries
    bool IsClusterVisible(int32_t from, int32_t to) const;  // visibility.cpp
    void PlaceCamera(Camera& camera);                       // entities.cpp

    // ---- per frame
    // fps: the frame rate the statistics show, measured by the caller.
    void Render(uint32_t frameTime, Vec3 eye, float fps);  // render.cpp
    // Index of the leaf holding the point; -1 when the tree cannot tell (no
    // nodes, or a reference outside the arrays).
    int FindLeaf(const Vec3& position) const;         // render.cpp
    // The back-to-front walk from a node reference (a leaf below 0, encoded
    // -(leaf + 1)), and the drawing of one leaf's faces (render.cpp).
    void RenderNode(int32_t node, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    void RenderLeaf(int32_t leaf, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum);
    void MoveCamera(Camera& camera, uint32_t frameTime);  // movement.cpp
    // Box traces of the player box from start to end (movement.cpp). A node
    // reference below 0 is the leaf -(ref + 1). References outside the arrays
    // are skipped.
    void CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result) const;
    void CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result) const;
    void CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result) const;

    // Class-wide constants of patches and movement.
    // Steps into which each parameter direction of a 3 x 3 patch piece is cut.
    static constexpr int kPatchLevel = 6;
    // Deepest node chain accepted: the walk and the trace recurse along it.
    static constexpr int kMaxTreeDepth = 2048;
    // How many times over the records may, all together, use one shared
    // array: the vertices and mesh indices drawn by the faces, the leaf faces
    // listed by the leafs. A compiled map uses each exactly once; a file that
    // asks for more would make loading or every frame cost the square of its
    // size.
    static constexpr int64_t kMaxReuse = 8;
    // The player box, centred on the eye: 40 wide, 90 high, 40 deep.
    static constexpr Vec3 kPlayerMins{-20, -45, -20};
    static constexpr Vec3 kPlayerMaxs{20, 45, 20};
    static constexpr Vec3 kPlayerExtents{20, 45, 20};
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
    std::unique_ptr<Leaf[]> leafs;
    std::unique_ptr<int32_t[]> leafFaces;
    std::unique_ptr<Plane[]> planes;
    std::unique_ptr<Node[]> nodes;
    std::unique_ptr<int32_t[]> leafBrushes;
    std::unique_ptr<Brush[]> brushes;
    std::unique_ptr<BrushSide[]> brushSides;
    std::unique_ptr<HShader[]> hshaders;
    std::unique_ptr<int32_t[]> meshVertIdx;
    std::unique_ptr<Face*[]> faces;  // face table: one pointer per face record, lump order
    std::unique_ptr<Polygon[]> polygons;
    std::unique_ptr<Mesh[]> meshes;
    std::unique_ptr<Billboard[]> billboards;
    std::unique_ptr<Patch[]> patches;
    GLuint displayListBase = 0;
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

    Vec3 gravity{0, -960, 0};
    Vec3 velocity{0, 0, 0};
    float textureBrightness = 2.0f;
    float lightmapBrightness = 2.0f;
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    uint32_t animationClock = 0;

    // Size in bytes of the map file being read, set by Load before the lumps are
    // read, so that readers can refuse counts the file cannot hold.
    int64_t fileSize = 0;

    // The shader script search of the texture lump being loaded: made by
    // LoadTextures, read by LoadShader, dropped when the lump is done.
    std::unique_ptr<ScriptIndex> scriptIndex;
};

// ReadLumpArray, the reader shared by most lumps: world/read_lump.h.
