// Convex polygons on planes, in double precision: the face a plane keeps
// inside a set of half-spaces, clipping, splitting, subtracting one convex
// polygon from others, and their measures. Brush faces of any plane, the
// regions of the tree and the openings between leafs are built from these.
#pragma once

#include <vector>

#include "core/math.h"

namespace mapc {

struct DVec3 {
    double x = 0, y = 0, z = 0;

    DVec3() = default;
    DVec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit DVec3(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    Vec3 ToFloat() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
};
inline DVec3 operator+(const DVec3& a, const DVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline DVec3 operator-(const DVec3& a, const DVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DVec3 operator*(const DVec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
inline double Dot(const DVec3& a, const DVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline DVec3 Cross(const DVec3& a, const DVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Points p with Dot(normal, p) = dist; "behind" is where Dot(normal, p) < dist.
// The normal is a unit vector; an axis normal (one component +-1) is kept
// exact so that clipping by it lands exactly on the coordinate.
struct Plane {
    Vec3 normal{0, 0, 1};
    float dist = 0;

    double Distance(const DVec3& p) const {
        return static_cast<double>(normal.x) * p.x + static_cast<double>(normal.y) * p.y +
               static_cast<double>(normal.z) * p.z - static_cast<double>(dist);
    }
    Plane Flipped() const { return {-normal, -dist}; }
    // The axis of an axis plane (normal +-1 along it), -1 otherwise.
    int Axis() const;
};

using Polygon = std::vector<DVec3>;

// Distances below this from a plane count as on it (map units).
constexpr double kOnPlane = 0.01;
// Half the size of the square a plane starts from; anything that reaches
// half of it is taken as unbounded.
constexpr double kPlaneSquareHalf = 131072;

// In-plane directions of a face with this outward normal: u x v = normal,
// v points up on walls and along +y (mirrored below) on floors and ceilings.
void FaceAxes(const Vec3& normal, Vec3& u, Vec3& v);

// A large square on the plane, clockwise seen from its front.
Polygon PlaneSquare(const Plane& p);
// The part of poly behind the plane (points within kOnPlane of it count as
// behind); the winding is kept.
Polygon ClipBehind(const Polygon& poly, const Plane& p);
// The parts in front of and behind the plane; a polygon within kOnPlane of
// the plane goes wholly to one side (front when it leans there, else back).
void Split(const Polygon& poly, const Plane& p, Polygon& front, Polygon& back);
// The face of planes[i]: its square clipped behind every other plane.
Polygon FaceOf(const std::vector<Plane>& planes, size_t i);
// Replaces `pieces` (on a plane with normal n) by their parts outside the
// convex polygon `cut` on the same plane; pieces stay convex, and a piece
// the cut does not overlap stays whole. True when anything was cut away.
bool Subtract(std::vector<Polygon>& pieces, const Polygon& cut, const Vec3& n);

// Without repeated corners and corners on a straight line between their
// neighbours (clipping leaves such corners where a cut passes a corner).
Polygon Simplified(const Polygon& poly);
// The section of a convex solid (the space behind all `planes`) on plane p.
Polygon Section(const std::vector<Plane>& planes, const Plane& p);

double Area(const Polygon& poly);
DVec3 Centroid(const Polygon& poly);
// The smallest, over the edges, of the largest distance of a corner from the
// edge's line: how thin the polygon is (0 for a degenerate one).
double Thickness(const Polygon& poly);
// A polygon worth keeping as a face or an opening.
inline bool Substantial(const Polygon& poly) { return poly.size() >= 3 && Thickness(poly) >= kOnPlane; }

}  // namespace mapc
