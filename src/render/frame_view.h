// FrameView: what one frame of the map is drawn from (the view, the eye, the
// time), handed to the renderer by the caller; FrameStats: what the frame
// drew, handed back for the overlay and the map tools' frame information.
// Plain values: the renderer reads nothing back from OpenGL and writes no
// text of its own.
#pragma once

#include <cstdint>

#include "core/math.h"
#include "view/camera.h"

struct FrameView {
    // World to eye: the camera's view matrix, loaded as the modelview
    // matrix; its rows give the screen's axes to the sprite deformations.
    Mat4 view;
    // Projection x view: the clip matrix the view frustum is taken from.
    Mat4 viewProjection;
    Vec3 eye{0, 0, 0};
    // The frame's time on the frame clock in ms, counted from the map's
    // load (0 there) and wrapping at 2^32 ms: what the shaders animate by.
    uint32_t time = 0;
};

struct FrameStats {
    // Whether the frame drew the map at all (a map with faces).
    bool drawn = false;
    // The faces, triangles and patches drawn (counters wrap on absurd maps).
    int32_t faces = 0;
    int32_t triangles = 0;
    int32_t patches = 0;
    // The draw calls and passes of a frame drawn from the static buffers;
    // -1 for a frame drawn face by face, which does not count them.
    int32_t drawCalls = -1;
    int32_t passes = -1;
    // The eye's leaf and cluster (-1 where the tree or the leaf does not
    // tell) and the clusters the visibility rows let it see.
    int32_t leaf = -1;
    int32_t cluster = -1;
    int32_t clustersSeen = 0;
};

// The view of a camera through a projection matrix at a time.
inline FrameView ViewOf(const Camera& camera, const Mat4& projection, uint32_t time) {
    FrameView v;
    camera.GetViewMatrix(v.view);
    v.viewProjection = projection * v.view;
    v.eye = camera.position;
    v.time = time;
    return v;
}
