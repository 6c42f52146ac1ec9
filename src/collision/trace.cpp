// The box trace: the player box swept from a start to an end point through
// the solid brushes of the map's tree and of the placed brush models, giving
// how far it can travel and the normal of what stops it.
//
// Everything a map file holds is untrusted here: a node, leaf, brush, side or
// plane reference outside its array is skipped (a brush with any bad
// reference is ignored as a whole). One walk meets each node, leaf and brush
// at most once (level/tree_walk.h), so neither the order of the nodes nor
// records with several parents can make it loop or repeat itself; and it
// makes at most as many brush tests as there are leaf-brush entries and a
// fixed number of side tests per side of the map. Nothing allocates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "collision/collision.h"
#include "collision/trace.h"
#include "core/index_range.h"

namespace {

constexpr float kEps = Collision::kContactEpsilon;

// Side tests one walk may make, per entry of the side array. A walk tests
// each brush once, so it tests at most the sides of all brushes together:
// the side array itself in a compiled map. Brushes that all name one range
// of thousands of sides would otherwise make each walk cost their product.
constexpr int64_t kSideTestsPerSide = 64;

// What one walk may still do: brush tests (a walk through a tree whose leafs
// list their own brushes never needs more than the leaf-brush array holds,
// so a map whose leafs all share one huge range cannot stall a frame), and
// side tests.
struct WalkBudget {
    int64_t brushTests;
    int64_t sideTests;
    explicit WalkBudget(const Collision& w)
        : brushTests(static_cast<int64_t>(Count(w.level().leafBrushes)) + Count(w.level().brushes)),
          sideTests(kSideTestsPerSide * Count(w.level().brushSides)) {}
};

// Sides a test of the brush may go through (its range is checked there).
int64_t SidesOf(const Collision& w, int32_t brush) {
    if (brush < 0 || brush >= Count(w.level().brushes)) return 0;
    return std::clamp<int64_t>(w.level().brushes[brush].brushSideCount, 0, Count(w.level().brushSides));
}

// One brush, as far as the walk's budget goes; false once it is spent.
bool TestBrush(const Collision& w, int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result,
               const Vec3& box, WalkBudget& budget) {
    if (budget.brushTests <= 0) return false;
    --budget.brushTests;
    const int64_t sides = SidesOf(w, brush);
    if (sides > budget.sideTests) {
        budget.brushTests = 0;
        return false;
    }
    budget.sideTests -= sides;
    w.CheckBrush(brush, start, end, result, box);
    return true;
}

// The brushes of one leaf that this walk has not tested yet. Brushes of the
// brush models are left to the models, which move them.
void TraceLeaf(const Collision& w, int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
               const Vec3& box, WalkBudget& budget) {
    const Level& level = w.level();
    if (leaf < 0 || leaf >= Count(level.leafs)) return;
    const Leaf& l = level.leafs[leaf];
    // The part of the leaf's range that lies inside the leaf-brush array.
    const int64_t first = std::max<int64_t>(l.leafBrush, 0);
    const int64_t last =
        std::min<int64_t>(static_cast<int64_t>(l.leafBrush) + l.leafBrushCount, Count(level.leafBrushes));
    const int32_t* const leafBrushes = level.leafBrushes.data();
    const BitFlagMgr& modelBrushes = level.modelBrushes;
    VisitMarks& visited = w.Walk().brushes;
    for (int64_t i = first; i < last; ++i) {
        const int32_t brush = leafBrushes[i];
        if (!visited.FirstVisit(brush)) continue;
        if (modelBrushes.Size() > 0 && modelBrushes.IsSet(brush)) continue;
        if (!TestBrush(w, brush, start, end, result, box, budget)) return;
    }
}

// The tree below ref, depth first with the children in the order the
// segment meets them.
void TraceTree(const Collision& w, int32_t ref, const Vec3& start, const Vec3& end, TraceResult& result,
               const Vec3& box, WalkBudget& budget) {
    TreeWalk& walk = w.Walk();
    const Level& level = w.level();
    const Node* const nodes = level.nodes.data();
    const Plane* const planes = level.planes.data();
    const int32_t nodeCount = Count(level.nodes), planeCount = Count(level.planes);
    walk.Push(ref);
    while (!walk.Empty()) {
        const int32_t r = walk.Pop();
        if (r < 0) {
            TraceLeaf(w, -(r + 1), start, end, result, box, budget);
            continue;
        }
        if (r >= nodeCount) continue;
        const Node& n = nodes[r];
        if (n.plane < 0 || n.plane >= planeCount) continue;
        const Plane& p = planes[n.plane];

        const float d1 = p.PlaneValue(start);
        const float d2 = p.PlaneValue(end);
        // How far the box reaches towards the plane from its centre.
        const Vec3& e = box;
        const float offset = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        const int32_t front = n.children[0];
        const int32_t back = n.children[1];
        // Strictly in front: a box that ends exactly touching the plane
        // still reaches the brushes behind it, which count a touch as contact.
        if (d1 > offset && d2 > offset) {
            walk.Push(front);
        } else if (d1 < -offset && d2 < -offset) {
            walk.Push(back);
        } else if (d1 < 0) {  // the side the segment starts on goes first (popped first)
            walk.Push(front);
            walk.Push(back);
        } else {
            walk.Push(back);
            walk.Push(front);
        }
    }
}

// The brushes of every placed model, with the segment moved into the
// model's own frame (a translation leaves the normals as they are). A brush
// the box stays clear of is left after its first side or two, so all of
// them are tested.
void TraceModels(const Collision& w, const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box,
                 WalkBudget& budget) {
    for (const BrushModel& m : w.level().brushModels) {
        const Vec3 s = start - m.origin, e = end - m.origin;
        for (int32_t b = m.firstBrush; b < m.firstBrush + m.brushCount; ++b)
            if (!TestBrush(w, b, s, e, result, box, budget)) return;
    }
}

}  // namespace

void Collision::Prepare() { walk_.Reset(Count(level_.nodes), Count(level_.leafs), Count(level_.brushes)); }

void Collision::Release() { walk_.Release(); }

void Collision::Trace(const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box) const {
    walk_.BeginWalk();
    WalkBudget budget(*this);
    if (Count(level_.nodes) > 0) TraceTree(*this, 0, start, end, result, box, budget);
    TraceModels(*this, start, end, result, box, budget);
}

void Collision::CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result,
                          const Vec3& box) const {
    walk_.BeginWalk();
    WalkBudget budget(*this);
    TraceTree(*this, node, start, end, result, box, budget);
}

void Collision::CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
                          const Vec3& box) const {
    walk_.BeginWalk();
    WalkBudget budget(*this);
    TraceLeaf(*this, leaf, start, end, result, box, budget);
}

void Collision::CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result,
                           const Vec3& box) const {
    if (brush < 0 || brush >= Count(level_.brushes)) return;
    const Brush& b = level_.brushes[brush];
    if (b.texture < 0 || b.texture >= Count(level_.textures)) return;
    if (!(level_.textures[b.texture].contents & kContentsSolid)) return;
    if (!RangeInside(b.brushSide, b.brushSideCount, Count(level_.brushSides))) return;

    // The latest entry among the sides the box crosses inwards. It has no
    // lower bound: a box already closer than the contact distance that
    // creeps further in has entries far below -1, and is stopped where it is.
    float enter = -std::numeric_limits<float>::infinity();
    float leave = 1.0f;
    bool entered = false;
    bool startsOutside = false;
    Vec3 candidate(0, 0, 0);

    const BrushSide* const sides = level_.brushSides.data();
    const Plane* const planes = level_.planes.data();
    const int32_t planeCount = Count(level_.planes);
    for (int32_t i = b.brushSide; i < b.brushSide + b.brushSideCount; ++i) {
        const int32_t planeIndex = sides[i].plane;
        if (planeIndex < 0 || planeIndex >= planeCount) return;  // a brush with a missing side is no shape
        const Plane& p = planes[planeIndex];

        // The corner of the box that lies deepest behind the plane.
        const Vec3& e = box;
        const Vec3 corner(p.x >= 0 ? -e.x : e.x, p.y >= 0 ? -e.y : e.y, p.z >= 0 ? -e.z : e.z);
        const float d1 = p.PlaneValue(start + corner);
        const float d2 = p.PlaneValue(end + corner);

        // A box exactly on the plane touches the brush without overlapping
        // it: it starts outside, so that it cannot sink into a floor it was
        // put on exactly.
        if (d1 >= 0) {
            startsOutside = true;
            if (d2 > 0) return;  // in front of this side over the whole segment
        }
        if (d1 < 0 && d2 <= 0) continue;
        if (d1 > d2) {  // entering
            const float f = (d1 - kEps) / (d1 - d2);
            if (f >= enter) {
                enter = f;
                entered = true;
                candidate = p.Xyz();
            }
        } else {  // leaving
            const float f = (d1 + kEps) / (d1 - d2);
            if (f <= leave) leave = f;
        }
    }

    // A box that starts inside the brush is never stopped by it, so it can
    // always move out.
    if (entered && enter < leave && startsOutside && enter <= result.fraction) {
        result.fraction = enter < 0 ? 0.0f : enter;
        result.normal = candidate;
    }
}
