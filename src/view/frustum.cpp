// Plane extraction from a clip matrix and the box-in-frustum test.
#include "view/frustum.h"

// Derives planes from the clip limits -w <= x, y, z <= w by adding or subtracting matrix rows, so
// inside points have plane values of 0 or more, the sign the box test relies on.
void Frustum::ExtractFrom(const Mat4& clip) {
    if (count_ != kPlaneCount) {
        for (Plane& p : planes_) p = Plane{};
        count_ = kPlaneCount;
    }
    Vec4 r[4];
    for (int i = 0; i < 4; ++i) r[i].Set(clip.At(i, 0), clip.At(i, 1), clip.At(i, 2), clip.At(i, 3));
    planes_[kNear] = r[3] + r[2];
    planes_[kFar] = r[3] - r[2];
    planes_[kBottom] = r[3] + r[1];
    planes_[kTop] = r[3] - r[1];
    planes_[kLeft] = r[3] + r[0];
    planes_[kRight] = r[3] - r[0];
    for (Plane& p : planes_) p.NormalizePlane();
}

bool Frustum::IsBoxVisible(const Vec3& min, const Vec3& max) const {
    for (int i = 0; i < count_; ++i) {
        const Plane& p = planes_[i];
        // Picks the corner with the largest plane value; if that is negative, so are all eight. A
        // normal of (1, 0, -1) selects max.x, max.y, min.z.
        Vec3 farthest(p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z);
        if (p.PlaneValue(farthest) < 0) return false;
    }
    return true;
}
