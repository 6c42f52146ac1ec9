// Records of the IBSP version 46 map file, in file layout (little-endian,
// packed). The loader reads lumps straight into arrays of these records; the
// map compiler in tools/mapc writes them.
#pragma once

#include <cstdint>

namespace bsp {

constexpr int kVersion = 46;
constexpr int kLumpCount = 17;

enum Lump : int {
    kEntities = 0,
    kTextures = 1,
    kPlanes = 2,
    kNodes = 3,
    kLeafs = 4,
    kLeafFaces = 5,
    kLeafBrushes = 6,
    kModels = 7,
    kBrushes = 8,
    kBrushSides = 9,
    kVertices = 10,
    kMeshVerts = 11,
    kEffects = 12,
    kFaces = 13,
    kLightmaps = 14,
    kLightVolumes = 15,
    kVisData = 16,
};

struct LumpEntry {
    int32_t offset;
    int32_t length;
};

struct Header {
    char magic[4];  // "IBSP"
    int32_t version;
    LumpEntry lumps[kLumpCount];
};
static_assert(sizeof(Header) == 144);

// Texture lump entry (TexInfo).
struct TexInfo {
    char name[64];
    int32_t flags;
    int32_t contents;
};
static_assert(sizeof(TexInfo) == 72);

struct PlaneRecord {
    float normal[3];
    float distance;
};
static_assert(sizeof(PlaneRecord) == 16);

struct Node {
    int32_t plane;
    int32_t children[2];  // front, back; negative: leaf -(child + 1)
    int32_t mins[3];
    int32_t maxs[3];
};
static_assert(sizeof(Node) == 36);

struct Leaf {
    int32_t cluster;
    int32_t area;
    int32_t mins[3];
    int32_t maxs[3];
    int32_t leafFace;
    int32_t leafFaceCount;
    int32_t leafBrush;
    int32_t leafBrushCount;
};
static_assert(sizeof(Leaf) == 48);

// Models lump entry: model 0 is the world, the others are brush models that
// entities place by name ("*1", "*2", ...).
struct Model {
    float mins[3];
    float maxs[3];
    int32_t face;
    int32_t faceCount;
    int32_t brush;
    int32_t brushCount;
};
static_assert(sizeof(Model) == 40);

struct Brush {
    int32_t brushSide;
    int32_t brushSideCount;
    int32_t texture;
};
static_assert(sizeof(Brush) == 12);

struct BrushSide {
    int32_t plane;
    int32_t texture;
};
static_assert(sizeof(BrushSide) == 8);

struct Vertex {
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
    float normal[3];
    uint8_t color[4];
};
static_assert(sizeof(Vertex) == 44);

// Effects lump entry (HShader).
struct HShader {
    char name[64];
    int32_t brush;
    int32_t side;
};
static_assert(sizeof(HShader) == 72);

struct FaceRecord {
    int32_t texture;
    int32_t effect;
    int32_t type;  // 1 polygon, 2 patch, 3 mesh, 4 billboard
    int32_t vertex;
    int32_t vertexCount;
    int32_t meshVert;
    int32_t meshVertCount;
    int32_t lightmap;
    int32_t lightmapStart[2];
    int32_t lightmapSize[2];
    float lightmapOrigin[3];
    float lightmapVecs[2][3];
    float normal[3];
    int32_t patchSize[2];
};
static_assert(sizeof(FaceRecord) == 104);

constexpr int kLightmapSize = 128;
constexpr int kLampInfoBytes = kLightmapSize * kLightmapSize * 3;  // 49152
static_assert(kLampInfoBytes == 49152);

}  // namespace bsp
