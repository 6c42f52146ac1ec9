// The compiler's internal pieces and the state they pass along. One stage per
// file: brushes.cpp (textures, planes, brush sides, visible box faces),
// convex_brushes.cpp (brushes of any planes and their visible faces),
// curved.cpp (patches, meshes, billboards), bsp_tree.cpp (tree, leafs, leaf
// portals, line-of-sight test), visibility.cpp (clusters and their rows),
// lightmaps.cpp (light-map pages and lighting), entities.cpp (entity text).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "mapc/bsp_writer.h"
#include "mapc/map_desc.h"
#include "mapc/polygons.h"
#include "level/bsp_format.h"

namespace mapc {

constexpr float kGeomEpsilon = 0.001f;

struct Box {
    Vec3 min, max;
    bool Overlaps(const Box& b, float eps = kGeomEpsilon) const {
        for (int a = 0; a < 3; ++a)
            if (b.min[a] >= max[a] - eps || b.max[a] <= min[a] + eps) return false;
        return true;
    }
    void Add(const Vec3& p) {
        for (int a = 0; a < 3; ++a) {
            if (p[a] < min[a]) min[a] = p[a];
            if (p[a] > max[a]) max[a] = p[a];
        }
    }
    static Box Empty() { return {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}}; }
};

// One entry of the texture lump per distinct (name, flags, contents).
class TextureTable {
public:
    int Find(const std::string& name, int flags, int contents);
    const std::vector<bsp::TexInfo>& Records() const { return records_; }

private:
    std::map<std::tuple<std::string, int, int>, int> index_;
    std::vector<bsp::TexInfo> records_;
};

// Planes, shared by brush sides and nodes; equal planes are stored once.
class PlaneTable {
public:
    int Find(const Vec3& normal, float distance);
    // The axis-aligned plane with the +axis normal at coordinate c.
    int Axis(int axis, float c);
    const std::vector<bsp::PlaneRecord>& Records() const { return records_; }

private:
    std::map<std::array<float, 4>, int> index_;
    std::vector<bsp::PlaneRecord> records_;
};

// A convex brush ready for the stages: unit planes, the face of each plane
// (clockwise seen from outside), its corners and bounds.
struct ConvexSolid {
    const ConvexBrush* desc = nullptr;
    std::vector<Plane> planes;
    std::vector<Polygon> faces;
    std::vector<DVec3> corners;
    Box bounds = Box::Empty();
    bool opaque = true;
};

// The brushes of the world or of one brush model, ready for the stages.
struct BrushSet {
    const std::vector<BoxBrush>* boxes = nullptr;
    std::vector<ConvexSolid> convex;
    int firstRecord = 0;  // brush record of the first box brush; the convex ones follow
};

// A face before it is written: its vertices (file layout), mesh indices and
// what the later stages need to place it in leafs and to light it.
struct DrawFace {
    int type = 1;  // 1 polygon, 2 patch, 3 mesh, 4 billboard
    int texture = 0;
    int surfaceFlags = 0;
    std::vector<bsp::Vertex> vertices;
    std::vector<int32_t> meshVerts;
    Vec3 normal{0, 0, 1};
    int patchWidth = 0, patchHeight = 0;
    Box bounds = Box::Empty();

    // Polygons: the plane (axis, +1/-1 normal, coordinate) and the two
    // in-plane directions u, v (u x v = normal) with the face's extent along
    // each, measured from origin.
    // For faces on other planes axis is -1 and u, v follow FaceAxes.
    int axis = -1;
    int sign = 1;
    Vec3 origin, u, v;
    float extentU = 0, extentV = 0;
    // Polygons that are not a whole rectangle of u and v: the convex pieces
    // they cover, which light-map samples are kept inside.
    std::vector<Polygon> pieces;

    // Light map (filled by the light-map stage; -1: none).
    int lightmap = -1;
    int lmX = 0, lmY = 0, lmW = 0, lmH = 0;
    Vec3 lmOrigin, lmVecS, lmVecT;

    // Placement (filled by the tree stage).
    int leafRefs = 0;
    int model = 0;  // the brush model it belongs to (0: the world)
};

// The tree: node planes are box faces (brush sides, or the faces of cluster
// boxes, so that no leaf straddles two clusters) and, inside the bounds of a
// convex brush, the planes of its sides.
struct TreeNode {
    int axis = 0;  // -1: the plane of a convex brush side, `normal`
    Vec3 normal;
    float dist = 0;
    int plane = 0;
    int children[2] = {0, 0};  // front (coordinate above dist), back; <0: leaf -(c+1)
    Box bounds;
};

struct TreeLeaf {
    Box bounds;
    bool opaque = false;   // inside a brush that blocks sight
    bool outside = false;  // not reachable from a player start (sealed maps only)
    std::vector<int> brushes;
    std::vector<int> faces;
    int cluster = -1;
};

// Opening between two leafs: a polygon on a node plane. On an axis plane
// rect is its bounds (zero thickness along axis) and `rectangle` tells
// whether it fills them.
struct LeafPortal {
    int leaf[2];
    int axis;
    float dist;
    Box rect;
    Polygon polygon;
    bool rectangle = true;
};

class Tree {
public:
    // Builds over the brushes (box brushes, then convex ones: leafs list
    // them by these numbers) and the cluster boxes inside the world box.
    void Build(const std::vector<BoxBrush>& brushes, const std::vector<ConvexSolid>& convex,
               const std::vector<Box>& splitBoxes, const Box& world, PlaneTable& planes);

    int FindLeaf(const Vec3& p) const;
    // True when the segment from a to b crosses no opaque leaf.
    bool Clear(const Vec3& a, const Vec3& b) const;
    // Adds face index f to every open leaf its bounds reach.
    void PlaceFace(int f, const DrawFace& face);
    // Openings between leafs that are both not opaque.
    std::vector<LeafPortal> Portals() const;

    std::vector<TreeNode> nodes;
    std::vector<TreeLeaf> leafs;

private:
    int BuildNode(const Box& region, std::vector<int>& items, int depth);
    int BuildConvexNode(const Box& box, std::vector<Plane>& cuts, const std::vector<int>& boxes,
                        const std::vector<int>& convex);
    int AddLeaf(TreeLeaf leaf);
    bool ClearNode(int ref, const Vec3& a, const Vec3& b) const;
    void PlaceFaceNode(int ref, int f, const DrawFace& face);
    void PlacePieces(int ref, int f, const DrawFace& face, std::vector<Polygon>& pieces);
    void ListFace(int leafIndex, int f, const DrawFace& face);
    void PortalsNode(int ref, std::vector<Plane>& region, std::vector<LeafPortal>& out) const;
    void Distribute(int ref, const Polygon& poly, std::vector<std::pair<int, Polygon>>& out) const;
    Plane NodePlane(const TreeNode& n) const;

    const std::vector<BoxBrush>* brushes_ = nullptr;
    const std::vector<ConvexSolid>* convex_ = nullptr;
    std::vector<Box> items_;  // box brushes, convex brushes' bounds, then split boxes
    size_t brushCount_ = 0;
    size_t convexCount_ = 0;
    Box world_;
    PlaneTable* planes_ = nullptr;
};

// A brush model being compiled: its faces and brush records, and where its
// geometry is stored from.
struct ModelBuild {
    int firstFace = 0, faceCount = 0;
    int firstBrush = 0, brushCount = 0;
    Vec3 origin;
    Box bounds = Box::Empty();  // relative to origin
};

// Shared state of one compile.
struct CompileState {
    const MapDesc* desc = nullptr;
    int threads = 1;
    TextureTable textures;
    PlaneTable planes;
    std::vector<bsp::Brush> brushRecords;
    std::vector<bsp::BrushSide> brushSides;
    BrushSet world;
    std::vector<DrawFace> faces;
    Tree tree;
    int worldFaces = 0;              // faces of the world come first
    std::vector<ModelBuild> models;  // brush models 1, 2, ...
    int hiddenSides = 0;
    int removedOutside = 0;
    bool leaked = false;
    // Visibility.
    int clusterCount = 0;
    int bytesPerCluster = 0;
    std::vector<uint8_t> visRows;
    int visiblePairs = 0;
    // Light maps.
    std::vector<std::vector<uint8_t>> pages;
};

bool Opaque(const BoxBrush& b);
// "model \"NAME\" (line N)", for messages.
std::string ModelName(const BrushModel& m);
// The "origin" of an entity as three numbers; false when it has none or it
// does not read.
bool ModelOrigin(const Entity& e, Vec3& out);
bool Opaque(const ConvexBrush& b);
// A convex brush's planes made unit vectors, its faces and corners; throws
// ErrMsg naming `where` when the planes do not close a convex space or one
// of them does not bound it.
ConvexSolid PrepareConvex(const ConvexBrush& b, const std::string& where);
// A polygon face (type 1) from a convex polygon clockwise seen from its front.
DrawFace PolygonFace(const Polygon& poly, const Plane& plane, int texture, int surfaceFlags, const Vec2& textureSize);
// Brush records (and sides) of a set of brushes, their planes relative to
// `origin`; `owner` starts the messages about them ("" for the world).
void AddBrushes(CompileState& st, const std::vector<BoxBrush>& boxes, const std::vector<ConvexBrush>& convex,
                const Vec3& origin, const std::string& owner, BrushSet& set);
// The visible faces of a set's brushes (their neighbours are the set's).
void AddBrushFaces(CompileState& st, const BrushSet& set);
// The visible parts of the faces of a set's convex brushes, and the parts of
// box sides they cover (asked by AddBrushFaces for each box side).
void AddConvexFaces(CompileState& st, const BrushSet& set);
bool CoverByConvex(const BrushSet& set, const BoxBrush& side, const Plane& plane, std::vector<Polygon>& pieces);
Vec2 TextureSize(const MapDesc& desc, const std::string& name);
bsp::Vertex MakeVertex(const Vec3& p, float s, float t, const Vec3& n);

void ValidateDescription(const MapDesc& desc);
void BuildBrushes(CompileState& st);
void BuildBrushFaces(CompileState& st);
// The merged style: touching coplanar polygon faces of one texture from
// faces[from] on become one face each (FileStyle::merged).
void MergeFaces(CompileState& st, size_t from);
void BuildCurvedFaces(CompileState& st);
void BuildTree(CompileState& st);
void PlaceFaces(CompileState& st);
// Brush models after the world: their brush records, and faces (lit at
// their place in the map, so made before the light maps); then, after the
// light maps, their faces moved to be relative to their origins.
void BuildModels(CompileState& st);
void MoveModelsToOrigins(CompileState& st);
void BuildVisibility(CompileState& st);
void BuildLightmaps(CompileState& st);
std::string BuildEntityText(const MapDesc& desc);
// The nodes, leafs, leaf faces and leaf brushes in the style's order and
// sharing; returns the count of open leafs written.
int WriteTree(BspFile& file, const CompileState& st);
// Faces, vertices and index runs (shared in the merged style); counts faces
// per type into counts[1..4] and returns the bounds of the world's faces.
Box WriteFaces(BspFile& file, const CompileState& st, int counts[5]);

// Biquadratic evaluation of a patch at global parameters (U, V): U runs over
// [0, (width-1)/2] and V over [0, (height-1)/2], one unit per 3x3 piece.
struct PatchSample {
    Vec3 position, normal;
    float s, t;
};
PatchSample EvaluatePatch(const PatchFace& patch, const std::vector<Vec2>& texCoords, float U, float V);

}  // namespace mapc
