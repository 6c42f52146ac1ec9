// The face records of the level (level/geometry.cpp), each of which becomes
// one face object that points into the level's arrays.
//
// Every range a face record names (its vertices, a patch's control points, an
// index run and the vertices its indices reach) is checked here, so that
// drawing can trust the face objects and never read outside an array. Faces
// may share vertex ranges and index runs, as other compilers' maps do; what
// they draw together is held to a budget proportional to the file.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "core/index_range.h"
#include "image/tex2d.h"
#include "materials/material.h"
#include "render/face.h"
#include "level/read_lump.h"
#include "render/renderer.h"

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

namespace {

template <typename T>
std::unique_ptr<T[]> AllocateFaces(int32_t n, const char* failure) {
    if (n <= 0) return nullptr;
    try {
        return std::unique_ptr<T[]>(new T[static_cast<size_t>(n)]);
    } catch (const std::bad_alloc&) {
        throw ErrMsg(failure);
    }
}

// First pass: the faces of each type.
void CountFaceTypes(Renderer& w, const bsp::FaceRecord* records) {
    w.meshCount = w.polygonCount = w.patchCount = w.billboardCount = 0;
    for (int32_t i = 0; i < w.faceCount; ++i) {
        switch (records[i].type) {
            case Face::kPolygon: ++w.polygonCount; break;
            case Face::kPatch: ++w.patchCount; break;
            case Face::kMesh: ++w.meshCount; break;
            case Face::kBillboard: ++w.billboardCount; break;
            default: throw ErrMsg("Invalid face type");
        }
    }
}

// The face table and one array per type that occurs.
void AllocateFaceArrays(Renderer& w) {
    try {
        w.faces.reset(new Face*[static_cast<size_t>(w.faceCount)]());
    } catch (const std::bad_alloc&) {
        throw ErrMsg("cannot allocate Face buffer");
    }
    w.meshes = AllocateFaces<Mesh>(w.meshCount, "cannot allocate Mesh buffer");
    w.polygons = AllocateFaces<Polygon>(w.polygonCount, "cannot allocate Polygon buffer");
    w.patches = AllocateFaces<Patch>(w.patchCount, "cannot allocate Patch buffer");
    w.billboards = AllocateFaces<Billboard>(w.billboardCount, "cannot allocate Billboard buffer");
}

// The next free object of each type, so that the faces of one type keep
// their lump order inside their array.
struct FaceCursors {
    Mesh* mesh;
    Polygon* polygon;
    Patch* patch;
    Billboard* billboard;

    explicit FaceCursors(Renderer& w)
        : mesh(w.meshes.get()), polygon(w.polygons.get()), patch(w.patches.get()), billboard(w.billboards.get()) {}

    Face* Take(int32_t type) {
        switch (type) {
            case Face::kPolygon: return polygon++;
            case Face::kPatch: return patch++;
            case Face::kMesh: return mesh++;
            case Face::kBillboard: return billboard++;
            default: throw ErrMsg("Invalid face type");
        }
    }
};

// What the faces may draw together: every vertex of a fan and every entry
// of an index run is checked here and compiled into a display list, so the
// total is held to the file's size. Shared runs and shared vertex ranges
// are fine as long as it holds.
class DrawBudget {
public:
    explicit DrawBudget(int64_t fileSize) : left_(fileSize / Renderer::kFileBytesPerDrawnElement) {}
    void Spend(int32_t elements) {
        left_ -= elements;
        if (left_ < 0) throw ErrMsg("faces draw more vertices and indices than the file allows");
    }

private:
    int64_t left_;
};

// The faces whose records held a number no drawing code can use, for one
// warning of the lump rather than one per face.
struct OddNumbers {
    int32_t faces = 0;
    int32_t first = -1;
    void Note(int32_t face) {
        if (faces++ == 0) first = face;
    }
    void Report() const {
        if (faces == 0) return;
        LogEntry("[World::LoadFaces] " + std::to_string(faces) +
                 " faces hold a number that is not finite (the first: face " + std::to_string(first) + "), taken as 0");
    }
};

// The three numbers, or zeros (and a note) when one of them is not finite.
Vec3 FiniteOrZero(const float* v, OddNumbers& odd, int32_t face, bool& noted) {
    if (Finite(v, 3, std::numeric_limits<float>::max())) return Vec3(v[0], v[1], v[2]);
    if (!noted) odd.Note(face);
    noted = true;
    return Vec3(0, 0, 0);
}

// Material, light map and the light-map values of the record. The light-map
// vectors, the origin and the normal of other faces only shade.
void SetFaceSurface(Renderer& w, Face& face, const bsp::FaceRecord& r, int32_t index, OddNumbers& odd) {
    if (r.texture >= w.materials().materialCount) throw ErrMsg("Invalid material ID");
    face.material = r.texture < 0 ? nullptr : &w.materials().materials[r.texture];
    if (r.lightmap >= w.materials().lightmapCount) throw ErrMsg("Invalid lightmap ID");
    face.lightmap = r.lightmap < 0 ? nullptr : &w.materials().lightmaps[r.lightmap];

    // Where a billboard without vertices stands is geometry: refused as a
    // vertex would be.
    if (face.GetType() == Face::kBillboard && r.vertexCount == 0 && !Finite(r.lightmapOrigin, 3, kMaxCoordinate))
        throw ErrMsg("Invalid billboard origin");
    bool noted = false;
    face.lightmapOrigin = FiniteOrZero(r.lightmapOrigin, odd, index, noted);
    face.lightmapS = FiniteOrZero(r.lightmapVecs[0], odd, index, noted);
    face.lightmapT = FiniteOrZero(r.lightmapVecs[1], odd, index, noted);
    face.normal = FiniteOrZero(r.normal, odd, index, noted);
    face.lightmapStart[0] = r.lightmapStart[0];
    face.lightmapStart[1] = r.lightmapStart[1];
    if (r.lightmapSize[0] < 0 || r.lightmapSize[1] < 0) throw ErrMsg("Invalid lightmap sizes");
    face.lightmapSize[0] = r.lightmapSize[0];
    face.lightmapSize[1] = r.lightmapSize[1];
}

// The record's index run, each index counting from the face's first vertex
// and landing inside the vertex array; null for an empty run.
const int32_t* IndexRun(const Renderer& w, const bsp::FaceRecord& r, DrawBudget& budget) {
    if (!RangeInside(r.meshVert, r.meshVertCount, Count(w.level().meshVertIdx)))
        throw ErrMsg("Invalid mesh index range");
    if (r.meshVertCount == 0) return nullptr;
    budget.Spend(r.meshVertCount);
    const int32_t* run = &w.level().meshVertIdx[static_cast<size_t>(r.meshVert)];
    for (int32_t k = 0; k < r.meshVertCount; ++k) {
        const int64_t v = static_cast<int64_t>(r.vertex) + run[k];
        if (v < 0 || v >= Count(w.level().vertices)) throw ErrMsg("Invalid mesh vertex index");
    }
    return run;
}

void SetPatchGrid(Patch& patch, const bsp::FaceRecord& r) {
    // The tessellator fills the vertices and count (Renderer::ComputePatchs).
    patch.controlPoints = patch.vertices;
    patch.controlPointCount = patch.count;
    patch.vertices = nullptr;
    patch.count = 0;
    if (r.patchSize[0] < 0 || r.patchSize[1] < 0) throw ErrMsg("Invalid patch sizes");
    patch.size[0] = r.patchSize[0];
    patch.size[1] = r.patchSize[1];
    if (static_cast<int64_t>(patch.size[0]) * patch.size[1] > patch.controlPointCount)
        throw ErrMsg("Invalid patch control points");
}

// Where a billboard stands: its first vertex when it has one, else the
// record's light-map origin, where maps whose billboards carry no vertex
// keep it. Turned to the y-up frame like a vertex.
Vec3 BillboardOrigin(const Face& face) {
    if (face.vertices && face.count > 0) {
        const float* p = face.vertices[0].position;
        return Vec3(p[0], p[1], p[2]);
    }
    return Vec3(face.lightmapOrigin.x, face.lightmapOrigin.z, -face.lightmapOrigin.y);
}

// Vertices, and what each type makes of them.
void SetFaceGeometry(Renderer& w, Face& face, const bsp::FaceRecord& r, DrawBudget& budget) {
    const bool billboard = face.GetType() == Face::kBillboard;
    // A billboard draws a square of its own; one without vertices may name
    // any first vertex, since it never reads one.
    if (!(billboard && r.vertexCount == 0)) {
        if (!RangeInside(r.vertex, r.vertexCount, Count(w.level().vertices))) throw ErrMsg("Invalid vertex range");
        face.vertices = r.vertexCount > 0 ? &w.MutableLevel().vertices[static_cast<size_t>(r.vertex)] : nullptr;
        face.count = r.vertexCount;
    }

    switch (face.GetType()) {
        case Face::kPolygon: {
            Polygon& polygon = static_cast<Polygon&>(face);
            polygon.indices = IndexRun(w, r, budget);
            polygon.indexCount = polygon.indices ? r.meshVertCount : 0;
            if (!polygon.indices) budget.Spend(r.vertexCount);  // drawn as a fan
            break;
        }
        case Face::kPatch: SetPatchGrid(static_cast<Patch&>(face), r); break;
        case Face::kMesh: {
            Mesh& mesh = static_cast<Mesh&>(face);
            mesh.indices = IndexRun(w, r, budget);
            mesh.count = r.meshVertCount;
            break;
        }
        case Face::kBillboard: static_cast<Billboard&>(face).Place(BillboardOrigin(face)); break;
        default: break;
    }
}

}  // namespace

void Renderer::LoadFaces(std::istream& file, int32_t offset) {
    level_.LoadFaceRecords(file, offset);
    const bsp::FaceRecord* records = level_.faceRecords.data();

    try {
        CountFaceTypes(*this, records);
        AllocateFaceArrays(*this);
        FaceCursors next(*this);
        DrawBudget budget(level_.fileSize);
        OddNumbers odd;
        for (int32_t i = 0; i < faceCount; ++i) {
            const bsp::FaceRecord& r = records[i];
            Face* face = next.Take(r.type);
            faces[i] = face;
            SetFaceSurface(*this, *face, r, i, odd);
            SetFaceGeometry(*this, *face, r, budget);
        }
        odd.Report();
        // Control points first: the tessellated vertices follow them.
        PlaceFacesInAtlases(records);
        UploadLightmapPages();
        // The faces hold what frames need of the records, which go.
        level_.ReleaseFaceRecords();
        ComputePatchs();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadFaces] " + e.Message());
    }
}
