// The per-frame vertex copies of the face being drawn (face_scratch.h).
#include "world/face_scratch.h"

#include "world/face.h"

FaceScratch& FaceScratch::Get() {
    static FaceScratch scratch;
    return scratch;
}

void FaceScratch::Reserve(size_t count) {
    if (count <= deformed_.size()) return;
    deformed_.resize(count);
    pass_.resize(count);
}

size_t VertexSpan(const Face& face) {
    if (!face.vertices || face.count <= 0) return 0;
    if (face.GetType() != Face::kMesh) return static_cast<size_t>(face.count);
    const Mesh& mesh = static_cast<const Mesh&>(face);
    if (!mesh.indices) return 0;
    int32_t highest = -1;
    for (int32_t k = 0; k < mesh.count; ++k) {
        // An index below the first vertex reaches outside any copy of the
        // span: such a mesh is never copied.
        if (mesh.indices[k] < 0) return 0;
        if (mesh.indices[k] > highest) highest = mesh.indices[k];
    }
    return static_cast<size_t>(highest + 1);
}

VertexSwap::VertexSwap(Face& face, Vertex* vertices) : face_(face), saved_(face.vertices) { face.vertices = vertices; }

VertexSwap::~VertexSwap() { face_.vertices = saved_; }
