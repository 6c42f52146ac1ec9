// Convex polygons in double precision: clipping, splitting, subtracting.
#include "mapc/polygons.h"

#include <cmath>
#include <cstddef>

namespace mapc {

namespace {

// Builds and cuts convex polygons by measuring each corner's signed distance to a plane and
// sorting it into front, back or on. PlaneSquare supplies a huge starting polygon, and FaceOf and
// Section trim it with ClipBehind until the solid's planes bound it. Subtract turns the edges of
// the cut into planes and peels pieces apart with Split. Work is in double, while planes are
// stored in float, so axis planes get their coordinate written back exactly after each
// computation.
DVec3 DNormalized(const DVec3& v) {
    const double len = std::sqrt(Dot(v, v));
    return len > 0 ? v * (1.0 / len) : v;
}

// The reference direction is never parallel to n: y is used only when z is strictly the largest
// component. For n = (0, 0, 1), v is (0, 1, 0) and u is (1, 0, 0); for n = (1, 0, 0), v is (0, 0,
// 1) and u is (0, 1, 0).
void DFaceAxes(const DVec3& n, DVec3& u, DVec3& v) {
    DVec3 ref;
    if (std::fabs(n.z) > std::fmax(std::fabs(n.x), std::fabs(n.y)))
        ref = {0, n.z > 0 ? 1.0 : -1.0, 0};
    else
        ref = {0, 0, 1};
    v = DNormalized(ref - n * Dot(ref, n));
    u = Cross(v, n);
}

enum Side { kFront, kBack, kOn };

Side Classify(double d) { return d > kOnPlane ? kFront : (d < -kOnPlane ? kBack : kOn); }

// Called for ends on opposite sides, so da - db is at least 0.02 in size and the division holds.
// With da = 3 and db = -1 the point lies 0.75 of the way to b.
DVec3 Intersect(const DVec3& a, const DVec3& b, double da, double db, const Plane& p, int axis) {
    DVec3 q = a + (b - a) * (da / (da - db));
    if (axis >= 0) q[axis] = static_cast<double>(p.normal[axis]) * p.dist;
    return q;
}

}  // namespace

// The comparison is exact, so a normal that is merely close to an axis gives -1 and its cuts are
// not snapped.
int Plane::Axis() const {
    for (int a = 0; a < 3; ++a)
        if (std::fabs(normal[a]) == 1.0f && normal[(a + 1) % 3] == 0.0f && normal[(a + 2) % 3] == 0.0f) return a;
    return -1;
}

void FaceAxes(const Vec3& normal, Vec3& u, Vec3& v) {
    DVec3 du, dv;
    DFaceAxes(DVec3(normal), du, dv);
    u = du.ToFloat();
    v = dv.ToFloat();
}

Polygon PlaneSquare(const Plane& p) {
    const DVec3 n(p.normal);
    DVec3 u, v;
    DFaceAxes(n, u, v);
    const DVec3 c = n * static_cast<double>(p.dist);
    const double h = kPlaneSquareHalf;
    Polygon out = {c - u * h - v * h, c - u * h + v * h, c + u * h + v * h, c + u * h - v * h};
    if (const int axis = p.Axis(); axis >= 0)
        for (DVec3& q : out) q[axis] = static_cast<double>(p.normal[axis]) * p.dist;
    return out;
}

Polygon ClipBehind(const Polygon& poly, const Plane& p) {
    Polygon out;
    if (poly.empty()) return out;
    const int axis = p.Axis();
    const size_t n = poly.size();
    std::vector<double> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = p.Distance(poly[i]);
    // Clipping a convex polygon drops at least one corner and adds at most two, hence n + 1.
    out.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Side si = Classify(d[i]), sj = Classify(d[j]);
        if (si != kFront) out.push_back(poly[i]);
        // A crossing is added only between strict front and back. Where one end is on the plane,
        // that corner itself is the crossing, and a second point would duplicate it.
        if ((si == kFront && sj == kBack) || (si == kBack && sj == kFront))
            out.push_back(Intersect(poly[i], poly[j], d[i], d[j], p, axis));
    }
    if (out.size() < 3) out.clear();
    return out;
}

void Split(const Polygon& poly, const Plane& p, Polygon& front, Polygon& back) {
    front.clear();
    back.clear();
    if (poly.empty()) return;
    const int axis = p.Axis();
    const size_t n = poly.size();
    std::vector<double> d(n);
    bool anyFront = false, anyBack = false;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        d[i] = p.Distance(poly[i]);
        anyFront = anyFront || Classify(d[i]) == kFront;
        anyBack = anyBack || Classify(d[i]) == kBack;
        sum += d[i];
    }
    // When every corner is on the plane, the summed distance decides: 0.005, 0.005 and -0.002 add
    // up to 0.008, so the polygon goes to the front. A sum of exactly zero also goes there.
    if (!anyBack && (anyFront || sum >= 0)) {
        front = poly;
        return;
    }
    if (!anyFront) {
        back = poly;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Side si = Classify(d[i]), sj = Classify(d[j]);
        // Corners on the plane go to both halves, so the two parts share the cut edge.
        if (si != kBack) front.push_back(poly[i]);
        if (si != kFront) back.push_back(poly[i]);
        if ((si == kFront && sj == kBack) || (si == kBack && sj == kFront)) {
            const DVec3 q = Intersect(poly[i], poly[j], d[i], d[j], p, axis);
            front.push_back(q);
            back.push_back(q);
        }
    }
    if (front.size() < 3) front.clear();
    if (back.size() < 3) back.clear();
}

// If the other planes do not close the face, sides of the starting square remain in the result,
// far out at kPlaneSquareHalf.
Polygon FaceOf(const std::vector<Plane>& planes, size_t i) {
    Polygon poly = PlaneSquare(planes[i]);
    for (size_t j = 0; j < planes.size() && !poly.empty(); ++j)
        if (j != i) poly = ClipBehind(poly, planes[j]);
    return poly;
}

bool Subtract(std::vector<Polygon>& pieces, const Polygon& cut, const Vec3& n) {
    if (cut.size() < 3) return false;
    const DVec3 dn(n), c = Centroid(cut);
    std::vector<Plane> edges;
    for (size_t k = 0; k < cut.size(); ++k) {
        const DVec3& a = cut[k];
        const DVec3& b = cut[(k + 1) % cut.size()];
        DVec3 e = Cross(b - a, dn);
        const double len = std::sqrt(Dot(e, e));
        if (len < 1e-9) continue;
        e = e * (1.0 / len);
        // Turns the edge normal away from the cut's centre, so the cut may be wound either way and
        // its inside is behind every edge plane.
        if (Dot(e, c - a) > 0) e = e * -1.0;
        Plane pl;
        pl.normal = e.ToFloat();
        // The distance is taken with the rounded normal, so that the stored plane still passes
        // through corner a.
        pl.dist = static_cast<float>(Dot(DVec3(pl.normal), a));
        edges.push_back(pl);
    }
    std::vector<Polygon> out;
    Polygon front, back;
    bool changed = false;
    for (const Polygon& piece : pieces) {
        bool apart = false;
        for (const Plane& e : edges) {
            bool allFront = true;
            for (const DVec3& q : piece) allFront = allFront && e.Distance(q) >= -kOnPlane;
            // One edge with the whole piece in front of it, within kOnPlane, is enough to keep the
            // piece whole.
            apart = apart || allFront;
        }
        if (apart) {
            out.push_back(piece);
            continue;
        }
        changed = true;
        Polygon rest = piece;
        for (const Plane& e : edges) {
            // Each edge peels off what lies outside it and passes on the remainder. A 64 square
            // with a 32 square cut from its middle leaves four strips, of areas 1024, 768, 768 and
            // 512.
            Split(rest, e, front, back);
            if (!front.empty()) out.push_back(front);
            rest = back;
            if (rest.empty()) break;
        }
        // What is left lies inside the cut.
    }
    pieces.swap(out);
    return changed;
}

Polygon Simplified(const Polygon& poly) {
    Polygon out;
    for (const DVec3& q : poly) {
        if (!out.empty()) {
            const DVec3 d = q - out.back();
            if (Dot(d, d) < 1e-8) continue;
        }
        out.push_back(q);
    }
    // The outline is closed, so the last corner must also differ from the first. The limit 1e-8 is
    // a squared length, meaning 1e-4 units.
    while (out.size() > 1) {
        const DVec3 d = out.front() - out.back();
        if (Dot(d, d) >= 1e-8) break;
        out.pop_back();
    }
    // Corners whose neighbours run straight through them.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            const DVec3& a = out[(i + out.size() - 1) % out.size()];
            const DVec3& b = out[(i + 1) % out.size()];
            const DVec3 ab = b - a;
            const double len = std::sqrt(Dot(ab, ab));
            const DVec3 c = Cross(ab, out[i] - a);
            // The cross product over the length is the corner's distance from the line through its
            // neighbours. For corners at 0, 32 and 64 on one line it is 0, and the middle one
            // goes.
            if (len > 0 && std::sqrt(Dot(c, c)) / len < 1e-4) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                // Removing a corner gives others new neighbours, so the scan starts again.
                break;
            }
        }
    }
    if (out.size() < 3) out.clear();
    return out;
}

Polygon Section(const std::vector<Plane>& planes, const Plane& p) {
    Polygon poly = PlaneSquare(p);
    for (const Plane& q : planes) {
        poly = ClipBehind(poly, q);
        if (poly.empty()) break;
    }
    return poly;
}

// Sums the triangle fan as vectors, so it works on a plane of any direction: a 64 by 32 rectangle
// gives 4096 in length, halved to 2048.
double Area(const Polygon& poly) {
    if (poly.size() < 3) return 0;
    DVec3 sum;
    for (size_t i = 1; i + 1 < poly.size(); ++i) sum = sum + Cross(poly[i] - poly[0], poly[i + 1] - poly[0]);
    return 0.5 * std::sqrt(Dot(sum, sum));
}

// The mean of the corners, not the centre of area: extra corners along an edge pull it that way.
// An empty polygon gives the origin.
DVec3 Centroid(const Polygon& poly) {
    DVec3 c;
    if (poly.empty()) return c;
    for (const DVec3& p : poly) c = c + p;
    return c * (1.0 / static_cast<double>(poly.size()));
}

// A 64 by 2 rectangle has a farthest corner 2 from its long edges and 64 from its short ones, so
// the result is 2.
double Thickness(const Polygon& poly) {
    double thinnest = 1e300;
    for (size_t k = 0; k < poly.size(); ++k) {
        const DVec3& a = poly[k];
        const DVec3 dir = poly[(k + 1) % poly.size()] - a;
        const double len = std::sqrt(Dot(dir, dir));
        if (len < 1e-9) continue;
        double widest = 0;
        for (const DVec3& q : poly) {
            const DVec3 c = Cross(dir, q - a);
            widest = std::fmax(widest, std::sqrt(Dot(c, c)) / len);
        }
        thinnest = std::fmin(thinnest, widest);
    }
    return thinnest == 1e300 ? 0 : thinnest;
}

}  // namespace mapc
