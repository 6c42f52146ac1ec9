// FaceScratch: the vertex copies a frame computes on the CPU for one face at
// a time: the face's vertices moved by its shader's deformations, and a
// pass's copy with computed texture coordinates or colours. The buffers are
// sized when a map loads (Reserve) and only written during frames, so that
// no frame allocates.
//
// One face is drawn at a time, on the thread that owns the OpenGL context:
// the buffers are shared by every World of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/renderer.h"

class Face;

class FaceScratch {
public:
    static FaceScratch& Get();

    // Room for faces of up to count vertices (see VertexSpan); never shrinks.
    void Reserve(size_t count);
    size_t Capacity() const { return deformed_.size(); }

    // Null when count does not fit (a face the load did not measure).
    Vertex* Deformed(size_t count) { return count <= deformed_.size() ? deformed_.data() : nullptr; }
    Vertex* Pass(size_t count) { return count <= pass_.size() ? pass_.data() : nullptr; }

private:
    std::vector<Vertex> deformed_;
    std::vector<Vertex> pass_;
};

// The number of vertices a face's drawing reads, counted from its first:
// its count, or for a mesh one more than its highest index; 0 for a mesh
// with an index below its first vertex (it is never copied).
size_t VertexSpan(const Face& face);

// Points a face at other vertices (a copy of its own) for as long as it
// lives, and back at its own afterwards.
class VertexSwap {
public:
    VertexSwap(Face& face, Vertex* vertices);
    ~VertexSwap();
    VertexSwap(const VertexSwap&) = delete;
    VertexSwap& operator=(const VertexSwap&) = delete;

private:
    Face& face_;
    Vertex* saved_;
};
