// MapDesc: what the map compiler is asked to build, in the map file's frame
// (z up). Everything is plain data so that a program can generate a map
// (tests, benchmark maps) as easily as the text description parser can.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/math.h"

namespace mapc {

// Content flags written to the texture lump (bit 0x1 is what the viewer
// treats as solid).
constexpr int kContentsSolid = 0x1;
constexpr int kContentsWater = 0x20;

// Surface flags. The low bits are the compiler's own instructions; they are
// also written to the texture lump, where the viewer ignores them. The
// others are only written there.
constexpr int kSurfNoFaces = 0x1;     // the brush gets no faces at all
constexpr int kSurfNoLightmap = 0x2;  // its faces get no light map
constexpr int kSurfSeeThrough = 0x4;  // blocks neither sight nor light, hides no face
constexpr int kSurfNoDraw = 0x80;     // the viewer does not draw its faces

struct BoxBrush {
    Vec3 min, max;
    std::string texture;
    int contents = kContentsSolid;
    int surfaceFlags = 0;
    bool noTexture = false;  // its brush record names texture -1 (its sides keep theirs)
    int line = 0;            // description line, for messages (0: made by a program)
};

// One bounding plane of a convex brush: the brush lies where
// Dot(normal, p) <= distance, so the normal points out of it (any length;
// the compiler makes it a unit vector).
struct BrushPlane {
    Vec3 normal;
    float distance = 0;
};

// A convex brush: the space behind all of its planes (at least four, each
// one bounding it with a face). Ramps, wedges and cylinders are made by
// convex_shapes.h.
struct ConvexBrush {
    std::vector<BrushPlane> planes;
    std::string texture;
    int contents = kContentsSolid;
    int surfaceFlags = 0;
    bool noTexture = false;  // its brush record names texture -1 (its sides keep theirs)
    int line = 0;
};

// A brush model: brushes drawn and collided with apart from the world (a
// door, a platform), in the face and brush lumps after the world's and in
// no leaf. An entity places it by naming it in its "model" key; the
// compiler writes "*N" there (N from 1, in the order of the models). The
// brushes are given where the model stands in the map; when its entity has
// an "origin", the model's geometry is stored relative to that point.
struct BrushModel {
    std::string name;
    std::vector<BoxBrush> brushes;
    std::vector<ConvexBrush> convexBrushes;
    int line = 0;
};

struct PointLight {
    Vec3 position;
    float intensity = 300;  // reach in units (linear falloff to zero there)
    Vec3 color{1, 1, 1};
};

struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;  // in order; "classname" among them

    const std::string* Find(const std::string& key) const {
        for (const auto& kv : keys)
            if (kv.first == key) return &kv.second;
        return nullptr;
    }
};

struct ControlPoint {
    Vec3 position;
    float s = 0, t = 0;
    bool hasTexCoord = false;  // false: the compiler maps the grid itself
};

// A curved surface: width x height control points, row after row (width per
// row), width and height odd. It is seen from the side toward which
// (along a row) x (down the rows) points.
struct PatchFace {
    std::string texture;
    int width = 3, height = 3;
    std::vector<ControlPoint> points;
    int surfaceFlags = 0;
    int line = 0;
};

struct MeshVertex {
    Vec3 position;
    float s = 0, t = 0;
    bool hasTexCoord = false;  // false: planar mapping from the position
};

// Triangles over its own vertices; each triangle is seen from the side from
// which its corners run clockwise.
struct MeshFace {
    std::string texture;
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;  // three per triangle, counting from vertices[0]
    int surfaceFlags = 0;
    int line = 0;
};

struct BillboardFace {
    std::string texture;
    Vec3 position;
    int line = 0;
};

// A visibility cluster: one or more boxes; an open leaf whose centre lies in
// a box belongs to the cluster.
struct ClusterDesc {
    std::string name;
    std::vector<std::pair<Vec3, Vec3>> boxes;
};

// How the map file is laid out. The default is the compiler's plain style;
// the others write what maps from other tools hold, for testing readers.
struct FileStyle {
    // Coplanar brush faces of one texture that touch are merged into one
    // polygon whose corners are in no particular order (not a fan) and whose
    // triangles are in its index run; equal index runs (every quad's
    // 0 1 2 0 2 3) and equal vertex runs are stored once and shared;
    // billboards have no vertex, and their first vertex field means nothing.
    bool merged = false;
    enum class NodeOrder { kParentFirst, kChildFirst, kShuffled };
    // Parent-first: every node before its children. Child-first: the root
    // stays node 0, every other node comes after its children. Shuffled: the
    // root stays node 0, the others in an order drawn from seed.
    NodeOrder nodeOrder = NodeOrder::kParentFirst;
    unsigned seed = 1;
    // Solid leafs alike in all they hold (the same brushes, no faces, no
    // cluster) are stored once and hang from every node that had one.
    bool sharedLeafs = false;
    // Entity text: lines end in CR LF; a tab (not a blank) between key and value.
    bool crlf = false;
    bool tabs = false;
};

struct MapDesc {
    std::vector<BoxBrush> brushes;
    // Brushes of any planes; in the brush lump after the box brushes.
    std::vector<ConvexBrush> convexBrushes;
    std::vector<BrushModel> models;
    std::vector<PointLight> lights;
    // Entities in order. A "worldspawn" entity is written first whether it is
    // listed first or not (one is added when there is none).
    std::vector<Entity> entities;
    std::vector<PatchFace> patches;
    std::vector<MeshFace> meshes;
    std::vector<BillboardFace> billboards;

    // Texture repeat size in world units per texture name (planar mapping);
    // names not listed repeat every defaultTextureSize units.
    std::map<std::string, std::pair<float, float>> textureSizes;
    float defaultTextureSize = 64;

    // Visibility. Without clusters every open leaf is cluster 0. With
    // clusters, the rows are computed from lines of sight unless
    // declaredVisibility is set; seesPairs are always added (both ways).
    std::vector<ClusterDesc> clusters;
    std::vector<std::pair<std::string, std::string>> seesPairs;
    bool declaredVisibility = false;

    // Lighting.
    float ambient = 0.1f;  // light every luxel gets, 0..1 (1 = full)
    float luxelSize = 16;  // world units per light-map texel
    bool shadows = true;

    FileStyle style;
};

}  // namespace mapc
