// The player's steering by the input over single frames, after the camera
// has turned: walking along the camera's horizontal axes, flying along its
// view, the diagonal step, jumps and their timer.
#include "collision/player_body.h"
#include "world/player_steer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/camera.h"
#include "view/input.h"

namespace {

// The tolerance of 1e-4 absorbs the float rounding of the sines and cosines behind the camera's
// axes. The label tells which vector failed, since one case compares several.
void ExpectVec(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// One frame of the viewer: the camera turns, then its axes steer the body.
void Frame(Camera& cam, PlayerBody& body, uint32_t ms, const Input& in, int width, int height) {
    // The camera has to turn before the body is steered. In the case with a frame time of 0, a
    // mouse motion of 25 on a width of 800 gives 25 / 800 * 16 * pi = pi / 2 of yaw, and the
    // motion expected in that same frame is already (1, 0, 0), not (0, 0, -1).
    cam.Update(ms, in, width, height);
    SteerBody(body, ms, in, cam);
}

// One row of the table below. The defaults describe a body standing on the ground for a 10 ms
// frame without input, so a case names only what differs. Designated initializers must follow the
// order of declaration, so moving a member here breaks the cases that name it.
struct Step {
    const char* name;
    // before the frame
    bool freeFlight = false;
    bool onGround = true;
    // Radians. A positive pitch looks down: flying forward at 0.5 moves y by -3 * sin(0.5). A yaw
    // of pi / 2 turns forward from -z to +x.
    float pitch = 0, yaw = 0;
    Vec3 motion{0, 0, 0};
    // Milliseconds. On the ground a jump needs a value of 0 or less at the start of the frame; 12
    // refuses it and counts down to 2.
    int32_t jumpTimer = 0;
    // this frame's input
    uint32_t actions = 0;
    // Only x and y turn the camera, each measured against the client size: 50 on a width of 800 is
    // 50 / 800 * 16 * pi, exactly pi of yaw.
    Vec3 mouse{0, 0, 0};
    uint32_t ms = 10;  // step = 3 units at the default speed
    int width = 800, height = 600;
    // after the frame; the camera starts at (0, 0, 0)
    Vec3 position{0, 0, 0};
    // A direction, not a distance: the diagonal case expects (1, 0, -1) here while the position
    // moves by 0.7 * 3 = 2.1 on each axis.
    Vec3 newMotion{0, 0, 0};
    // These do not follow the starting angles, so a case that starts with a pitch or yaw has to
    // repeat it here even when nothing turns.
    float newPitch = 0, newYaw = 0;
    // The starting 0 less the 10 ms of the default frame. A case that jumps, stays in the air
    // while walking or changes ms needs its own value.
    int32_t newJumpTimer = -10;
    bool jumping = false;
    bool newOnGround = true;
};

TEST(PlayerBodySteer, OneFrame) {
    const Step frames[] = {
        {.name = "standing still counts the jump timer down"},
        {.name = "forward walks along -z", .actions = kActionForward, .position = {0, 0, -3}, .newMotion = {0, 0, -1}},
        {.name = "forward and backward together move forward",
         .actions = kActionForward | kActionBackward,
         .position = {0, 0, -3},
         .newMotion = {0, 0, -1}},
        {.name = "backward", .actions = kActionBackward, .position = {0, 0, 3}, .newMotion = {0, 0, 1}},
        {.name = "strafe_left wins over strafe_right",
         .actions = kActionStrafeLeft | kActionStrafeRight,
         .position = {-3, 0, 0},
         .newMotion = {-1, 0, 0}},
        {.name = "diagonal: 0.7 of the step along an unnormalized direction",
         .actions = kActionForward | kActionStrafeRight,
         .position = {2.1f, 0, -2.1f},
         .newMotion = {1, 0, -1}},
        {.name = "walking ignores the pitch",
         .pitch = 0.5f,
         .actions = kActionForward,
         .position = {0, 0, -3},
         .newMotion = {0, 0, -1},
         .newPitch = 0.5f},
        {.name = "walking follows the yaw",
         .yaw = kPi / 2,
         .actions = kActionForward,
         .position = {3, 0, 0},
         .newMotion = {1, 0, 0},
         .newYaw = kPi / 2},
        {.name = "free flight follows the pitch",
         .freeFlight = true,
         .pitch = 0.5f,
         .actions = kActionForward,
         .position = {0, -3 * std::sin(0.5f), -3 * std::cos(0.5f)},
         .newMotion = {0, -std::sin(0.5f), -std::cos(0.5f)},
         .newPitch = 0.5f},
        {.name = "flying, upward rises along the map's vertical whatever the pitch",
         .freeFlight = true,
         .pitch = 0.5f,
         .actions = kActionUpward,
         .position = {0, 3, 0},
         .newMotion = {0, 1, 0},
         .newPitch = 0.5f},
        {.name = "flying, upward wins over downward",
         .freeFlight = true,
         .actions = kActionUpward | kActionDownward,
         .position = {0, 3, 0},
         .newMotion = {0, 1, 0}},
        {.name = "flying, downward with forward",
         .freeFlight = true,
         .actions = kActionDownward | kActionForward,
         .position = {0, -3, -3},
         .newMotion = {0, -1, -1}},
        {.name = "walking, upward and downward move nothing", .actions = kActionUpward | kActionDownward},
        {.name = "mouse turns by motion / size x 16 x precision x pi, whatever the frame time",
         .mouse = {80, 12, 0},
         .newPitch = 12.0f / 600 * 16 * 0.5f * kPi,
         .newYaw = 80.0f / 800 * 16 * kPi},
        {.name = "a long frame turns no further",
         .mouse = {80, 12, 0},
         .ms = 2000,
         .position = {0, 0, 0},
         .newPitch = 12.0f / 600 * 16 * 0.5f * kPi,
         .newYaw = 80.0f / 800 * 16 * kPi,
         .newJumpTimer = -2000},
        {.name = "yaw is never wrapped", .yaw = 6.0f, .mouse = {50, 0, 0}, .newYaw = 6.0f + kPi},
        {.name = "pitch stops at 1.1 looking down", .pitch = 1.0f, .mouse = {0, 600, 0}, .newPitch = 1.1f},
        {.name = "pitch stops at -1.1 looking up", .pitch = -1.0f, .mouse = {0, -600, 0}, .newPitch = -1.1f},
        {.name = "a frame time of 0 turns but does not move",
         .actions = kActionForward,
         .mouse = {25, 6, 0},
         .ms = 0,
         .newMotion = {1, 0, 0},
         .newPitch = 6.0f / 600 * 16 * 0.5f * kPi,
         .newYaw = 25.0f / 800 * 16 * kPi,
         .newJumpTimer = 0},
        {.name = "no client size yet: moves but does not turn",
         .actions = kActionForward,
         .mouse = {50, 50, 0},
         .width = 0,
         .height = 0,
         .position = {0, 0, -3},
         .newMotion = {0, 0, -1}},
        {.name = "in the air the last ground motion carries on",
         .onGround = false,
         .motion = {1, 0, 0},
         .jumpTimer = 25,
         .actions = kActionBackward | kActionStrafeLeft,
         .position = {3, 0, 0},
         .newMotion = {1, 0, 0},
         .newJumpTimer = 25,
         .newOnGround = false},
        {.name = "in the air with keys released",
         .onGround = false,
         .motion = {1, 0, -1},
         .position = {3, 0, -3},
         .newMotion = {1, 0, -1},
         .newJumpTimer = 0,
         .newOnGround = false},
        {.name = "a jump starts and already flies with the old motion",
         .motion = {0, 0, -1},
         .actions = kActionJump | kActionStrafeLeft,
         .position = {0, 0, -3},
         .newMotion = {0, 0, -1},
         .newJumpTimer = 25,
         .jumping = true,
         .newOnGround = false},
        {.name = "no jump while the timer runs", .jumpTimer = 12, .actions = kActionJump, .newJumpTimer = 2},
        {.name = "a jump once the timer is below 0",
         .jumpTimer = -3,
         .actions = kActionJump,
         .newJumpTimer = 25,
         .jumping = true,
         .newOnGround = false},
        {.name = "no jump in the air",
         .onGround = false,
         .jumpTimer = -5,
         .actions = kActionJump,
         .newJumpTimer = -5,
         .newOnGround = false},
        {.name = "no jump in free flight",
         .freeFlight = true,
         .onGround = false,
         .actions = kActionJump,
         .newOnGround = false},
    };
    // Each case gets a fresh camera, body and input, so no motion or timer leaks from one row into
    // the next.
    for (const Step& f : frames) {
        SCOPED_TRACE(f.name);
        Camera cam;
        cam.freeFlight = f.freeFlight;
        cam.SetAngles(f.pitch, f.yaw, 0);
        PlayerBody body;
        body.onGround = f.onGround;
        body.motion = f.motion;
        body.jumpTimer = f.jumpTimer;
        // A value no case could produce, so the check for (0, 0, 0) below passes only if the frame
        // stored the position it started from.
        body.previousPosition.Set(9, 9, 9);
        Input in;
        in.actions = f.actions;
        in.mouseMotion = f.mouse;
        Frame(cam, body, f.ms, in, f.width, f.height);
        ExpectVec(body.previousPosition, {0, 0, 0}, "previous position");
        ExpectVec(body.position, f.position, "position");
        ExpectVec(body.motion, f.newMotion, "motion");
        EXPECT_NEAR(cam.pitch, f.newPitch, 1e-5f);
        EXPECT_NEAR(cam.yaw, f.newYaw, 1e-5f);
        EXPECT_EQ(body.jumpTimer, f.newJumpTimer);
        EXPECT_EQ(body.jumping, f.jumping);
        EXPECT_EQ(body.onGround, f.newOnGround);
    }
}

// Jump is held throughout, so the timer and the ground flag alone decide when the next jump
// starts.
TEST(PlayerBodySteer, JumpCycle) {
    Camera cam;
    cam.freeFlight = false;
    PlayerBody body;
    body.onGround = true;
    Input in;
    in.actions = kActionJump;
    Frame(cam, body, 10, in, 800, 600);
    ASSERT_TRUE(body.jumping);
    EXPECT_EQ(body.jumpTimer, 25);
    // The movement clears the flag and lands the body some frames later.
    body.jumping = false;
    // The first jump took the body off the ground, so these frames neither count the timer down
    // nor start another jump.
    for (int i = 0; i < 3; ++i) Frame(cam, body, 10, in, 800, 600);
    EXPECT_EQ(body.jumpTimer, 25);  // frozen in the air
    // The timer is tested before it is counted down: the third frame starts at 5, refuses the jump
    // and ends at -5, and only the fourth finds it below 0 and resets it to 25.
    struct Landing {
        uint32_t ms;
        bool jumps;
        int32_t timer;
    } landings[] = {
        {10, false, 15},
        {10, false, 5},
        {10, false, -5},
        {10, true, 25},
    };
    for (const Landing& l : landings) {
        // No collision code runs here, so the test itself keeps the body on the ground.
        body.onGround = true;
        Frame(cam, body, l.ms, in, 800, 600);
        EXPECT_EQ(body.jumping, l.jumps);
        EXPECT_EQ(body.jumpTimer, l.timer);
    }
}

TEST(PlayerBodySteer, LongGroundTimeDoesNotWrapTheJumpTimer) {
    Camera cam;
    cam.freeFlight = false;
    PlayerBody body;
    body.onGround = true;
    body.jumpTimer = -2000000000;
    Input in;
    Frame(cam, body, 4000000000u, in, 800, 600);
    EXPECT_LE(body.jumpTimer, 0);
    // Whatever value the long frame left, a timer of 0 or less must let the held key start a jump
    // at once.
    in.actions = kActionJump;
    Frame(cam, body, 10, in, 800, 600);
    EXPECT_TRUE(body.jumping);
}

// Flying is the camera's default: the body moves along the view.
TEST(PlayerBodySteer, FliesAlongTheTurnedView) {
    Input in;
    in.actions = kActionForward;
    in.mouseMotion.Set(40, 0, 0);
    Camera cam;
    PlayerBody body;
    Frame(cam, body, 10, in, 400, 300);
    // The expected value uses the yaw after the frame. The mouse turns the camera by 40 / 400 * 16
    // * pi = 1.6 pi, so from a yaw of 0 the body ends near z = -0.93; steering by the old axes
    // would give -3.
    EXPECT_NEAR(body.position.z, -3 * std::cos(cam.yaw), 1e-4f);
}

// Every field is first given a value that differs from the expected one, so a field that PlaceAt
// leaves alone shows up.
TEST(PlayerBodyPlaceAt, CarriesNothingOver) {
    PlayerBody body;
    body.velocity.Set(0, -200, 0);
    body.motion.Set(1, 0, 0);
    body.jumping = true;
    body.onGround = true;
    body.PlaceAt(Vec3(1, 2, 3));
    ExpectVec(body.position, {1, 2, 3}, "position");
    // Both points coincide, so the placing does not look like a movement from the old place.
    ExpectVec(body.previousPosition, {1, 2, 3}, "previous position");
    ExpectVec(body.velocity, {0, 0, 0}, "velocity");
    ExpectVec(body.motion, {0, 0, 0}, "motion");
    EXPECT_FALSE(body.jumping);
    // The body counts as airborne until something sets the flag again; while walking, it can
    // neither jump nor take a new direction from the keys before that.
    EXPECT_FALSE(body.onGround);
}

}  // namespace
