// The player's steering by the input: walking, flying and the start of
// jumps, along the view's axes.
#include "world/player_steer.h"

#include "collision/player_body.h"

#include <limits>

#include "view/camera.h"
#include "view/input.h"

namespace {

constexpr float kDiagonalFactor = 0.7f;

}  // namespace

void SteerBody(PlayerBody& body, uint32_t ms, const Input& input, const Camera& view) {
    float step = static_cast<float>(ms) * body.speed;
    body.previousPosition = body.position;

    const bool freeFlight = view.freeFlight;
    const Vec3& f = freeFlight ? view.back : view.walkBack;
    const Vec3& s = freeFlight ? view.right : view.walkRight;
    uint32_t a = input.actions;

    if (!freeFlight && body.jumpTimer <= 0 && body.onGround && (a & kActionJump)) {
        body.jumpTimer = PlayerBody::kJumpTime;
        body.jumping = true;
        body.onGround = false;
    }
    if (!freeFlight && !body.onGround) {
        // In the air (the jump frame included) input does not steer: the
        // motion of the last ground frame carries on.
        body.position = body.position + step * body.motion;
        return;
    }

    // Counts down on every ground frame; saturates instead of wrapping after
    // a very long time on the ground.
    int64_t timer = static_cast<int64_t>(body.jumpTimer) - static_cast<int64_t>(ms);
    body.jumpTimer =
        timer < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(timer);

    bool forward = a & kActionForward, backward = a & kActionBackward;
    bool strafeLeft = a & kActionStrafeLeft, strafeRight = a & kActionStrafeRight;
    if ((forward || backward) && (strafeLeft || strafeRight)) step = step * kDiagonalFactor;
    Vec3 d(0, 0, 0);
    if (forward)
        d = d - f;
    else if (backward)
        d = d + f;
    if (strafeLeft)
        d = d - s;
    else if (strafeRight)
        d = d + s;
    // Flying, upward and downward move along the vertical of the map,
    // whichever way the view looks; upward wins over downward.
    if (freeFlight) {
        if (a & kActionUpward)
            d = d + Vec3(0, 1, 0);
        else if (a & kActionDownward)
            d = d - Vec3(0, 1, 0);
    }
    body.motion = d;
    body.position = body.position + step * d;
}
