// Maps written record by record around brushes of any shape: each brush is
// a list of planes in the World's frame (y up), the box lies on their back
// sides. A map holds the brushes in one leaf under a root whose plane lies
// far below everything, one quad face to draw, one light map; brush models
// are appended with their own brushes, faces and placing entity.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "mapc/bsp_writer.h"
#include "level/bsp_format.h"
#include "core/math.h"

namespace brushmap {

// A plane n . p = distance of the World's frame; n need not be unit length
// (it is normalised).
struct Side {
    Vec3 normal;
    float distance;
};
using Brush = std::vector<Side>;

// A World-frame direction or point in the file's frame (z up).
inline Vec3 ToFile(const Vec3& w) { return Vec3(w.x, -w.z, w.y); }

// The six sides of a box given by its World-frame corners.
inline Brush BoxSides(const Vec3& min, const Vec3& max) {
    return {{{1, 0, 0}, max.x},   {{-1, 0, 0}, -min.x}, {{0, 1, 0}, max.y},
            {{0, -1, 0}, -min.y}, {{0, 0, 1}, max.z},   {{0, 0, -1}, -min.z}};
}

// A ramp rising along +x at the given angle (degrees) from x = x0 at floor
// height 0 up to a plateau at the height top that runs on to x = x1,
// between z = -halfWidth and +halfWidth.
inline Brush Ramp(float degrees, float x0, float top, float x1, float halfWidth) {
    const float a = degrees * 3.14159265f / 180.0f;
    const Vec3 n(-std::sin(a), std::cos(a), 0);  // up the slope, facing -x
    return {{n, Dot(n, Vec3(x0, 0, 0))}, {{0, -1, 0}, 0.0f},     {{1, 0, 0}, x1}, {{0, 1, 0}, top},
            {{0, 0, 1}, halfWidth},      {{0, 0, -1}, halfWidth}};
}

inline int32_t AddSide(mapc::BspFile& f, const Side& s, int32_t texture) {
    const Vec3 n = s.normal.Normalized();
    const Vec3 fn = ToFile(n);
    const float length = s.normal.Length();
    const int32_t plane = f.AddPlane(fn.x, fn.y, fn.z, s.distance / length);
    return f.AddBrushSide(plane, texture);
}

// Appends the brush's planes, sides and record; returns its index.
inline int32_t AddBrush(mapc::BspFile& f, const Brush& b, int32_t texture) {
    const int32_t first = f.Count<bsp::BrushSide>(bsp::kBrushSides);
    for (const Side& s : b) AddSide(f, s, texture);
    return f.AddBrush(first, static_cast<int32_t>(b.size()), texture);
}

inline bsp::Vertex FileVertex(const Vec3& filePoint, float s, float t) {
    bsp::Vertex v{};
    v.position[0] = filePoint.x;
    v.position[1] = filePoint.y;
    v.position[2] = filePoint.z;
    v.texCoord[0] = s;
    v.texCoord[1] = -t;
    v.normal[1] = -1;
    for (uint8_t& c : v.color) c = 255;
    return v;
}

// A quad facing +z of the World, towards a camera at the World origin with
// yaw 0 (which looks along -z), at World depth z, x and y from min to max;
// wound as a front face.
inline int32_t AddFacingQuad(mapc::BspFile& f, float z, Vec2 min, Vec2 max, int32_t texture) {
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    const Vec3 corners[4] = {{min.x, min.y, z}, {min.x, max.y, z}, {max.x, max.y, z}, {max.x, min.y, z}};
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) f.AddVertex(FileVertex(ToFile(corners[k]), st[k][0], st[k][1]));
    bsp::FaceRecord face{};
    face.type = 1;
    face.texture = texture;
    face.effect = -1;
    face.vertex = first;
    face.vertexCount = 4;
    face.lightmap = -1;
    face.normal[1] = -1;
    return f.AddFace(face);
}

// A map whose one leaf holds the brushes, all of texture 0 ("test/solid",
// solid); it draws one small quad far away. Model 0, the world, is written;
// brush models may be appended after.
inline mapc::BspFile BrushMap(const std::vector<Brush>& brushes, const std::string& entities = "") {
    mapc::BspFile f;
    f.SetEntities("{\n\"classname\" \"worldspawn\"\n}\n" + entities);
    f.AddTexture("test/solid", 0, 1);
    f.AddLightmapFilled(128, 128, 128);
    AddFacingQuad(f, -5000, {-1, -1}, {1, 1}, 0);
    f.AddMeshVert(0);
    const int32_t root = f.AddPlane(0, 0, 1, -100000);  // everything lies in front
    f.AddNode(bsp::Node{root, {-1, -2}, {0, 0, 0}, {0, 0, 0}});
    bsp::Leaf leaf{};
    for (int a = 0; a < 3; ++a) {
        leaf.mins[a] = -100000;
        leaf.maxs[a] = 100000;
    }
    leaf.leafFace = 0;
    leaf.leafFaceCount = 1;
    leaf.leafBrush = 0;
    leaf.leafBrushCount = static_cast<int32_t>(brushes.size());
    f.AddLeaf(leaf);
    bsp::Leaf empty = leaf;
    empty.leafFaceCount = empty.leafBrushCount = 0;
    f.AddLeaf(empty);
    f.AddLeafFace(0);
    for (size_t i = 0; i < brushes.size(); ++i) {
        f.AddLeafBrush(static_cast<int32_t>(i));
        AddBrush(f, brushes[i], 0);
    }
    if (brushes.empty()) {
        f.AddLeafBrush(0);
        f.AddBrush(0, 0, -1);  // a map needs one brush record
    }
    bsp::Model world{};
    world.faceCount = 1;
    world.brushCount = f.Count<bsp::Brush>(bsp::kBrushes);
    f.Append(bsp::kModels, world);
    return f;
}

// Appends a box brush model (World-frame corners, around its own origin)
// with one quad face on its +z side in the texture given, and an entity of
// the class placing it at the origin (file frame, "x y z"); returns the
// model's number.
inline int32_t AddBoxModel(mapc::BspFile& f, const Vec3& min, const Vec3& max, int32_t texture,
                           const std::string& classname, const std::string& origin) {
    bsp::Model m{};
    const Vec3 a = ToFile(min), b = ToFile(max);
    for (int k = 0; k < 3; ++k) {
        const float lo[3] = {a.x, a.y, a.z}, hi[3] = {b.x, b.y, b.z};
        m.mins[k] = std::fmin(lo[k], hi[k]);
        m.maxs[k] = std::fmax(lo[k], hi[k]);
    }
    m.face = f.Count<bsp::FaceRecord>(bsp::kFaces);
    m.faceCount = 1;
    AddFacingQuad(f, max.z, {min.x, min.y}, {max.x, max.y}, texture);
    m.brush = f.Count<bsp::Brush>(bsp::kBrushes);
    m.brushCount = 1;
    AddBrush(f, BoxSides(min, max), texture);
    const int32_t number = f.Count<bsp::Model>(bsp::kModels);
    f.Append(bsp::kModels, m);
    std::string text = f.Entities();
    text += "{\n\"classname\" \"" + classname + "\"\n\"model\" \"*" + std::to_string(number) + "\"\n";
    if (!origin.empty()) text += "\"origin\" \"" + origin + "\"\n";
    text += "}\n";
    f.SetEntities(text);
    return number;
}

}  // namespace brushmap
