// Walking and turning through the viewer's frames, with the keys of the
// shipped bindings (w forward, d strafe_right) and the mouse, on a plain
// hall 2048 units square whose one player start is in the middle, out of
// reach of every wall: the distance walked is the time held at the walking
// speed whatever the frame rate, the mouse turns the view about the axis
// its motion asks for and no further at 30 frames a second than at 300.
#include <gtest/gtest.h>

#include <cmath>

#include "app/viewer_run.h"

namespace {

using viewertest::Eye;
using viewertest::EyeOf;
namespace hl = plat::headless;

constexpr float kSpeed = 0.3f;  // units per millisecond
constexpr float kEyeHeight = 45.0f;
constexpr float kPi = 3.14159265f;

struct Pose {
    Eye eye;
    float yaw, pitch;
};
Pose Now() { return {EyeOf(g_camera), g_camera.yaw, g_camera.pitch}; }

float Moved(const Pose& a, const Pose& b) { return std::hypot(b.eye.x - a.eye.x, b.eye.y - a.eye.y); }

// Degrees between the move from a to b and the file-frame axis (ux, uy).
float DegreesOff(const Pose& a, const Pose& b, float ux, float uy) {
    const float dx = b.eye.x - a.eye.x, dy = b.eye.y - a.eye.y;
    const float c = (dx * ux + dy * uy) / (std::hypot(dx, dy) * std::hypot(ux, uy));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 180.0f / kPi;
}

// The file frame's forward and right axes of a yaw (0 looks along +y,
// positive turns right).
float ForwardX(float yaw) { return std::sin(yaw); }
float ForwardY(float yaw) { return std::cos(yaw); }
float RightX(float yaw) { return std::cos(yaw); }
float RightY(float yaw) { return -std::sin(yaw); }

// The distance of `held` ms at the walking speed: the frame in which the
// key comes up may still count in full (one frame above); the walk along
// the floor comes out a little short of the ideal, by the same share at
// every frame rate (3% below).
void ExpectWalked(float moved, float held, double frameMs) {
    const float frame = static_cast<float>(frameMs);
    EXPECT_GE(moved, 0.97f * kSpeed * held) << held << " ms held";
    EXPECT_LE(moved, kSpeed * (held + frame)) << held << " ms held";
}

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run.Ready());
        run.WriteHall("map/walk_hall.bsp", "Walk hall", {"1024 1024 180"});
    }
    viewertest::ViewerRun run;
    static constexpr int kSettled = 100;  // swaps: loaded and at rest on the floor
};

// Holding w for two seconds walks 600 units along the view, the eye kept
// 45 above the floor, at 60 frames a second and at 250.
TEST_F(Walk, ForwardWalksTheTimeHeldAtEitherFrameRate) {
    float walkedAt[2] = {};
    int n = 0;
    for (const double frameMs : {16.667, 4.0}) {
        SCOPED_TRACE(frameMs);
        viewertest::ViewerRun r;
        ASSERT_TRUE(r.Ready());
        r.WriteHall("map/walk_hall.bsp", "Walk hall", {"1024 1024 180"});
        const int frames = static_cast<int>(std::lround(2000.0 / frameMs));
        Pose start{}, walked{};
        r.At(kSettled, [&] { start = Now(); });
        r.Hold(kSettled, frames, plat::kKeyW);
        r.At(kSettled + frames + 20, [&] { walked = Now(); });
        ASSERT_EQ(r.Run({"--size", "320x240", "map/walk_hall.bsp"}, frameMs), 0);

        // Spawn angle 180 looks along the file's -x: yaw -90 degrees, level.
        EXPECT_NEAR(start.yaw, -90.0f * kPi / 180.0f, 1e-3f);
        EXPECT_NEAR(start.pitch, 0.0f, 1e-6f);
        EXPECT_NEAR(start.eye.x, 1024.0f, 1.0f);
        EXPECT_NEAR(start.eye.y, 1024.0f, 1.0f);
        const float held = static_cast<float>(frames * frameMs);
        ExpectWalked(Moved(start, walked), held, frameMs);
        walkedAt[n++] = Moved(start, walked) / held;
        EXPECT_LT(DegreesOff(start, walked, ForwardX(start.yaw), ForwardY(start.yaw)), 2.0f);
        EXPECT_NEAR(start.eye.z, kEyeHeight, 0.5f);
        EXPECT_NEAR(walked.eye.z, kEyeHeight, 0.5f);
    }
    // Per millisecond held, the two frame rates walk as far.
    EXPECT_NEAR(walkedAt[0] / walkedAt[1], 1.0f, 0.005f);
}

// A move of the mouse to the right turns right, one downwards looks down,
// neither moves the eye; d then strafes along the turned right axis.
TEST_F(Walk, MouseTurnsAndTiltsAndDStrafesAlongTheTurnedAxis) {
    Pose before{}, turned{}, tilted{}, strafed{};
    int at = kSettled;
    run.At(at, [&] {
        before = Now();
        hl::MoveMouse(80, 0);
    });
    at += 40;
    run.At(at, [&] {
        turned = Now();
        hl::MoveMouse(0, 40);
    });
    at += 40;
    run.At(at, [&] { tilted = Now(); });
    run.Hold(at, 100, plat::kKeyD);  // one second at 10 ms a frame
    run.At(at + 140, [&] { strafed = Now(); });
    ASSERT_EQ(run.Run({"--size", "320x240", "map/walk_hall.bsp"}), 0);

    EXPECT_GT(turned.yaw - before.yaw, 0.005f);
    EXPECT_NEAR(turned.pitch, before.pitch, 1e-5f);
    EXPECT_LT(Moved(before, turned), 1.0f);
    EXPECT_GT(tilted.pitch - turned.pitch, 0.002f);
    EXPECT_NEAR(tilted.yaw, turned.yaw, 1e-5f);
    EXPECT_LT(Moved(turned, tilted), 1.0f);

    ExpectWalked(Moved(tilted, strafed), 1000.0f, 10.0);
    EXPECT_LT(DegreesOff(tilted, strafed, RightX(tilted.yaw), RightY(tilted.yaw)), 2.0f);
    EXPECT_NEAR(strafed.eye.z, kEyeHeight, 0.5f);
}

// The same sweep of the mouse (eight steps of 10 pixels, 50 ms apart)
// turns the view as far at 30 frames a second as at 300, which the
// frame-rate counter shows.
TEST_F(Walk, MouseSweepTurnsAsFarAtThirtyFramesASecondAsAtThreeHundred) {
    struct Rate {
        double frameMs;
        float turn = 0, fps = 0;
    };
    Rate rates[] = {{33.333}, {3.333}};
    for (Rate& rate : rates) {
        viewertest::ViewerRun r;
        ASSERT_TRUE(r.Ready());
        r.WriteHall("map/walk_hall.bsp", "Walk hall", {"1024 1024 180"});
        const int settled = static_cast<int>(std::lround(1200.0 / rate.frameMs));
        float yaw = 0;
        r.At(settled, [&] { yaw = g_camera.yaw; });
        for (int i = 0; i < 8; ++i)
            r.At(settled + static_cast<int>(std::lround(50.0 * i / rate.frameMs)), [] { hl::MoveMouse(10, 0); });
        const int done = settled + static_cast<int>(std::lround(800.0 / rate.frameMs));
        r.At(done, [&] { rate.turn = g_camera.yaw - yaw; });
        r.At(done + static_cast<int>(std::lround(2200.0 / rate.frameMs)),
             [&] { rate.fps = WinMgr::Get().fpsCounter.fps; });
        ASSERT_EQ(r.Run({"--size", "320x240", "map/walk_hall.bsp"}, rate.frameMs), 0);
    }
    const Rate& slow = rates[0];
    const Rate& fast = rates[1];
    EXPECT_NEAR(slow.fps, 30.0f, 1.0f);
    EXPECT_NEAR(fast.fps, 300.0f, 5.0f);
    EXPECT_GT(slow.turn, 0.01f);
    EXPECT_GT(fast.turn, 0.01f);
    EXPECT_NEAR(slow.turn / fast.turn, 1.0f, 0.05f);
}

}  // namespace
