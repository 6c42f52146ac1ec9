// Collision and movement: the player box is swept from the camera's previous
// position to its new one through the solid brushes of the map, stepping up
// onto low obstacles, sliding along walls, landing on floors and stopping at
// ceilings.
//
// Everything a map file holds is untrusted here: a node, leaf, brush, side or
// plane reference outside its array is skipped (a brush with any bad
// reference is ignored as a whole), a node graph that is not a tree cannot
// make a walk run longer than a tree of the same size would, and the sliding
// loop of a frame is bounded. Nothing allocates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/index_range.h"
#include "world/material.h"
#include "view/camera.h"
#include "world/trace.h"
#include "world/world.h"

namespace {

constexpr float kEps = World::kContactEpsilon;

// Pending subtrees of one tree walk: at most one per level above the node
// being split, and its two children. The loader refuses deeper trees; should
// the records still be deeper, the subtrees that do not fit are not walked.
constexpr int kWalkStackSize = World::kMaxTreeDepth + 2;

// Side tests one walk may make, per entry of the side array. A walk meets
// each leaf-brush entry once, so it tests at most the sides of the brushes
// of all entries together: a few times the side array in a compiled map.
// Entries that all name one brush with thousands of sides would otherwise
// make each walk cost their product.
constexpr int64_t kSideTestsPerSide = 64;

// What one walk may still do: brush tests (a walk through a tree whose leafs
// list their own brushes never needs more than the leaf-brush array holds,
// so a map whose leafs all share one huge range cannot stall a frame), and
// side tests.
struct WalkBudget {
    int64_t brushTests;
    int64_t sideTests;
    explicit WalkBudget(const World& w)
        : brushTests(w.leafBrushCount), sideTests(kSideTestsPerSide * w.brushSideCount) {}
};

// Sides a test of the brush may go through (its range is checked there).
int64_t SidesOf(const World& w, int32_t brush) {
    if (brush < 0 || brush >= w.brushCount) return 0;
    return std::clamp<int64_t>(w.brushes[brush].brushSideCount, 0, w.brushSideCount);
}

// The brushes of one leaf, as far as the walk's budget goes.
void TraceLeaf(const World& w, int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
               WalkBudget& budget) {
    if (leaf < 0 || leaf >= w.leafCount) return;
    const Leaf& l = w.leafs[leaf];
    // The part of the leaf's range that lies inside the leaf-brush array.
    int64_t first = std::max<int64_t>(l.leafBrush, 0);
    int64_t last = std::min<int64_t>(static_cast<int64_t>(l.leafBrush) + l.leafBrushCount, w.leafBrushCount);
    for (int64_t i = first; i < last && budget.brushTests > 0; ++i, --budget.brushTests) {
        const int64_t sides = SidesOf(w, w.leafBrushes[i]);
        if (sides > budget.sideTests) {
            budget.brushTests = 0;
            return;
        }
        budget.sideTests -= sides;
        w.CheckBrush(w.leafBrushes[i], start, end, result);
    }
}

}  // namespace

void World::CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result) const {
    // Depth first, children in the order a recursive walk would take them,
    // on a fixed stack. In a tree every node is reached at most once per
    // walk; more visits mean the file's nodes form a cycle or share children.
    int32_t pending[kWalkStackSize];
    int top = 0;
    pending[top++] = node;
    int64_t nodeVisits = nodeCount;
    WalkBudget budget(*this);

    auto push = [&](int32_t child) {
        if (top < kWalkStackSize) pending[top++] = child;
    };

    while (top > 0) {
        const int32_t ref = pending[--top];
        if (ref < 0) {
            TraceLeaf(*this, -(ref + 1), start, end, result, budget);
            continue;
        }
        if (ref >= nodeCount) continue;
        if (nodeVisits-- <= 0) break;
        const Node& n = nodes[ref];
        if (n.plane < 0 || n.plane >= planeCount) continue;
        const Plane& p = planes[n.plane];

        const float d1 = p.PlaneValue(start);
        const float d2 = p.PlaneValue(end);
        // How far the box reaches towards the plane from its centre.
        const float offset = std::fabs(p.x) * kPlayerExtents.x + std::fabs(p.y) * kPlayerExtents.y +
                             std::fabs(p.z) * kPlayerExtents.z;
        const int32_t front = n.children[0];
        const int32_t back = n.children[1];
        // Strictly in front: a box that ends exactly touching the plane
        // still reaches the brushes behind it, which count a touch as contact.
        if (d1 > offset && d2 > offset) {
            push(front);
        } else if (d1 < -offset && d2 < -offset) {
            push(back);
        } else if (d1 < 0) {  // the side the segment starts on goes first (popped first)
            push(front);
            push(back);
        } else {
            push(back);
            push(front);
        }
    }
}

void World::CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result) const {
    WalkBudget budget(*this);
    TraceLeaf(*this, leaf, start, end, result, budget);
}

void World::CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result) const {
    if (brush < 0 || brush >= brushCount) return;
    const Brush& b = brushes[brush];
    if (b.texture < 0 || b.texture >= materialCount) return;
    if (!materials[b.texture].IsSolid()) return;
    if (!RangeInside(b.brushSide, b.brushSideCount, brushSideCount)) return;

    // The latest entry among the sides the box crosses inwards. It has no
    // lower bound: a box already closer than the contact distance that
    // creeps further in has entries far below -1, and is stopped where it is.
    float enter = -std::numeric_limits<float>::infinity();
    float leave = 1.0f;
    bool entered = false;
    bool startsOutside = false;
    Vec3 candidate(0, 0, 0);

    for (int32_t i = b.brushSide; i < b.brushSide + b.brushSideCount; ++i) {
        const int32_t planeIndex = brushSides[i].plane;
        if (planeIndex < 0 || planeIndex >= planeCount) return;  // a brush with a missing side is no shape
        const Plane& p = planes[planeIndex];

        // The corner of the box that lies deepest behind the plane.
        const Vec3 corner(p.x >= 0 ? kPlayerMins.x : kPlayerMaxs.x, p.y >= 0 ? kPlayerMins.y : kPlayerMaxs.y,
                          p.z >= 0 ? kPlayerMins.z : kPlayerMaxs.z);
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

void World::MoveCamera(Camera& camera, uint32_t frameTime) {
    const float dt = static_cast<float>(frameTime) * 0.001f;

    Vec3 start = camera.previousPosition;
    Vec3 end = camera.position;
    const bool moving = !ApproxEqual(start, end);
    bool onGround = false;
    // Not reset between iterations: an iteration that hits nothing keeps the
    // fraction and normal of the last contact.
    TraceResult trace{2.0f, Vec3(0, 0, 0)};

    if (camera.jumping) {
        velocity = Vec3(0, kJumpSpeed, 0);
        camera.jumping = false;
        end.y = start.y;  // a jump replaces the input's vertical motion
    }
    // This frame moves with the velocity of the previous one; gravity changes
    // it only afterwards.
    end = end + dt * velocity;

    if (nodeCount > 0) {
        for (int iteration = 0;; ++iteration) {
            if (iteration == kMaxSlideIterations) {
                // Still sliding: stay at the last point a trace reached.
                end = start;
                break;
            }
            CheckNode(0, start, end, trace);
            if (trace.fraction > kSlideFactor || trace.fraction < -kEps) break;

            bool stepped = false;
            if (trace.normal.y >= -0.4f && trace.normal.y <= 0.4f && trace.fraction > kEps && moving) {
                for (float h : kStepHeights) {
                    TraceResult clearance{2.0f, Vec3(0, 0, 0)};
                    CheckNode(0, start + Vec3(0, -kEps, 0), start + Vec3(0, h, 0), clearance);
                    if (clearance.fraction >= 0 && clearance.fraction <= 1) break;  // something is above

                    TraceResult raised{1.0f, Vec3(0, 0, 0)};
                    CheckNode(0, start + Vec3(0, h, 0), end + Vec3(0, h, 0), raised);
                    if (raised.fraction > trace.fraction) {
                        start.y += h;
                        end.y += h;
                        trace.fraction = 1.0f;
                        stepped = true;
                        break;
                    }
                }
            }

            if (!stepped) {
                const Vec3 hit = start + trace.fraction * (end - start);
                const Vec3 remainder = ProjectOnPlane(hit, end, kSlideFactor * trace.normal);
                // The slide restarts a little behind the contact point. That
                // short move is traced too: for a long remainder (a long frame)
                // it would otherwise carry the box through whatever lies
                // behind it.
                Vec3 restart = hit - remainder * (1.0f / 32);
                TraceResult back{2.0f, Vec3(0, 0, 0)};
                CheckNode(0, hit, restart, back);
                if (back.fraction >= 0 && back.fraction <= 1) restart = hit + back.fraction * (restart - hit);
                start = restart;
                end = start + remainder;
                trace.fraction = 1.0f;

                if (trace.normal.y > 0.5f) {
                    onGround = true;  // a floor
                } else if (trace.normal.y >= -1.03125f && trace.normal.y <= -0.96875f && !onGround) {
                    velocity = Vec3(0, 0, 0);  // a ceiling
                }
            }

            if (!((end - start).Length() > kEps)) {
                // Too short to slide on, but still traced: an untraced last
                // bit could carry the box onto a surface it is close to, and a
                // box that touches a brush counts as inside it next frame.
                if ((end - start).Length() > 0) {
                    TraceResult last{2.0f, Vec3(0, 0, 0)};
                    CheckNode(0, start, end, last);
                    if (last.fraction >= 0 && last.fraction <= 1) end = start + last.fraction * (end - start);
                }
                break;
            }
        }
    }

    camera.onGround = onGround;
    if (onGround)
        velocity = Vec3(0, 0, 0);
    else
        velocity = velocity + dt * gravity;
    camera.SetPosition(end);
}
