// The geometry lumps: vertices (converted to the y-up frame), mesh vertex
// indices, and the face records as the file gives them. The renderer makes its
// face objects of the records (render/geometry_load.cpp), checking every
// range they name.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/err_msg.h"
#include "level/level.h"
#include "level/read_lump.h"

namespace {

// The farthest a vertex may lie from the origin on any axis: far beyond any
// real map, and near enough that drawing code may turn a coordinate into an
// int or square it without leaving the numbers.
constexpr float kMaxCoordinate = 1048576.0f;

bool Finite(const float* values, int count, float most) {
    for (int k = 0; k < count; ++k)
        if (!(std::fabs(values[k]) <= most)) return false;  // NaN fails too
    return true;
}

}  // namespace

void Level::LoadVerts(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.vertices, vertices, "World::LoadVerts");
    // A map with a number no drawing code can use is refused, as one with an
    // index out of range is.
    constexpr float kAny = std::numeric_limits<float>::max();
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (!Finite(v.position, 3, kMaxCoordinate) || !Finite(v.texCoord, 2, kAny) ||
            !Finite(v.lightmapCoord, 2, kAny) || !Finite(v.normal, 3, kAny))
            throw ErrMsg("Invalid vertex : a number is not finite or out of range in vertex " + std::to_string(i));
    }
    for (Vertex& v : vertices) {
        const float y = v.position[1];
        v.position[1] = v.position[2];
        v.position[2] = -y;
        v.texCoord[1] = -v.texCoord[1];
    }
}

void Level::LoadMeshVertIdx(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.meshVerts, meshVertIdx, "World::LoadMeshVertIdx");
}

void Level::LoadFaceRecords(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.faces, faceRecords, "World::LoadFaces");
}
