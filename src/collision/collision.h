// Collision: the box trace through the solid brushes of a level (trace.cpp)
// and the player's movement against them (movement.cpp), over the
// PlayerBody it is handed (collision/player_body.h). It reads the level and
// owns only the scratch state of its walks, sized once per load (Prepare),
// so that nothing it does in a frame allocates.
#pragma once

#include <cstdint>

#include "collision/trace.h"
#include "core/math.h"
#include "level/level.h"
#include "level/tree_walk.h"

struct PlayerBody;  // collision/player_body.h

class Collision {
public:
    explicit Collision(const Level& level) : level_(level) {}
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    // Room for a walk through every node, leaf and brush the level holds.
    // Throws std::bad_alloc.
    void Prepare();
    void Release();

    // The body's movement of a frame against the level: from its previous
    // position to where it was steered, with gravity and jumps; it leaves
    // the body where it stops.
    void MoveCamera(PlayerBody& body, uint32_t frameTime) const;
    // Crouches (lower position, lower box) or stands up again; standing up
    // waits while the full box does not fit (under a low ceiling). Returns
    // whether the body is crouched afterwards.
    bool SetCrouched(PlayerBody& body, bool crouch) const;
    // Half the size of the body's box: kPlayerExtents, or lower crouched.
    static Vec3 BoxExtents(const PlayerBody& body);
    // The slide loop of MoveCamera: sweeps the body's box from start to end,
    // stepping up and sliding, and leaves in end where it stops.
    void SweepCamera(PlayerBody& body, Vec3& start, Vec3& end, bool moving, bool& onGround) const;

    // The player box, centred on the eye: 40 wide, 90 high, 40 deep.
    static constexpr Vec3 kPlayerMins{-20, -45, -20};
    static constexpr Vec3 kPlayerMaxs{20, 45, 20};
    static constexpr Vec3 kPlayerExtents{20, 45, 20};

    // Box traces of a box of half size `box` (the standing player's by
    // default) from start to end. Trace goes through the level's tree and
    // the brushes of the placed brush models; CheckNode through the tree
    // below one node reference (a leaf below 0 is the leaf -(ref + 1)),
    // meeting each node, leaf and brush at most once. References outside
    // the arrays are skipped.
    void Trace(const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box = kPlayerExtents) const;
    void CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result,
                   const Vec3& box = kPlayerExtents) const;
    void CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result,
                    const Vec3& box = kPlayerExtents) const;

    // The content flag of the texture lump that makes a brush solid.
    static constexpr int32_t kContentsSolid = 0x1;
    // Crouched, the box is this high (its half: kCrouchExtentY) and the eye
    // goes down by the difference, so that the feet stay where they were.
    static constexpr float kCrouchExtentY = 27;
    static constexpr float kContactEpsilon = 1.0f / 32;  // kept from surfaces; shorter motion stops
    static constexpr float kJumpSpeed = 5 * 45.0f;       // units per second
    static constexpr float kStepHeights[] = {5, 8, 11, 14, 17, 20};
    static constexpr float kSlideFactor = 1.03125f;
    // Slide iterations of one frame; past it the camera stays at the last
    // point a trace reached.
    static constexpr int kMaxSlideIterations = 16;

    const Level& level() const { return level_; }
    // The scratch state of the traces (never nested).
    TreeWalk& Walk() const { return walk_; }

private:
    const Level& level_;
    mutable TreeWalk walk_;
};
