// The camera's turning over single frames, its axes and its view matrix.
#include "view/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/input.h"

namespace {

// EXPECT, not ASSERT, so a mismatch in x does not hide those in y and z; the text in what tells
// which axis or point failed.
void ExpectVec(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The frame's update reads this frame's input and the window's client size.
TEST(CameraUpdate, ReadsTheInputAndTheWindowSize) {
    // Input::Get() hands out a shared object, so the two fields changed here are saved and put
    // back at the end; otherwise a held forward key and 40 counts of motion would stay in it for
    // later tests.
    Input& in = Input::Get();
    const uint32_t actions = in.actions;
    const Vec3 motion = in.mouseMotion;
    in.actions = kActionForward;
    in.mouseMotion.Set(40, 0, 0);
    Camera cam;
    cam.Update(10, in, 400, 300);
    // A motion of 40 across a width of 400 is a tenth, so the yaw is 0.1 * kMouseFrameMs * pi.
    // Neither the frame time of 10 nor the height of 300 enters the result.
    EXPECT_NEAR(cam.yaw, 40.0f / 400 * Camera::kMouseFrameMs * kPi, 1e-5f);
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
    // The pitch of 0.8 would tilt the full axes; the walking axes must follow the yaw alone, so
    // their y stays 0.
    cam.SetAngles(0.8f, kPi / 2, 0);
    cam.UpdateVectors();
    ExpectVec(cam.walkBack, {-1, 0, 0}, "walk back");
    ExpectVec(cam.walkRight, {0, 0, 1}, "walk right");
    cam.freeFlight = true;
    // At yaw 0 a recomputed walkBack would be (0, 0, 1); in free flight the earlier value must
    // survive.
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
        // The point is a column vector with an implied w of 1, so column 3 carries the
        // translation. The bottom row is left out here and checked on its own below.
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
    // The axes are set by hand, without UpdateVectors, which would derive them anew from the
    // angles. The rows get length 1, but the translation uses the raw axes: -(2 * 1) = -2 and -(4
    // * 2) = -8.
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
        // One second turns 120 degrees right, be it 1000 updates of 1 ms or 4 of 250 ms; the half
        // second to the left then takes 60 off.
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
