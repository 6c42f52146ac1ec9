// PlayerBody: the player's movement state, the one place it is kept. Each
// frame the input steers it along the camera's axes (SteerBody,
// world/player_steer.h), then the
// movement sweeps its box through the map (Collision::MoveCamera) and the
// camera is given its position as the eye. The box is centred on the
// position; crouched it is lower (Collision::kCrouchExtentY).
//
// Nothing here allocates.
#pragma once

#include <cstdint>

#include "core/math.h"

struct PlayerBody {
    // Put at p with nothing carried over: no motion, no fall, no jump.
    void PlaceAt(const Vec3& p);

    static constexpr int32_t kJumpTime = 25;  // ms on the ground before the next jump

    Vec3 position{0, 0, 0};
    Vec3 previousPosition{0, 0, 0};  // position at the start of the last steering; the movement traces from it
    Vec3 velocity{0, 0, 0};          // of gravity and jumps, units per second
    Vec3 gravity{0, -960, 0};        // units per second per second
    Vec3 motion{0, 0, 0};            // direction of the last input-driven motion (not normalized)
    float speed = 0.3f;              // world units per millisecond
    int32_t jumpTimer = 0;           // ms; a jump may start when it is 0 or less
    bool jumping = false;            // set when a jump starts; cleared by the movement
    bool onGround = false;           // written by the movement
    bool crouched = false;           // the lower box (Collision::SetCrouched)
};
