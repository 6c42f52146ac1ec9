// Level: what a map file holds, as arrays of its records and the values kept
// from its entities, with the steps that read each lump into them, every
// record checked as it is read, and the queries on them (the leaf holding a
// point, the visibility of one cluster from another). Nothing here draws:
// the faces, materials and light maps made of these records belong to the
// World that loads it (world/world.h).
//
// Clearing a level is assigning it a new one: `level = Level{}`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

#include "core/math.h"
#include "level/bit_flags.h"
#include "level/bsp_format.h"
#include "level/point_entities.h"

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

// The records of one lump the directory announces: the lump's length read
// as an unsigned number, divided by the record size (a remainder is
// ignored); the light maps' count is the signed length's, so that a
// negative length gives none.
struct LumpCounts {
    int32_t vertices = 0;
    int32_t faces = 0;
    int32_t textures = 0;
    int32_t lightmaps = 0;
    int32_t planes = 0;
    int32_t nodes = 0;
    int32_t leafs = 0;
    int32_t leafFaces = 0;
    int32_t brushes = 0;
    int32_t brushSides = 0;
    int32_t leafBrushes = 0;
    int32_t effects = 0;
    int32_t meshVerts = 0;
};

// The size of an array as the records' indices count it: every array of a
// level holds fewer than 2^31 records.
template <typename T>
int32_t Count(const std::vector<T>& records) {
    return static_cast<int32_t>(records.size());
}

struct Level {
    // Every lump of a map file the level holds, in the order of the World's
    // load (world/world_load.cpp), for what needs the records without
    // drawing them. False after logging the step's failure (the header's
    // as "[Level::Load] ..."), the level then empty.
    bool Load(const uint8_t* bytes, size_t size);
    // The counts of the header's directory and the file's size, set before
    // any lump is read, so that readers can refuse counts the file cannot
    // hold.
    void SetDirectory(const bsp::Header& header, int64_t size);

    // ---- lump steps; each throws ErrMsg prefixed with its name (the
    // World's step that runs it: the names are those of the log)
    void LoadEntities(std::istream& file, int32_t offset, int32_t length);  // entities.cpp
    // One entity of the lump: keeps what the level needs of it (entities.cpp).
    void ProcessEntity(const EntityRecord& entity);
    // The texture lump's records; throws ErrMsg without a prefix (the
    // texture lump's step adds it). textures.cpp
    void LoadTextureRecords(std::istream& file, int32_t offset);
    void LoadVerts(std::istream& file, int32_t offset);        // geometry.cpp
    void LoadMeshVertIdx(std::istream& file, int32_t offset);  // geometry.cpp
    void LoadFaceRecords(std::istream& file, int32_t offset);  // geometry.cpp
    // The face records' memory handed back, once faces are made of them
    // (counts.faces still counts them).
    void ReleaseFaceRecords() { std::vector<bsp::FaceRecord>().swap(faceRecords); }
    void LoadPlanes(std::istream& file, int32_t offset);  // tree_load.cpp
    void LoadNodes(std::istream& file, int32_t offset);
    void LoadLeafs(std::istream& file, int32_t offset);
    void LoadLeafFaces(std::istream& file, int32_t offset);
    void LoadBrushes(std::istream& file, int32_t offset);
    void LoadBrushSides(std::istream& file, int32_t offset);
    void LoadLeafBrushes(std::istream& file, int32_t offset);
    void LoadHShaders(std::istream& file, int32_t offset);
    // Checks that the tree and brush records only refer to records that
    // exist, and that the leafs' face lists stay within the file's budget
    // (tree_load.cpp). Run after the leaf brushes are read. Throws ErrMsg
    // prefixed "[World::CheckReferences] ".
    void CheckReferences() const;
    // The brush models the entities place (models.cpp): each placement whose
    // model record exists and names faces and brushes inside their arrays
    // becomes a BrushModel; the others are logged and left out. Run after
    // CheckReferences.
    void LoadModels(std::istream& file, const bsp::LumpEntry& lump);
    void LoadVisData(std::istream& file, int32_t offset);  // visibility.cpp

    // ---- queries
    bool IsClusterVisible(int32_t from, int32_t to) const;  // visibility.cpp
    // Index of the leaf holding the point; -1 when the tree cannot tell (no
    // nodes, a reference outside the arrays, or a path through more nodes
    // than there are). tree_load.cpp
    int FindLeaf(const Vec3& position) const;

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

    LumpCounts counts;
    // Size in bytes of the map file being read.
    int64_t fileSize = 0;

    // What the entities gave.
    std::vector<SpawnPoint> spawnPoints;
    WorldSpawn worldspawn;
    std::vector<ModelPlacement> modelPlacements;  // resolved by LoadModels
    std::vector<BrushModel> brushModels;
    PointEntities entities;

    // The lumps' records, vertices, planes and leaf bounds in the World's
    // axes (y up), the others as the file gives them.
    std::vector<TexInfo> textures;
    std::vector<Vertex> vertices;
    std::vector<int32_t> meshVertIdx;
    std::vector<bsp::FaceRecord> faceRecords;
    std::vector<Plane> planes;
    std::vector<Node> nodes;
    std::vector<Leaf> leafs;
    std::vector<int32_t> leafFaces;
    std::vector<Brush> brushes;
    std::vector<BrushSide> brushSides;
    std::vector<int32_t> leafBrushes;
    std::vector<HShader> hshaders;

    // Faces and brushes of the placed brush models: the world's walk and
    // trace leave them to the models, which move them.
    BitFlagMgr modelFaces;
    BitFlagMgr modelBrushes;

    // Visibility: one row of visBytesPerCluster bytes per cluster.
    int32_t visClusterCount = 0;
    int32_t visBytesPerCluster = 0;
    std::vector<uint8_t> visRows;
};
