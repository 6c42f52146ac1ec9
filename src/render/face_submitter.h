// FaceSubmitter: how a frame hands the faces its walk meets to OpenGL. Two
// submitters, the same faces drawn and counted by either:
// - BufferSubmitter: the geometry from the static buffers made at load
//   (static_geometry.h), the opaque faces collected during the walk and
//   drawn after it near to far in groups (face_batches.h);
// - ListSubmitter: each face drawn as the walk meets it, plain faces by
//   their display lists (face_lists.cpp), the others by their passes from
//   client arrays; the baseline of the frame benchmarks.
// The renderer picks one per frame (Renderer::DrawsFromBuffers); faces
// outside the walk (a brush model's) are drawn at once by either.
#pragma once

#include <cstdint>

#include "core/math.h"

class Renderer;
struct FrameStats;

class FaceSubmitter {
public:
    virtual ~FaceSubmitter() = default;
    // Before the walk.
    virtual void BeginFrame(Renderer& renderer) = 0;
    // A face of the walk drawn with the opaque ones: true when it is kept
    // for later, false when the renderer is to draw it at once.
    virtual bool Collect(int32_t face) = 0;
    // After the walk: what was kept for later, drawn.
    virtual void AfterWalk(Renderer& renderer, uint32_t clock, const Vec3& eye) = 0;
    // After the frame's last pass over its faces.
    virtual void EndFrame(Renderer& renderer) = 0;
    // The frame's draw calls and passes where the submitter counts them.
    virtual void Count(const Renderer& renderer, FrameStats& stats) const = 0;
};

class BufferSubmitter final : public FaceSubmitter {
public:
    // Whether the renderer's frames can draw from the static buffers.
    static bool Ready(const Renderer& renderer);
    void BeginFrame(Renderer& renderer) override;
    bool Collect(int32_t face) override;
    void AfterWalk(Renderer& renderer, uint32_t clock, const Vec3& eye) override;
    void EndFrame(Renderer& renderer) override;
    void Count(const Renderer& renderer, FrameStats& stats) const override;

private:
    Renderer* renderer_ = nullptr;  // of the frame being drawn
};

class ListSubmitter final : public FaceSubmitter {
public:
    void BeginFrame(Renderer& renderer) override;
    bool Collect(int32_t) override { return false; }
    void AfterWalk(Renderer&, uint32_t, const Vec3&) override {}
    void EndFrame(Renderer&) override {}
    void Count(const Renderer&, FrameStats&) const override {}
};
