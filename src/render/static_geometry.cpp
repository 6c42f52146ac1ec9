// The static buffers of the World's geometry (static_geometry.h): made once
// the faces and their patch vertices exist, released with the map.
//
// Indices count from the start of the vertex buffer, so that every face
// points its arrays at the same place and faces of one kind can be drawn
// together by their ranges alone. A fan becomes the triangles (0, k, k + 1)
// it stands for, in its order; index runs and meshes keep their triangles
// and their order; a run whose length is no multiple of three loses its
// incomplete last triangle, which OpenGL would not draw either.
#include "render/static_geometry.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/renderer.h"

namespace {

// Index of a face's first vertex in the vertex buffer (the vertex lump, then
// the patch vertices), or -1 when its vertices lie in neither array (a
// billboard's own square).
int64_t FirstVertexOf(const Renderer& w, const Face& face) {
    const std::less<const Vertex*> below;
    const Vertex* v = face.vertices;
    if (!v) return -1;
    const Vertex* lump = w.level().vertices.data();
    if (lump && !below(v, lump) && below(v, lump + Count(w.level().vertices))) return v - lump;
    const Vertex* patch = w.patchVertices.get();
    if (patch && !below(v, patch) && below(v, patch + w.patchVertexCount))
        return Count(w.level().vertices) + (v - patch);
    return -1;
}

// Hands the face's triangles, as indices from its first vertex, to out one
// by one, three a triangle, and returns how many there were.
template <typename Out>
int64_t TriangleIndices(const Face& face, Out&& out) {
    int64_t n = 0;
    auto put = [&](int32_t index) {
        out(index);
        ++n;
    };
    switch (face.GetType()) {
        case Face::kPolygon: {
            const Polygon& p = static_cast<const Polygon&>(face);
            if (p.indices) {
                for (int32_t k = 0; k < p.indexCount / 3 * 3; ++k) put(p.indices[k]);
            } else {
                for (int32_t k = 1; k + 1 < p.count; ++k) {
                    put(0);
                    put(k);
                    put(k + 1);
                }
            }
            break;
        }
        case Face::kMesh: {
            const Mesh& m = static_cast<const Mesh&>(face);
            if (m.indices)
                for (int32_t k = 0; k < m.count / 3 * 3; ++k) put(m.indices[k]);
            break;
        }
        case Face::kPatch:
            for (int32_t k = 0; k < face.count / 3 * 3; ++k) put(k);
            break;
        default: break;  // billboards turn their own square every frame
    }
    return n;
}

void Unavailable(const char* why) {
    LogEntry(std::string("[StaticGeometry::Build] ") + why + "; faces are drawn from memory");
}

}  // namespace

StaticGeometry::~StaticGeometry() { Release(); }

void StaticGeometry::Release() {
    inUse_ = false;
    if (glx::DeleteBuffers) {
        if (vertexBuffer_) glx::DeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_) glx::DeleteBuffers(1, &indexBuffer_);
    }
    vertexBuffer_ = indexBuffer_ = 0;
    vertexCount_ = indexCount_ = 0;
}

bool StaticGeometry::Build(Renderer& world) {
    Release();
    if (!GlExtensions::HasBufferObjects()) return false;
    const int64_t vertexTotal = static_cast<int64_t>(Count(world.level().vertices)) + world.patchVertexCount;

    // First the size of every face's range, then the indices themselves.
    struct Range {
        int64_t first = 0, count = 0;
    };
    std::vector<Range> ranges;
    std::vector<uint32_t> indices;
    try {
        ranges.resize(static_cast<size_t>(world.faceCount > 0 ? world.faceCount : 0));
        int64_t total = 0;
        for (int32_t i = 0; i < world.faceCount; ++i) {
            const Face* face = world.faces[i];
            if (!face || FirstVertexOf(world, *face) < 0) continue;
            ranges[static_cast<size_t>(i)] = {total, TriangleIndices(*face, [](int32_t) {})};
            total += ranges[static_cast<size_t>(i)].count;
            if (total > INT32_MAX) {
                Unavailable("the faces draw more indices than a buffer holds");
                return false;
            }
        }
        if (total == 0 || vertexTotal == 0) return false;
        indices.reserve(static_cast<size_t>(total));
        for (int32_t i = 0; i < world.faceCount; ++i) {
            if (ranges[static_cast<size_t>(i)].count == 0) continue;
            const Face& face = *world.faces[i];
            const int64_t base = FirstVertexOf(world, face);
            bool inside = true;
            TriangleIndices(face, [&](int32_t index) {
                const int64_t at = base + index;
                inside = inside && at >= 0 && at < vertexTotal;
                indices.push_back(static_cast<uint32_t>(inside ? at : 0));
            });
            // The loader keeps every index inside the arrays; a face that
            // reaches outside anyway draws nothing from the buffers.
            if (!inside) ranges[static_cast<size_t>(i)].count = 0;
        }
    } catch (const std::bad_alloc&) {
        Unavailable("no memory for the index buffer");
        return false;
    }

    // Errors left by earlier calls are not this upload's.
    for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {}
    const GLsizeiptr lumpBytes =
        static_cast<GLsizeiptr>(Count(world.level().vertices)) * static_cast<GLsizeiptr>(sizeof(Vertex));
    const GLsizeiptr patchBytes =
        static_cast<GLsizeiptr>(world.patchVertexCount) * static_cast<GLsizeiptr>(sizeof(Vertex));
    glx::GenBuffers(1, &vertexBuffer_);
    glx::GenBuffers(1, &indexBuffer_);
    glx::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glx::BufferData(GL_ARRAY_BUFFER, lumpBytes + patchBytes, nullptr, GL_STATIC_DRAW);
    if (lumpBytes > 0) glx::BufferSubData(GL_ARRAY_BUFFER, 0, lumpBytes, world.level().vertices.data());
    if (patchBytes > 0) glx::BufferSubData(GL_ARRAY_BUFFER, lumpBytes, patchBytes, world.patchVertices.get());
    glx::BindBuffer(GL_ARRAY_BUFFER, 0);
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glx::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                    GL_STATIC_DRAW);
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR || vertexBuffer_ == 0 || indexBuffer_ == 0) {
        Release();
        Unavailable("the driver cannot hold the buffers");
        return false;
    }
    vertexCount_ = vertexTotal;
    indexCount_ = static_cast<int64_t>(indices.size());

    for (int32_t i = 0; i < world.faceCount; ++i) {
        const Range& r = ranges[static_cast<size_t>(i)];
        if (r.count == 0) continue;
        Face& face = *world.faces[i];
        face.buffers = this;
        face.bufferedVertices = face.vertices;
        face.bufferFirst = static_cast<int32_t>(r.first);
        face.bufferCount = static_cast<int32_t>(r.count);
    }
    return true;
}

void StaticGeometry::BindVertices(bool on) const { glx::BindBuffer(GL_ARRAY_BUFFER, on ? vertexBuffer_ : 0); }

void StaticGeometry::DrawRange(int32_t first, int32_t count) const {
    if (count <= 0) return;
    ++drawCalls_;
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, IndexOffset(first));
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void StaticGeometry::DrawRanges(const GLsizei* counts, const void* const* offsets, int32_t ranges) const {
    if (ranges <= 0) return;
    ++drawCalls_;
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    if (glx::MultiDrawElements) {
        glx::MultiDrawElements(GL_TRIANGLES, counts, GL_UNSIGNED_INT, offsets, ranges);
    } else {
        for (int32_t k = 0; k < ranges; ++k) glDrawElements(GL_TRIANGLES, counts[k], GL_UNSIGNED_INT, offsets[k]);
    }
    glx::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::PrepareStaticGeometry() {
    faceBatches.reset();
    staticGeometry.reset();
    try {
        staticGeometry = std::make_unique<StaticGeometry>();
        if (!staticGeometry->Build(*this)) {
            staticGeometry.reset();
            return;
        }
        faceBatches = std::make_unique<FaceBatches>();
        faceBatches->Build(*this, *staticGeometry);
    } catch (const std::bad_alloc&) {
        // The faces keep their ranges, which are only used with the batches.
        faceBatches.reset();
        Unavailable("no memory for the lists of a frame");
    }
}
