// StaticGeometry: the World's drawable geometry in two OpenGL buffer objects,
// made once when a map has loaded, so that a frame sends the driver no
// vertex: every record of the vertex lump and every tessellated patch vertex
// (the 44-byte map vertex, as held in memory) in one vertex buffer, and the
// triangles of every polygon (its index run, or its fan), mesh and patch as
// indices into that buffer in one index buffer, each face's triangles one
// range of it.
//
// Between Begin and End (one frame of the renderer that uses them) a face
// whose vertices are still those its range was made from draws from the
// buffers (Face::InBuffers); any other drawing (billboards, a face pointed
// at a per-frame copy of its vertices, every frame of the renderer without
// them) takes the vertices from memory as before. No buffer stays bound
// between two calls here, so that code setting array pointers into memory
// never needs to know about them.
//
// Without the buffer-object entry points, or when the geometry does not fit
// them, nothing is made and every face is drawn from memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include <GL/gl.h>

class Renderer;

class StaticGeometry {
public:
    StaticGeometry() = default;
    // Deletes the buffers; the context they were made in must be current.
    ~StaticGeometry();
    StaticGeometry(const StaticGeometry&) = delete;
    StaticGeometry& operator=(const StaticGeometry&) = delete;

    // Makes the buffers for the World's faces and gives each face that
    // draws triangles its range. False, with nothing made and no face
    // changed, without buffer objects; false after a log entry when the
    // geometry cannot be held.
    bool Build(Renderer& world);
    void Release();
    bool IsBuilt() const { return vertexBuffer_ != 0; }

    // The frame's drawing from the buffers (no-ops when nothing was built).
    void Begin() {
        inUse_ = IsBuilt();
        drawCalls_ = passes_ = 0;
    }
    void End() { inUse_ = false; }
    bool InUse() const { return inUse_; }

    // Binds the vertex buffer (on) for a gl*Pointer call, which then takes
    // the offset of a field of the map vertex (FieldOffset), and unbinds it
    // again (off) right after.
    void BindVertices(bool on) const;
    static const void* FieldOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }
    // The triangles of one index range, or of several in one call where the
    // driver can.
    void DrawRange(int32_t first, int32_t count) const;
    void DrawRanges(const GLsizei* counts, const void* const* offsets, int32_t ranges) const;

    // Between Begin and End, the draw calls of faces that have a range here
    // but draw from memory, and the passes of every drawing (a face, a
    // group, a fog volume's faces): each pass should take one draw call.
    void CountDraw() const {
        if (inUse_) ++drawCalls_;
    }
    void CountPasses(int32_t n) const {
        if (inUse_) passes_ += n;
    }

    // What the buffers hold, the draw calls of the frame since Begin (from
    // the buffers or counted), and its passes, for tests and benchmarks.
    int64_t VertexCount() const { return vertexCount_; }
    int64_t IndexCount() const { return indexCount_; }
    int32_t DrawCalls() const { return drawCalls_; }
    int32_t Passes() const { return passes_; }

    // Byte offset of an index in the index buffer, as glDrawElements takes it.
    static const void* IndexOffset(int32_t first) {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t));
    }

private:
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    int64_t vertexCount_ = 0;
    int64_t indexCount_ = 0;
    bool inUse_ = false;
    mutable int32_t drawCalls_ = 0;
    mutable int32_t passes_ = 0;
};
