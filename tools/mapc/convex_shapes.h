// Convex brushes of common shapes, as planes: a ramp (a slope of a given
// angle, flat on top where it reaches its height), a wedge (two slanted
// walls meeting at a ridge) and an upright cylinder of N flat sides.
#pragma once

#include <string>

#include "mapc/map_desc.h"

namespace mapc {

// A ramp in the box lo..hi: its slope starts at lo.z on the box side facing
// away from the rising direction (axis 0 = x or 1 = y, sign +1 or -1) and
// climbs `degrees` (above 0, below 90) toward it; where it reaches hi.z the
// top is flat. False, with a reason, when the slope cannot reach hi.z
// inside the box.
bool MakeRamp(const Vec3& lo, const Vec3& hi, int axis, int sign, float degrees, ConvexBrush& out, std::string& why);

// A wedge in the box lo..hi: two slanted walls rising from the long edges of
// its bottom to a ridge along `axis` (0 = x, 1 = y) over the middle, at hi.z.
ConvexBrush MakeWedge(const Vec3& lo, const Vec3& hi, int axis);

// An upright prism from z0 to z1 round the axis (x, y) whose `sides` (3 to
// 64) corners lie on a circle of `radius`; the first side faces +x.
ConvexBrush MakeCylinder(float x, float y, float z0, float z1, float radius, int sides);

}  // namespace mapc
