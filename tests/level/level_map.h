// A small, consistent map written record by record, for the load tests to
// break one piece at a time.
//
// The map (file frame, z up): one texture, one light map, a quad polygon
// (vertices 0-3) and a one-triangle mesh (vertices 4-6, mesh indices 0-2);
// one floor plane; one node whose front is leaf 0 (both faces, the brush) and
// whose back is the empty leaf 1; one brush with one side; no effects, no
// visibility data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"
#include "mapc/bsp_writer.h"

namespace maptest {

inline bsp::Vertex Vert(float x, float y, float z, float s = 0, float t = 0) {
    bsp::Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.texCoord[0] = s;
    v.texCoord[1] = t;
    v.normal[2] = 1;
    for (uint8_t& c : v.color) c = 255;
    return v;
}

inline bsp::FaceRecord FaceRec(int32_t type, int32_t vertex, int32_t count, int32_t texture = 0, int32_t lightmap = 0) {
    bsp::FaceRecord f{};
    f.type = type;
    f.texture = texture;
    f.lightmap = lightmap;
    f.vertex = vertex;
    f.vertexCount = count;
    f.lightmapSize[0] = f.lightmapSize[1] = 8;
    f.normal[2] = 1;
    return f;
}

inline bsp::Node NodeRec(int32_t plane, int32_t front, int32_t back) {
    bsp::Node n{};
    n.plane = plane;
    n.children[0] = front;
    n.children[1] = back;
    return n;
}

inline bsp::Leaf LeafRec(int32_t cluster, int32_t firstFace, int32_t faceCount, int32_t firstBrush,
                         int32_t brushCount) {
    bsp::Leaf l{};
    l.cluster = cluster;
    l.mins[0] = l.mins[1] = l.mins[2] = -64;
    l.maxs[0] = l.maxs[1] = l.maxs[2] = 64;
    l.leafFace = firstFace;
    l.leafFaceCount = faceCount;
    l.leafBrush = firstBrush;
    l.leafBrushCount = brushCount;
    return l;
}

inline constexpr int kPolygonFace = 0;
inline constexpr int kMeshFace = 1;

inline mapc::BspFile SmallMap() {
    mapc::BspFile f;
    f.SetEntities(
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"small map\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n\"angle\" \"0\"\n}\n");
    f.AddTexture("test/plain", 0, 1);
    f.AddLightmapFilled(40, 40, 40);
    f.AddVertex(Vert(0, 0, 0));
    f.AddVertex(Vert(64, 0, 0));
    f.AddVertex(Vert(64, 64, 0));
    f.AddVertex(Vert(0, 64, 0));
    f.AddVertex(Vert(0, 0, 8));
    f.AddVertex(Vert(8, 0, 8));
    f.AddVertex(Vert(8, 8, 8));
    f.AddMeshVert(0);
    f.AddMeshVert(1);
    f.AddMeshVert(2);
    f.AddFace(FaceRec(1, 0, 4));
    bsp::FaceRecord mesh = FaceRec(3, 4, 3);
    mesh.meshVert = 0;
    mesh.meshVertCount = 3;
    f.AddFace(mesh);
    f.AddPlane(0, 0, 1, 0);
    f.AddNode(NodeRec(0, -1, -2));
    f.AddLeaf(LeafRec(0, 0, 2, 0, 1));
    f.AddLeaf(LeafRec(-1, 0, 0, 0, 0));
    f.AddLeafFace(kPolygonFace);
    f.AddLeafFace(kMeshFace);
    f.AddLeafBrush(0);
    f.AddBrush(0, 1, 0);
    f.AddBrushSide(0, 0);
    return f;
}

// Appends w x h control points on a flat grid (spacing 16, z = height) and a
// patch face over them; returns the face's index. count overrides the
// face's vertex count (the control points it claims).
inline int32_t AddPatch(mapc::BspFile& f, int32_t w, int32_t h, float height = 0, int32_t count = -1) {
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f.AddVertex(Vert(16.0f * x, 16.0f * y, height, x / 2.0f, y / 2.0f));
    bsp::FaceRecord face = FaceRec(2, first, count >= 0 ? count : w * h);
    face.patchSize[0] = w;
    face.patchSize[1] = h;
    return f.AddFace(face);
}

// The file's records read into a level alone (Level::Load).
inline bool LoadLevel(const mapc::BspFile& file, Level& level) {
    const std::vector<uint8_t> bytes = file.Serialize();
    return level.Load(bytes.data(), bytes.size());
}

}  // namespace maptest
