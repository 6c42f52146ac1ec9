// Renderer: the faces made of the level's face records (one object per
// record, of four kinds, pointing into the level's arrays), the per-frame
// state of drawing them, and the frame itself: the walk of the tree from
// the eye's leaf, culled by visibility and frustum, into the faces seen,
// drawn from the static buffers in groups or face by face, then the brush
// models, the skies, fog, the faces drawn late and the map tools.
//
// The operations are implemented across src/render; each file is named
// after the step it implements. It reads the level and binds through the
// materials, both owned by the World with it.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include "core/math.h"
#include "level/bit_flags.h"
#include "level/level.h"
#include "level/tree_walk.h"
#include "materials/material.h"
#include "materials/materials.h"
#include "render/face_submitter.h"
#include "render/frame_view.h"
#include "render/map_tools.h"

class Frustum;
class Face;
class Polygon;
class Patch;
class Mesh;
class Billboard;
class Tex2D;           // image/tex2d.h
class LoadScheduler;   // materials/load_scheduler.h
class WorkerPool;      // core/worker_pool.h
class Sky;             // render/sky.h
class FogVolumes;      // render/fog.h
class StaticGeometry;  // render/static_geometry.h
class FaceBatches;     // render/face_batches.h
class Shader;          // shader/shader.h

class Renderer {
public:
    using Shader = ::Shader;  // a parsed shader definition

    Renderer(Level& level, Materials& materials, LoadScheduler& scheduler);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Releases what a load made, the settings kept.
    void Clear();
    // The flags of the faces' frame state, one per face of the directory.
    void CreateFaceSets(int32_t flags);
    // Room for a walk through every node and leaf of the level, the boxes
    // of the nodes, and the marks of the leaf-face entries logged (once the
    // level's references are checked). Throws std::bad_alloc; false when a
    // mark set cannot be made.
    bool PrepareWalk();
    // Each node's box: the union of the boxes of the leafs below it, made
    // from the leafs (render.cpp), so that the walk leaves out a subtree
    // whose box is out of view, whatever the file's own node boxes say. A
    // node met again below itself (a loop in a broken file) adds nothing to
    // the boxes above it.
    void MakeNodeBoxes();

    // ---- load steps; each throws ErrMsg prefixed with the World's step
    // (the names are those of the log)
    void LoadFaces(std::istream& file, int32_t offset);  // geometry_load.cpp
    void ComputePatchs();                                // patches.cpp
    // Each face whose light map can be a cell of the light-map atlases
    // drawn from it (face_atlas.cpp).
    void PlaceFacesInAtlases(const bsp::FaceRecord* records);
    // Once the faces are placed: the light-map pages that faces draw from
    // uploaded, the others released (face_atlas.cpp, through the materials).
    void UploadLightmapPages();
    // The display lists of the frames drawn face by face. A load makes them
    // only when its frames cannot draw from the static buffers; otherwise
    // the first frame drawn face by face does (PrepareFacesLists).
    void ComputeFacesList();   // face_lists.cpp
    void PrepareFacesLists();  // face_lists.cpp
    // The static buffers of the faces' geometry and the groups the frames
    // draw from them (static_geometry.cpp), made once every lump is in. A
    // driver without buffer objects, or geometry they cannot hold, leaves
    // none, and frames draw as without useStaticBuffers.
    void PrepareStaticGeometry();
    // What the frames need of the shaders, made once every lump is in
    // (shader_faces.cpp): the order of the faces drawn late, the sky, the
    // fog volumes, room for the per-frame vertex copies.
    void PrepareShaderFaces();

    // ---- per frame
    // Draws the map as the view sees it at its time and returns what it
    // drew; reads no OpenGL state back and queues no text (render.cpp).
    FrameStats Render(const FrameView& view);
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
    // met by the tree walk (inWalk) is deferred when translucent, and may be
    // kept for later by the frame's submitter (face_submitter.h); any other
    // (a brush model's) is drawn at once.
    void DrawFace(int32_t i, const Vec3& eye, bool inWalk);
    // Whether this frame draws from the static buffers (BufferSubmitter),
    // else face by face (ListSubmitter).
    bool DrawsFromBuffers() const;
    // The faces kept for after the opaque ones, in the order of lateFaces,
    // each with its fog (shader_faces.cpp).
    void RenderLateFaces(const Vec3& eye);
    // The fog passes of the faces the walk drew (shader_faces.cpp).
    void FogDrawnFaces(const Vec3& eye);

    // Steps into which each parameter direction of a 3 x 3 patch piece is cut.
    static constexpr int kPatchLevel = 6;
    static constexpr int64_t kFileBytesPerDrawnElement = Level::kFileBytesPerDrawnElement;
    // Half the side of the square a billboard is drawn as.
    static constexpr float kBillboardHalfSize = 16;

    const Level& level() const { return level_; }
    Level& MutableLevel() { return level_; }
    const Materials& materials() const { return materials_; }
    Materials& MutableMaterials() { return materials_; }
    WorkerPool& LoadPool();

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
    // Leaf-face entries naming no face that the walk has already logged.
    BitFlagMgr loggedLeafFaces;
    // Scratch state of the render walk.
    TreeWalk walk;
    struct NodeBox {
        Vec3 min, max;
    };
    std::vector<NodeBox> nodeBoxes;  // by node; empty when not made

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
    // face-by-face renderer, the baseline of the frame benchmarks). What is
    // drawn and counted is the same.
    bool useStaticBuffers = true;
    // The time of the frame being drawn (FrameView::time), handed to the
    // faces as they are drawn.
    uint32_t animationClock = 0;

    // Whether shader stages marked "detail" are drawn (read at load).
    bool drawDetail = true;
    // Made by PrepareShaderFaces. The faces whose shader draws them late
    // (Shader::DrawnLate), by sort key and then face index.
    std::vector<int32_t> lateFaces;
    std::unique_ptr<Sky> sky;         // none when the map has no sky to draw
    std::unique_ptr<FogVolumes> fog;  // none when the map has no fog volume
    // The tools for map makers: their switches, and what the map gave them.
    MapTools tools;

private:
    Level& level_;
    Materials& materials_;
    LoadScheduler& scheduler_;
    // The submitters of a frame's faces, and the one of the frame being
    // drawn (the face-by-face one outside a frame).
    BufferSubmitter buffers_;
    ListSubmitter lists_;
    FaceSubmitter* submitter_ = &lists_;
};
