// The two submitters of a frame's faces (face_submitter.h).
#include "render/face_submitter.h"

#include "render/face_batches.h"
#include "render/frame_view.h"
#include "render/renderer.h"
#include "render/static_geometry.h"

// BeginFrame and AfterWalk use both objects unchecked, so they rely on this having returned true.
bool BufferSubmitter::Ready(const Renderer& r) {
    return r.useStaticBuffers && r.staticGeometry && r.staticGeometry->IsBuilt() && r.faceBatches;
}

void BufferSubmitter::BeginFrame(Renderer& r) {
    renderer_ = &r;
    r.staticGeometry->Begin();
}

bool BufferSubmitter::Collect(int32_t face) {
    // Before BeginFrame and after EndFrame renderer_ is null, so the face is refused and left to
    // be drawn at once.
    if (!renderer_ || !renderer_->staticGeometry || !renderer_->staticGeometry->InUse()) return false;
    renderer_->faceBatches->Collect(face);
    return true;
}

void BufferSubmitter::AfterWalk(Renderer& r, uint32_t clock, const Vec3& eye) { r.faceBatches->Draw(r, clock, eye); }

void BufferSubmitter::EndFrame(Renderer& r) {
    r.staticGeometry->End();
    renderer_ = nullptr;
}

// Works from the renderer passed in, since EndFrame clears renderer_.
void BufferSubmitter::Count(const Renderer& r, FrameStats& stats) const {
    stats.drawCalls = r.staticGeometry->DrawCalls();
    stats.passes = r.staticGeometry->Passes();
}

// Collect keeps no face here, so nothing is left to draw after the walk.
void ListSubmitter::BeginFrame(Renderer& r) { r.PrepareFacesLists(); }
