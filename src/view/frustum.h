// Frustum: the six planes of a view volume, taken from its clip matrix
// (projection x view), with a conservative box test. Every normal points
// into the visible volume; the planes are in world coordinates when the clip
// matrix includes the view matrix.
//
// The planes live inside the object (no heap), so a frustum made on the
// stack every frame costs nothing to create.
#pragma once

#include <cstdint>

#include "core/math.h"

class Frustum {
public:
    enum PlaneIndex { kNear, kFar, kBottom, kTop, kLeft, kRight, kPlaneCount };

    // The planes of the clip-space matrix C (projection x modelview).
    void ExtractFrom(const Mat4& clip);
    // False only when the box lies wholly behind one of the planes; a box
    // whose farthest corner lies on a plane counts as visible. With no planes
    // (never extracted) every box is visible.
    bool IsBoxVisible(const Vec3& min, const Vec3& max) const;

    int32_t PlaneCount() const { return count_; }
    const Plane& GetPlane(int i) const { return planes_[i]; }

private:
    Plane planes_[kPlaneCount];
    int32_t count_ = 0;  // 0 until the first extraction, then 6
};
