// Walking through small compiled maps frame by frame: resting on a floor,
// sliding along walls, climbing steps, jumping, and what does not block.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "world/movement_maps.h"

namespace {

using movetest::Box;
using movetest::Floor;
using movetest::Scene;

constexpr float kEps = 1.0f / 32;
constexpr float kGravity = 960;

// ---------------------------------------------------------------- resting

struct RestCase {
    uint32_t ms;
    float startHeight;  // of the eye above the floor
};

void PrintTo(const RestCase& c, std::ostream* os) {
    *os << c.ms << " ms frames, the eye starting " << c.startHeight << " above the floor";
}

class RestOnFloor : public ::testing::TestWithParam<RestCase> {};

// Without motion a frame makes no contact, so the camera is in the air on
// every other frame, gains gravity, and the next frame's small drop lands it
// again. A box put exactly on the floor rests on it too.
TEST_P(RestOnFloor, EyeRests45AboveTheFloorAndContactAlternates) {
    const uint32_t ms = GetParam().ms;
    const float dt = static_cast<float>(ms) * 0.001f;
    Scene s;
    ASSERT_TRUE(s.Build({Floor()}, {0, 60, 0}));
    s.Place({0, GetParam().startHeight, 0});
    for (int i = 0; i < 300; ++i) s.Frame(ms);  // fall and let the landing settle

    // The drop of an air frame is pushed back up by the slide, by a little
    // more than the part of it that went into the floor.
    const float highest = 45 + kEps + 0.07f * kGravity * dt * dt + 1e-3f;
    bool previous = s.body.onGround;
    for (int i = 0; i < 40; ++i) {
        s.Frame(ms);
        SCOPED_TRACE(i);
        EXPECT_NE(s.body.onGround, previous);
        previous = s.body.onGround;
        EXPECT_GE(s.body.position.y, 45 + kEps - 1e-3f);
        EXPECT_LE(s.body.position.y, highest);
        EXPECT_FLOAT_EQ(s.body.position.x, 0);
        EXPECT_FLOAT_EQ(s.body.position.z, 0);
        if (s.body.onGround) {
            EXPECT_EQ(s.body.velocity.y, 0);
        } else {
            EXPECT_FLOAT_EQ(s.body.velocity.y, -kGravity * dt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, RestOnFloor,
                         ::testing::Values(RestCase{7, 60}, RestCase{16, 60}, RestCase{33, 60}, RestCase{50, 60},
                                           RestCase{16, 45}),
                         [](const auto& instance) {
                             return std::to_string(instance.param.ms) + "msFrom" +
                                    std::to_string(int(instance.param.startHeight));
                         });

// ---------------------------------------------------------------- walls

struct SlideCase {
    const char* name;
    Vec3 wallNormal;  // horizontal; the wall's face is 232 units from the origin
    Vec3 wallMin, wallMax;
    Vec3 motion;  // this frame's motion, into the wall at an angle
};

void PrintTo(const SlideCase& c, std::ostream* os) {
    *os << "wall normal " << movetest::Text(c.wallNormal) << ", motion " << movetest::Text(c.motion);
}

class WallSlide : public ::testing::TestWithParam<SlideCase> {};

// One frame into a wall: the box stops 1/32 off the face, the rest of the
// motion is projected onto the wall with the normal scaled by 1.03125 (so a
// little of it points away from the wall), and the slide restarts 1/32 of the
// remainder behind the contact point.
TEST_P(WallSlide, RemainderSlidesAlongTheWallAndEndsSlightlyOff) {
    const SlideCase& c = GetParam();
    const Vec3 n = c.wallNormal;
    const float face = 232;
    Scene s;
    ASSERT_TRUE(s.Build({Floor(), Box(c.wallMin, c.wallMax)}, {0, 46, 0}));

    const float gap = 3;
    const Vec3 start = -(face - 20 - gap) * n + Vec3(0, 45 + kEps + 0.01f, 0);
    s.body.velocity = Vec3(0, 0, 0);
    s.body.previousPosition = start;
    s.body.position = start + c.motion;
    s.world.MoveCamera(s.body, 16);

    // The expected result, from the wall's geometry alone.
    const float into = -Dot(c.motion, n);  // > 0
    const float f = (gap - kEps) / into;
    const Vec3 hit = start + f * c.motion;
    const Vec3 r = start + c.motion - hit;
    const Vec3 remainder = r - (1.03125f * 1.03125f * Dot(r, n)) * n;
    const Vec3 expected = hit + (31.0f / 32) * remainder;

    const Vec3 p = s.body.position;
    EXPECT_NEAR(p.x, expected.x, 2e-3f);
    EXPECT_NEAR(p.y, expected.y, 2e-3f);
    EXPECT_NEAR(p.z, expected.z, 2e-3f);
    const float off = Dot(p, n) + face - 20;  // distance of the box from the face
    EXPECT_GT(off, kEps);
    EXPECT_LT(off, 1);
    EXPECT_FALSE(s.body.onGround);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, WallSlide,
    ::testing::Values(SlideCase{"Diagonal", {0, 0, 1}, {-1024, 0, -264}, {1024, 300, -232}, {4, 0, -4}},
                      SlideCase{"Steep", {0, 0, 1}, {-1024, 0, -264}, {1024, 300, -232}, {1, 0, -5}},
                      SlideCase{"Shallow", {0, 0, 1}, {-1024, 0, -264}, {1024, 300, -232}, {-5, 0, -3.5f}},
                      SlideCase{"FacingMinusX", {-1, 0, 0}, {232, 0, -1024}, {264, 300, 1024}, {4.5f, 0, 2}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Walking into a wall at an angle for many frames keeps sliding along it and
// never reaches it.
TEST(WallWalk, KeepsSlidingAlongTheWall) {
    Scene s;
    ASSERT_TRUE(s.Build({Floor(), Box({-1024, 0, -264}, {1024, 300, -232})}, {0, 46, 0}));
    s.Place({0, 46, -150}, kPi / 4);  // forward is (0.71, 0, -0.71)
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 150; ++i) {
        s.Frame(16, kActionForward);
        EXPECT_GT(s.body.position.z - 20, -232.0f) << i;
    }
    const float off = s.body.position.z - 20 + 232;
    EXPECT_GT(off, kEps - 1e-3f);
    EXPECT_LT(off, 1);
    // 150 frames of 4.8 units, about 0.71 of them along the wall, less what
    // was spent reaching it.
    EXPECT_GT(s.body.position.x, 350);
}

// ---------------------------------------------------------------- steps

struct StepCase {
    float height;
    std::optional<float> rise;  // the height stepped up, or none: blocked
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "a step " << c.height << " high: ";
    if (c.rise)
        *os << "rises " << *c.rise;
    else
        *os << "blocked";
}

// "no ceiling" or "a ceiling N above the box".
std::string CeilingText(const std::optional<float>& gap) {
    return gap ? "a ceiling " + testing::PrintToString(*gap) + " above the box" : "no ceiling";
}

class Steps : public ::testing::TestWithParam<StepCase> {};

// Heights 5, 8, 11, ... 20 are tried in order; the first one whose raised
// motion gets further than the blocked one is taken. The box rests a little
// above the floor, so a height equal to the step's clears it.
TEST_P(Steps, ClimbsWithTheFirstHeightThatClears) {
    const StepCase& c = GetParam();
    Scene s;
    ASSERT_TRUE(s.Build({Floor(), Box({-512, 0, -1000}, {512, c.height, -100})}, {0, 46, 0}));
    ASSERT_TRUE(s.Settle());
    float maxRise = 0;
    for (int i = 0; i < 100; ++i) {
        const float before = s.body.position.y;
        s.Frame(16, kActionForward);
        maxRise = std::fmax(maxRise, s.body.position.y - before);
    }
    const Vec3 p = s.body.position;
    if (c.rise) {
        // The step frame may also carry an air frame's drop of 960 * dt^2.
        EXPECT_GT(maxRise, *c.rise - 0.3f);
        EXPECT_LT(maxRise, *c.rise + 0.01f);
        EXPECT_LT(p.z, -300);
        EXPECT_GE(p.y, c.height + 45 + kEps - 1e-3f);
        EXPECT_LT(p.y, c.height + 45.2f);
    } else {
        EXPECT_LT(maxRise, 0.5f);
        EXPECT_GE(p.z - 20, -100 + kEps - 1e-3f);
        EXPECT_LT(p.y, 45.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, Steps,
                         ::testing::Values(StepCase{10, 11.0f}, StepCase{16, 17.0f}, StepCase{20, 20.0f},
                                           StepCase{21, std::nullopt}),
                         [](const auto& instance) { return "Height" + std::to_string(int(instance.param.height)); });

struct CeilingStepCase {
    const char* name;
    std::optional<float> ceilingGap;  // above the resting box top
    bool climbs;
};

void PrintTo(const CeilingStepCase& c, std::ostream* os) {
    *os << CeilingText(c.ceilingGap) << (c.climbs ? ": climbs" : ": blocked");
}

class StepUnderCeiling : public ::testing::TestWithParam<CeilingStepCase> {};

// A 10-unit step needs the 11-unit height. The ceiling covers only the
// approach, not the step: what refuses the step is the clearance above the
// box, not the room on top of the step.
TEST_P(StepUnderCeiling, ClearanceAboveTheBoxDecides) {
    const CeilingStepCase& c = GetParam();
    std::vector<mapc::BoxBrush> brushes = {Floor(), Box({-512, 0, -1000}, {512, 10, -100})};
    const float restingTop = 90 + kEps;
    if (c.ceilingGap) {
        const float y = restingTop + *c.ceilingGap;
        brushes.push_back(Box({-512, y, -70}, {512, y + 32, 300}));
    }
    Scene s;
    ASSERT_TRUE(s.Build(brushes, {0, 46, 0}));
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 100; ++i) s.Frame(16, kActionForward);
    const Vec3 p = s.body.position;
    if (c.climbs) {
        EXPECT_LT(p.z, -300);
        EXPECT_NEAR(p.y, 10 + 45 + kEps, 0.1f);
    } else {
        EXPECT_GE(p.z - 20, -100 + kEps - 1e-3f);
        EXPECT_NEAR(p.y, 45 + kEps, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ceilings, StepUnderCeiling,
                         ::testing::Values(CeilingStepCase{"NoCeiling", std::nullopt, true},
                                           CeilingStepCase{"RoomForTheHeight", 12.0f, true},
                                           CeilingStepCase{"TooLow", 9.0f, false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// ---------------------------------------------------------------- jumps

struct JumpCase {
    const char* name;
    std::optional<float> ceilingGap;  // above the resting box top
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << CeilingText(c.ceilingGap); }

class Jump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(Jump, RisesAt225AndStopsAtACeiling) {
    const JumpCase& c = GetParam();
    const uint32_t ms = 16;
    const float dt = 0.016f;
    std::vector<mapc::BoxBrush> brushes = {Floor()};
    float ceiling = 0;
    if (c.ceilingGap) {
        ceiling = 90 + kEps + *c.ceilingGap;
        brushes.push_back(Box({-1024, ceiling, -1024}, {1024, ceiling + 32, 1024}));
    }
    Scene s;
    ASSERT_TRUE(s.Build(brushes, {0, 46, 0}));
    for (int i = 0; i < 100; ++i) s.Frame(ms);

    // The jump starts on the first ground frame with the action down.
    int tries = 0;
    for (;; ++tries) {
        ASSERT_LT(tries, 4);
        s.input.actions = kActionJump;
        s.camera.Update(ms, s.input, 800, 600);
        SteerBody(s.body, ms, s.input, s.camera);
        if (s.body.jumping) break;
        s.world.MoveCamera(s.body, ms);
    }
    const float ground = s.body.previousPosition.y;
    s.world.MoveCamera(s.body, ms);
    EXPECT_FALSE(s.body.jumping);
    EXPECT_NEAR(s.body.position.y - ground, 225 * dt, 1e-3f);
    EXPECT_NEAR(s.body.velocity.y, 225 - kGravity * dt, 1e-3f);

    float peak = s.body.position.y;
    bool stopped = false;
    bool landed = false;
    for (int i = 0; i < 120 && !landed; ++i) {
        const float before = s.body.velocity.y;
        s.Frame(ms);
        peak = std::fmax(peak, s.body.position.y);
        if (before > 0 && std::fabs(s.body.velocity.y + kGravity * dt) < 1e-3f) {
            stopped = true;  // the upward speed was zeroed, then gravity added
            if (c.ceilingGap) {
                EXPECT_GT(s.body.position.y + 45, ceiling - 1);
            }
        }
        if (c.ceilingGap) {
            EXPECT_LE(s.body.position.y + 45, ceiling - kEps + 1e-3f);
        }
        landed = s.body.onGround;
    }
    EXPECT_TRUE(landed);
    EXPECT_NEAR(s.body.position.y, 45 + kEps, 0.3f);
    if (c.ceilingGap) {
        EXPECT_TRUE(stopped);
        EXPECT_GT(peak + 45, ceiling - 1);
    } else {
        EXPECT_FALSE(stopped);
        // Sum of 16 ms steps of 225 - 15.36 k while the speed is positive.
        EXPECT_NEAR(peak - ground, 28.2f, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ceilings, Jump,
                         ::testing::Values(JumpCase{"OpenSky", std::nullopt}, JumpCase{"LowCeiling", 20.0f}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// ---------------------------------------------------------------- contents

struct ContentsCase {
    int contents;
    bool blocks;
};

void PrintTo(const ContentsCase& c, std::ostream* os) {
    *os << "wall contents 0x" << std::hex << c.contents << std::dec << (c.blocks ? ": blocks" : ": passed through");
}

class WallContents : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(WallContents, OnlySolidContentBlocks) {
    const ContentsCase& c = GetParam();
    Scene s;
    ASSERT_TRUE(s.Build({Floor(), Box({-512, 0, -116}, {512, 300, -100}, c.contents, "test/other")}, {0, 46, 0}));
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 100; ++i) s.Frame(16, kActionForward);
    if (c.blocks) {
        EXPECT_GE(s.body.position.z - 20, -100 + kEps - 1e-3f);
    } else {
        EXPECT_LT(s.body.position.z, -300);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, WallContents,
                         ::testing::Values(ContentsCase{0x1, true}, ContentsCase{0x21, true}, ContentsCase{0x20, false},
                                           ContentsCase{0, false}),
                         [](const auto& instance) { return "Contents" + std::to_string(instance.param.contents); });

// ---------------------------------------------------------------- frame time 0

struct StillCase {
    const char* name;
    bool resting;  // just landed on the floor; otherwise falling in the air
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << (c.resting ? "resting on the floor" : "falling"); }

class ZeroFrameTime : public ::testing::TestWithParam<StillCase> {};

TEST_P(ZeroFrameTime, MakesNoContactAndKeepsTheVelocity) {
    Scene s;
    ASSERT_TRUE(s.Build({Floor()}, {0, 46, 0}));
    if (GetParam().resting) {
        for (int i = 0; i < 100; ++i) s.Frame(16);
        if (!s.body.onGround) s.Frame(16);
        ASSERT_TRUE(s.body.onGround);
    } else {
        s.Place({0, 300, 0});
        s.body.velocity = Vec3(0, -200, 0);
    }
    const Vec3 position = s.body.position;
    const Vec3 velocity = s.body.velocity;
    s.Frame(0);
    EXPECT_EQ(s.body.position.x, position.x);
    EXPECT_EQ(s.body.position.y, position.y);
    EXPECT_EQ(s.body.position.z, position.z);
    EXPECT_FALSE(s.body.onGround);
    EXPECT_EQ(s.body.velocity.y, velocity.y);
}

INSTANTIATE_TEST_SUITE_P(States, ZeroFrameTime,
                         ::testing::Values(StillCase{"Resting", true}, StillCase{"Falling", false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// ---------------------------------------------------------------- no tree

struct NoTreeCase {
    const char* name;
    bool failedLoad;
};

void PrintTo(const NoTreeCase& c, std::ostream* os) { *os << (c.failedLoad ? "after a failed load" : "no map loaded"); }

class NoTree : public ::testing::TestWithParam<NoTreeCase> {};

// Without nodes nothing is traced: the camera falls freely, through where
// the floor of the failed map would have been.
TEST_P(NoTree, CameraFallsFreely) {
    Scene s;
    if (GetParam().failedLoad) {
        ASSERT_TRUE(EnsureGlContext());
        mapc::MapDesc desc;
        desc.brushes = {Floor()};
        mapc::BspFile file = mapc::Compile(desc);
        file.lumps[bsp::kNodes].clear();
        std::filesystem::create_directories(s.dir.Path() + "/map");
        ASSERT_TRUE(file.WriteFile(s.dir.Path() + "/map/broken.bsp"));
        ASSERT_FALSE(s.world.Load("map/broken.bsp"));
    }
    ASSERT_EQ(Count(s.world.level().nodes), 0);
    s.Place({0, 60, 0});
    const float dt = 0.016f;
    for (int i = 0; i < 30; ++i) {
        const float y = s.body.position.y;
        const float v = s.body.velocity.y;
        s.Frame(16);
        EXPECT_FALSE(s.body.onGround) << i;
        EXPECT_NEAR(s.body.position.y, y + dt * v, 1e-3f) << i;
        EXPECT_NEAR(s.body.velocity.y, v - kGravity * dt, 1e-3f) << i;
    }
    EXPECT_LT(s.body.position.y, 0);
}

INSTANTIATE_TEST_SUITE_P(Worlds, NoTree,
                         ::testing::Values(NoTreeCase{"NeverLoaded", false}, NoTreeCase{"FailedLoad", true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
