// The geometry lumps: vertices (converted to the y-up frame), mesh vertex
// indices, and the face records, each of which becomes one face object that
// points into the World's arrays.
//
// Every range a face record names (its vertices, a patch's control points, a
// mesh's indices and the vertices those indices reach) is checked here, so
// that drawing can trust the face objects and never read outside an array.
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/err_msg.h"
#include "image/tex2d.h"
#include "world/material.h"
#include "world/face.h"
#include "world/read_lump.h"
#include "world/world.h"

void World::LoadVerts(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, vertexCount, vertices, "World::LoadVerts");
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vertex& v = vertices[i];
        const float y = v.position[1];
        v.position[1] = v.position[2];
        v.position[2] = -y;
        v.texCoord[1] = -v.texCoord[1];
    }
}

void World::LoadMeshVertIdx(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, meshVertIdxCount, meshVertIdx, "World::LoadMeshVertIdx");
}

namespace {

// first .. first + count - 1 inside an array of size elements.
bool RangeInside(int32_t first, int32_t count, int32_t size) {
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= size;
}

template <typename T>
std::unique_ptr<T[]> AllocateFaces(int32_t n, const char* failure) {
    if (n <= 0) return nullptr;
    try {
        return std::unique_ptr<T[]>(new T[static_cast<size_t>(n)]);
    } catch (const std::bad_alloc&) {
        throw ErrMsg(failure);
    }
}

}  // namespace

void World::LoadFaces(std::istream& file, int32_t offset) {
    std::unique_ptr<bsp::FaceRecord[]> records;
    ReadLumpArray(file, fileSize, offset, faceCount, records, "World::LoadFaces");

    try {
        meshCount = polygonCount = patchCount = billboardCount = 0;
        for (int32_t i = 0; i < faceCount; ++i) {
            switch (records[i].type) {
                case Face::kPolygon: ++polygonCount; break;
                case Face::kPatch: ++patchCount; break;
                case Face::kMesh: ++meshCount; break;
                case Face::kBillboard: ++billboardCount; break;
                default: throw ErrMsg("Invalid face type");
            }
        }

        try {
            faces.reset(new Face*[static_cast<size_t>(faceCount)]());
        } catch (const std::bad_alloc&) {
            throw ErrMsg("cannot allocate Face buffer");
        }
        meshes = AllocateFaces<Mesh>(meshCount, "cannot allocate Mesh buffer");
        polygons = AllocateFaces<Polygon>(polygonCount, "cannot allocate Polygon buffer");
        patches = AllocateFaces<Patch>(patchCount, "cannot allocate Patch buffer");
        billboards = AllocateFaces<Billboard>(billboardCount, "cannot allocate Billboard buffer");

        // Faces may share their geometry only up to a small factor: every
        // vertex and index a face names is checked here and drawn into its
        // display list, so shared ranges would cost the square of the file.
        int64_t usedVertices = 0;
        int64_t usedIndices = 0;

        Mesh* nextMesh = meshes.get();
        Polygon* nextPolygon = polygons.get();
        Patch* nextPatch = patches.get();
        Billboard* nextBillboard = billboards.get();

        for (int32_t i = 0; i < faceCount; ++i) {
            const bsp::FaceRecord& r = records[i];
            Face* face = nullptr;
            switch (r.type) {
                case Face::kPolygon: face = nextPolygon++; break;
                case Face::kPatch: face = nextPatch++; break;
                case Face::kMesh: face = nextMesh++; break;
                case Face::kBillboard: face = nextBillboard++; break;
                default: throw ErrMsg("Invalid face type");
            }
            faces[i] = face;

            if (r.texture >= materialCount) throw ErrMsg("Invalid material ID");
            face->material = r.texture < 0 ? nullptr : &materials[r.texture];
            if (r.lightmap >= lightmapCount) throw ErrMsg("Invalid lightmap ID");
            face->lightmap = r.lightmap < 0 ? nullptr : &lightmaps[r.lightmap];

            face->lightmapOrigin = Vec3(r.lightmapOrigin[0], r.lightmapOrigin[1], r.lightmapOrigin[2]);
            face->lightmapS = Vec3(r.lightmapVecs[0][0], r.lightmapVecs[0][1], r.lightmapVecs[0][2]);
            face->lightmapT = Vec3(r.lightmapVecs[1][0], r.lightmapVecs[1][1], r.lightmapVecs[1][2]);
            face->lightmapStart[0] = r.lightmapStart[0];
            face->lightmapStart[1] = r.lightmapStart[1];
            if (r.lightmapSize[0] < 0 || r.lightmapSize[1] < 0) throw ErrMsg("Invalid lightmap sizes");
            face->lightmapSize[0] = r.lightmapSize[0];
            face->lightmapSize[1] = r.lightmapSize[1];

            if (!RangeInside(r.vertex, r.vertexCount, vertexCount)) throw ErrMsg("Invalid vertex range");
            usedVertices += r.vertexCount;
            if (usedVertices > kMaxReuse * vertexCount) throw ErrMsg("faces use more vertices than the map holds");
            face->vertices = &vertices[r.vertex];
            face->count = r.vertexCount;
            face->normal = Vec3(r.normal[0], r.normal[1], r.normal[2]);

            if (face->GetType() == Face::kPatch) {
                Patch* patch = static_cast<Patch*>(face);
                patch->controlPoints = face->vertices;
                patch->controlPointCount = face->count;
                patch->vertices = nullptr;
                patch->count = 0;
                if (r.patchSize[0] < 0 || r.patchSize[1] < 0) throw ErrMsg("Invalid patch sizes");
                patch->size[0] = r.patchSize[0];
                patch->size[1] = r.patchSize[1];
                if (static_cast<int64_t>(patch->size[0]) * patch->size[1] > patch->controlPointCount)
                    throw ErrMsg("Invalid patch control points");
            } else if (face->GetType() == Face::kMesh) {
                Mesh* mesh = static_cast<Mesh*>(face);
                if (!RangeInside(r.meshVert, r.meshVertCount, meshVertIdxCount)) throw ErrMsg("Invalid mesh index range");
                usedIndices += r.meshVertCount;
                if (usedIndices > kMaxReuse * meshVertIdxCount)
                    throw ErrMsg("meshes use more indices than the map holds");
                mesh->count = r.meshVertCount;
                mesh->indices = r.meshVertCount > 0 ? &meshVertIdx[r.meshVert] : nullptr;
                // Each index counts from the face's first vertex and must land
                // inside the vertex array.
                for (int32_t k = 0; k < mesh->count; ++k) {
                    const int64_t v = static_cast<int64_t>(r.vertex) + mesh->indices[k];
                    if (v < 0 || v >= vertexCount) throw ErrMsg("Invalid mesh vertex index");
                }
            }
        }

        records.reset();
        ComputePatchs();
        ComputeFacesList();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadFaces] " + e.Message());
    }
}
