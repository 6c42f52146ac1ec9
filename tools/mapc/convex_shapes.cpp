// Planes of the ramp, the wedge and the cylinder.
#include "mapc/convex_shapes.h"

#include <cmath>
#include <cstdio>

namespace mapc {

namespace {

// Describes a ramp, a wedge and a cylinder as outward planes, with the solid where normal · p <=
// distance; no corners are computed here. Level and upright walls mostly come from AxisPlane, and
// slanted ones are derived from the box or angle. The callers must keep arguments in range and
// fill in the texture and other brush fields. MakeRamp can refuse its input, and then leaves `out`
// untouched.
constexpr double kPi = 3.14159265358979323846;

BrushPlane AxisPlane(int axis, int sign, float at) {
    BrushPlane p;
    p.normal[axis] = static_cast<float>(sign);
    p.distance = static_cast<float>(sign) * at;
    return p;
}

// Components this close to zero are zero, so that planes meant to be
// upright or level are exactly so.
float Snap(double c) { return std::fabs(c) < 1e-9 ? 0.0f : static_cast<float>(c); }

}  // namespace

bool MakeRamp(const Vec3& lo, const Vec3& hi, int axis, int sign, float degrees, ConvexBrush& out, std::string& why) {
    const double a = degrees * kPi / 180.0;
    const double rise = static_cast<double>(hi.z) - lo.z, length = static_cast<double>(hi[axis]) - lo[axis];
    const double run = rise / std::tan(a);
    // Rising 64 units takes a run of 64 at 45 degrees but about 110.85 at 30. The 0.01 lets a
    // slope that just fits survive rounding.
    if (run > length + 0.01) {
        char buf[160];
        std::snprintf(buf, sizeof(buf), "a slope of %g degrees needs %.2f units to rise %g, the box is %g long",
                      static_cast<double>(degrees), run, rise, length);
        why = buf;
        return false;
    }
    const int across = 1 - axis;
    const float start = sign > 0 ? lo[axis] : hi[axis];
    out.planes.clear();
    out.planes.push_back(AxisPlane(2, -1, lo.z));
    out.planes.push_back(AxisPlane(across, -1, lo[across]));
    out.planes.push_back(AxisPlane(across, 1, hi[across]));
    // Just the high end gets a wall; at the low end the slope meets the floor.
    out.planes.push_back(AxisPlane(axis, sign, sign > 0 ? hi[axis] : lo[axis]));
    // Height lo.z + sign * tan(a) * (p[axis] - start), times cos(a).
    BrushPlane slope;
    slope.normal[axis] = Snap(-sign * std::sin(a));
    slope.normal.z = Snap(std::cos(a));
    slope.distance = static_cast<float>(lo.z * std::cos(a) - sign * std::sin(a) * start);
    out.planes.push_back(slope);
    // When the slope fills the whole length, a top plane would touch the brush along a mere edge,
    // and PrepareConvex rejects a plane that bounds no face.
    if (length - run >= 0.01) out.planes.push_back(AxisPlane(2, 1, hi.z));
    return true;
}

ConvexBrush MakeWedge(const Vec3& lo, const Vec3& hi, int axis) {
    const int across = 1 - axis;
    const double half = (static_cast<double>(hi[across]) - lo[across]) * 0.5, h = static_cast<double>(hi.z) - lo.z;
    const double len = std::sqrt(half * half + h * h);
    ConvexBrush b;
    b.planes.push_back(AxisPlane(2, -1, lo.z));
    b.planes.push_back(AxisPlane(axis, -1, lo[axis]));
    b.planes.push_back(AxisPlane(axis, 1, hi[axis]));
    for (int side = -1; side <= 1; side += 2) {
        BrushPlane p;
        // With half = 3 and h = 4, len is 5 and the normals are (±0.8, 0.6); both planes pass
        // through their bottom edge and meet at height 4 over the middle.
        p.normal[across] = static_cast<float>(side * h / len);
        p.normal.z = static_cast<float>(half / len);
        const double edge = side < 0 ? lo[across] : hi[across];
        p.distance = static_cast<float>(side * h / len * edge + half / len * lo.z);
        b.planes.push_back(p);
    }
    return b;
}

ConvexBrush MakeCylinder(float x, float y, float z0, float z1, float radius, int sides) {
    ConvexBrush b;
    b.planes.push_back(AxisPlane(2, -1, z0));
    b.planes.push_back(AxisPlane(2, 1, z1));
    // The corners lie on the circle, so the flat sides are nearer the axis: radius 32 with 6 sides
    // gives about 27.71.
    const double apothem = radius * std::cos(kPi / sides);
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * kPi * k / sides;
        BrushPlane p;
        p.normal = {Snap(std::cos(a)), Snap(std::sin(a)), 0};
        p.distance = static_cast<float>(std::cos(a) * x + std::sin(a) * y + apothem);
        b.planes.push_back(p);
    }
    return b;
}

}  // namespace mapc
