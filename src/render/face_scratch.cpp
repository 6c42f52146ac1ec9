// The per-frame vertex copies of the face being drawn (face_scratch.h).
#include "render/face_scratch.h"

#include <algorithm>

#include "render/face.h"

FaceScratch& FaceScratch::Get() {
    static FaceScratch scratch;
    return scratch;
}

void FaceScratch::Reserve(size_t count) {
    if (count <= deformed_.size()) return;
    deformed_.resize(count);
    pass_.resize(count);
}

namespace {

// One more than the highest index of a run; 0 when an index lies below the
// first vertex (it reaches outside any copy of the span: such a face is
// never copied).
size_t RunSpan(const int32_t* indices, int32_t count) {
    int32_t highest = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (indices[k] < 0) return 0;
        if (indices[k] > highest) highest = indices[k];
    }
    return static_cast<size_t>(highest + 1);
}

}  // namespace

size_t VertexSpan(const Face& face) {
    if (!face.vertices || face.count <= 0) return 0;
    if (face.GetType() == Face::kPolygon) {
        // A polygon drawn by its index run may name vertices past its own.
        const Polygon& polygon = static_cast<const Polygon&>(face);
        if (!polygon.indices) return static_cast<size_t>(face.count);
        const size_t run = RunSpan(polygon.indices, polygon.indexCount);
        return run == 0 ? 0 : std::max(run, static_cast<size_t>(face.count));
    }
    if (face.GetType() != Face::kMesh) return static_cast<size_t>(face.count);
    const Mesh& mesh = static_cast<const Mesh&>(face);
    return mesh.indices ? RunSpan(mesh.indices, mesh.count) : 0;
}

VertexSwap::VertexSwap(Face& face, Vertex* vertices) : face_(face), saved_(face.vertices) { face.vertices = vertices; }

VertexSwap::~VertexSwap() { face_.vertices = saved_; }
