// The camera's turning, walking, flying and jumping over single frames, and
// its view matrix.
#include "view/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/input.h"

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

struct Frame {
    const char* name;
    // before the frame
    bool freeFlight = false;
    bool onGround = true;
    float pitch = 0, yaw = 0;
    Vec3 motion{0, 0, 0};
    int32_t jumpTimer = 0;
    // this frame's input
    uint32_t actions = 0;
    Vec3 mouse{0, 0, 0};
    uint32_t ms = 10;  // step = 3 units at the default speed
    int width = 800, height = 600;
    // after the frame; the camera starts at (0, 0, 0)
    Vec3 position{0, 0, 0};
    Vec3 newMotion{0, 0, 0};
    float newPitch = 0, newYaw = 0;
    int32_t newJumpTimer = -10;
    bool jumping = false;
    bool newOnGround = true;
};

TEST(CameraUpdate, OneFrame) {
    const Frame frames[] = {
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
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        Camera cam;
        cam.freeFlight = f.freeFlight;
        cam.onGround = f.onGround;
        cam.SetAngles(f.pitch, f.yaw, 0);
        cam.motion = f.motion;
        cam.jumpTimer = f.jumpTimer;
        cam.previousPosition.Set(9, 9, 9);
        Input in;
        in.actions = f.actions;
        in.mouseMotion = f.mouse;
        cam.Update(f.ms, in, f.width, f.height);
        ExpectVec(cam.previousPosition, {0, 0, 0}, "previous position");
        ExpectVec(cam.position, f.position, "position");
        ExpectVec(cam.motion, f.newMotion, "motion");
        EXPECT_NEAR(cam.pitch, f.newPitch, 1e-5f);
        EXPECT_NEAR(cam.yaw, f.newYaw, 1e-5f);
        EXPECT_EQ(cam.jumpTimer, f.newJumpTimer);
        EXPECT_EQ(cam.jumping, f.jumping);
        EXPECT_EQ(cam.onGround, f.newOnGround);
    }
}

TEST(CameraUpdate, JumpCycle) {
    Camera cam;
    cam.freeFlight = false;
    cam.onGround = true;
    Input in;
    in.actions = kActionJump;
    cam.Update(10, in, 800, 600);
    ASSERT_TRUE(cam.jumping);
    EXPECT_EQ(cam.jumpTimer, 25);
    // The movement code clears the flag and lands the camera some frames later.
    cam.jumping = false;
    for (int i = 0; i < 3; ++i) cam.Update(10, in, 800, 600);
    EXPECT_EQ(cam.jumpTimer, 25);  // frozen in the air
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
        cam.onGround = true;
        cam.Update(l.ms, in, 800, 600);
        EXPECT_EQ(cam.jumping, l.jumps);
        EXPECT_EQ(cam.jumpTimer, l.timer);
    }
}

TEST(CameraUpdate, LongGroundTimeDoesNotWrapTheJumpTimer) {
    Camera cam;
    cam.freeFlight = false;
    cam.onGround = true;
    cam.jumpTimer = -2000000000;
    Input in;
    cam.Update(4000000000u, in, 800, 600);
    EXPECT_LE(cam.jumpTimer, 0);
    in.actions = kActionJump;
    cam.Update(10, in, 800, 600);
    EXPECT_TRUE(cam.jumping);
}

// The frame's update reads this frame's input and the window's client size.
TEST(CameraUpdate, ReadsTheInputAndTheWindowSize) {
    Input& in = Input::Get();
    const uint32_t actions = in.actions;
    const Vec3 motion = in.mouseMotion;
    in.actions = kActionForward;
    in.mouseMotion.Set(40, 0, 0);
    Camera cam;
    cam.Update(10, in, 400, 300);
    EXPECT_NEAR(cam.yaw, 40.0f / 400 * Camera::kMouseFrameMs * kPi, 1e-5f);
    EXPECT_NEAR(cam.position.z, -3 * std::cos(cam.yaw), 1e-4f);  // free flight by default
    in.actions = actions;
    in.mouseMotion = motion;
}

TEST(CameraVectors, AxesFromAngles) {
    struct Case {
        float pitch, yaw, roll;
        Vec3 back, up, right;
    } cases[] = {
        {0, 0, 0, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {0, kPi / 2, 0, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // turned right: looking along +x
        {kPi / 2, 0, 0, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  // looking straight down
        {0, 0, kPi / 2, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  // rolled
    };
    for (const Case& c : cases) {
        Camera cam;
        cam.SetAngles(c.pitch, c.yaw, c.roll);
        cam.UpdateVectors();
        ExpectVec(cam.back, c.back, "back");
        ExpectVec(cam.up, c.up, "up");
        ExpectVec(cam.right, c.right, "right");
    }
}

TEST(CameraVectors, WalkingAxesStayHorizontalAndFreezeInFlight) {
    Camera cam;
    cam.freeFlight = false;
    cam.SetAngles(0.8f, kPi / 2, 0);
    cam.UpdateVectors();
    ExpectVec(cam.walkBack, {-1, 0, 0}, "walk back");
    ExpectVec(cam.walkRight, {0, 0, 1}, "walk right");
    cam.freeFlight = true;
    cam.SetAngles(0, 0, 0);
    cam.UpdateVectors();
    ExpectVec(cam.walkBack, {-1, 0, 0}, "walk back kept");
}

TEST(CameraViewMatrix, MapsTheEyeToTheOriginAndLooksAlongMinusZ) {
    Camera cam;
    cam.SetPosition({10, 20, 30});
    cam.SetAngles(0.3f, 1.2f, 0);
    cam.UpdateVectors();
    Mat4 m;
    Mat4& r = cam.GetViewMatrix(m);
    EXPECT_EQ(&r, &m);
    auto apply = [&](const Vec3& p) {
        return Vec3(m.At(0, 0) * p.x + m.At(0, 1) * p.y + m.At(0, 2) * p.z + m.At(0, 3),
                    m.At(1, 0) * p.x + m.At(1, 1) * p.y + m.At(1, 2) * p.z + m.At(1, 3),
                    m.At(2, 0) * p.x + m.At(2, 1) * p.y + m.At(2, 2) * p.z + m.At(2, 3));
    };
    ExpectVec(apply(cam.position), {0, 0, 0}, "eye");
    ExpectVec(apply(cam.position - 5.0f * cam.back), {0, 0, -5}, "ahead");
    ExpectVec(apply(cam.position + 2.0f * cam.right), {2, 0, 0}, "right");
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.At(3, c), 0);
    EXPECT_FLOAT_EQ(m.At(3, 3), 1);
}

TEST(CameraViewMatrix, RotationRowsAreNormalizedTranslationIsNot) {
    Camera cam;
    cam.SetPosition({1, 2, 3});
    cam.right.Set(2, 0, 0);
    cam.up.Set(0, 4, 0);
    Mat4 m;
    cam.GetViewMatrix(m);
    EXPECT_FLOAT_EQ(m.At(0, 0), 1);
    EXPECT_FLOAT_EQ(m.At(0, 3), -2);
    EXPECT_FLOAT_EQ(m.At(1, 1), 1);
    EXPECT_FLOAT_EQ(m.At(1, 3), -8);
    EXPECT_FLOAT_EQ(m.At(2, 2), 1);
    EXPECT_FLOAT_EQ(m.At(2, 3), -3);
}

}  // namespace

// The turn keys turn at the binding file's rate per second, whatever the
// frame time; held together they cancel.
TEST(CameraTurnKeys, TurnByTheirRatePerSecondAtAnyFrameTime) {
    for (uint32_t ms : {1u, 5u, 20u, 50u, 125u, 250u}) {  // each divides 500
        Camera c;
        c.freeFlight = true;
        Input in;
        in.turnRate = 120.0f;
        in.actions = kActionTurnRight;
        for (uint32_t t = 0; t < 1000; t += ms) c.Update(ms, in, 800, 600);
        EXPECT_NEAR(c.yaw, 120.0f * kPi / 180.0f, 1e-3f) << ms;
        in.actions = kActionTurnLeft;
        for (uint32_t t = 0; t < 500; t += ms) c.Update(ms, in, 800, 600);
        EXPECT_NEAR(c.yaw, 60.0f * kPi / 180.0f, 1e-3f) << ms;
        in.actions = kActionTurnLeft | kActionTurnRight;
        c.Update(ms, in, 800, 600);
        EXPECT_NEAR(c.yaw, 60.0f * kPi / 180.0f, 1e-3f) << ms;
    }
}
