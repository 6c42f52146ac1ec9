// Movement against slanted planes, in maps written record by record: ramps
// that can be walked up and slopes that cannot, low slanted steps on either
// side of the wall limit, and a box pushed into the wedge between two
// slanted walls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "record_brushes.h"
#include "world/movement_maps.h"

namespace {

using brushmap::BoxSides;
using brushmap::BrushMap;
using brushmap::Ramp;
using movetest::Scene;

constexpr float kPi = 3.14159265f;
constexpr float kFacingPlusX = kPi / 2;  // the yaw that walks along +x

// The floor: its top is at y = 0.
brushmap::Brush Ground() { return BoxSides({-2048, -64, -2048}, {2048, 0, 2048}); }

// ---------------------------------------------------------------- ramps

struct RampCase {
    float degrees;
    bool climbs;
};

void PrintTo(const RampCase& c, std::ostream* os) {
    *os << c.degrees << " degrees (normal y " << std::cos(c.degrees * kPi / 180) << ")"
        << (c.climbs ? ": walked up" : ": cannot be climbed");
}

class RampWalk : public ::testing::TestWithParam<RampCase> {};

// A slope whose normal has a y above 0.5 is a floor: walked up to the
// plateau 100 units above, and stood on with at most a slow creep down. A
// slope of 60 degrees or more is none: the box stops at its foot, and put
// on it, slides down to the floor.
TEST_P(RampWalk, FloorsAreWalkedUpAndSteeperSlopesSlide) {
    const RampCase& c = GetParam();
    constexpr float kFoot = 100, kTop = 100;
    Scene s;
    ASSERT_TRUE(s.Load(BrushMap({Ground(), Ramp(c.degrees, kFoot, kTop, 2000, 200)}), {0, 46, 0}));
    s.Place({0, 46, 0}, kFacingPlusX);
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 300; ++i) s.Frame(16, kActionForward);
    if (c.climbs) {
        EXPECT_NEAR(s.body.position.y, kTop + 45, 0.1f);
        EXPECT_GT(s.body.position.x, kFoot + kTop / std::tan(c.degrees * kPi / 180));
    } else {
        // At most a few units up the slope, never onto the plateau.
        EXPECT_LT(s.body.position.x, kFoot);
        EXPECT_LT(s.body.position.y, 45 + 10);
    }
    EXPECT_FALSE(movetest::InsideSolid(s.world, s.body.position));

    // Put on the slope where it is 50 high, the box just clear of it.
    const float tangent = std::tan(c.degrees * kPi / 180);
    const float x = kFoot + 50 / tangent;
    const float y = (x + 20 - kFoot) * tangent + 45 + 1;
    s.Place({x, y, 0});
    for (int i = 0; i < 100; ++i) s.Frame(16);
    if (c.climbs) {
        EXPECT_GT(s.body.position.y, y - 12);  // creeps, does not slide off
    } else {
        EXPECT_NEAR(s.body.position.y, 45, 0.1f);  // down on the floor
        EXPECT_LT(s.body.position.x, kFoot - 20 + 1);
    }
    EXPECT_FALSE(movetest::InsideSolid(s.world, s.body.position));
}

INSTANTIATE_TEST_SUITE_P(Angles, RampWalk,
                         ::testing::Values(RampCase{30, true}, RampCase{45, true}, RampCase{59, true},
                                           RampCase{60, false}, RampCase{65, false}),
                         [](const auto& c) { return std::to_string(int(c.param.degrees)) + "Degrees"; });

// ---------------------------------------------------------------- slanted steps

struct StepCase {
    float degrees;
    bool steppedOnto;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "a step of 16 with a face at " << c.degrees << " degrees (normal y " << std::cos(c.degrees * kPi / 180)
        << ")" << (c.steppedOnto ? ": stepped onto" : ": blocks");
}

class SlantedStep : public ::testing::TestWithParam<StepCase> {};

// The box steps up only against a wall, a face whose normal has a y within
// 0.4 of 0; a face between a wall and a floor is slid against.
TEST_P(SlantedStep, OnlyAWallIsSteppedOnto) {
    const StepCase& c = GetParam();
    Scene s;
    ASSERT_TRUE(s.Load(BrushMap({Ground(), Ramp(c.degrees, 100, 16, 2000, 200)}), {0, 46, 0}));
    s.Place({0, 46, 0}, kFacingPlusX);
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 200; ++i) s.Frame(16, kActionForward);
    if (c.steppedOnto) {
        EXPECT_NEAR(s.body.position.y, 16 + 45, 0.1f);
        EXPECT_GT(s.body.position.x, 200);
    } else {
        // Slid a little way up the face at most, never onto the step.
        EXPECT_LT(s.body.position.y, 16 + 45 - 4);
        EXPECT_LT(s.body.position.x, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, SlantedStep, ::testing::Values(StepCase{63, false}, StepCase{67, true}),
                         [](const auto& c) { return std::to_string(int(c.param.degrees)) + "Degrees"; });

// ---------------------------------------------------------------- wedge

struct WedgeCase {
    const char* name;
    float yaw;         // of the walk, from straight into the wedge
    uint32_t ms;       // frame time
    bool touchesBoth;  // ends in the V's point, against both walls (else against one)
};

void PrintTo(const WedgeCase& c, std::ostream* os) {
    *os << "walking " << c.yaw << " rad off the wedge's axis in frames of " << c.ms << " ms";
}

class Wedge : public ::testing::TestWithParam<WedgeCase> {};

// Two walls, each at 30 degrees to the walk, meet in a V at x = 300 whose
// arms open towards -x: the box meets them with no side of its own parallel
// to either. Pushed into the V it slides from one to the other, its slide
// loop bounded, and stops in the V without ever overlapping either wall.
TEST_P(Wedge, BoxPushedIntoItStopsWithoutPassingEitherWall) {
    const WedgeCase& c = GetParam();
    // The free space is x < 300 - tan(30 degrees) |z|.
    const Vec3 left = Vec3(-std::cos(kPi / 6), 0, -std::sin(kPi / 6));  // the arm at z > 0
    const Vec3 right = Vec3(-std::cos(kPi / 6), 0, std::sin(kPi / 6));  // the arm at z < 0
    const Vec3 apex(300, 0, 0);
    auto wall = [&](const Vec3& n, float zSign) {
        return brushmap::Brush{{n, Dot(n, apex)}, {{1, 0, 0}, 2000},     {{0, 1, 0}, 500},
                               {{0, -1, 0}, 64},  {{0, 0, zSign}, 2000}, {{0, 0, -zSign}, 0}};
    };
    Scene s;
    ASSERT_TRUE(s.Load(BrushMap({Ground(), wall(left, 1), wall(right, -1)}), {0, 46, 0}));
    s.Place({0, 46, 0}, kFacingPlusX + c.yaw);
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 400; ++i) {
        s.Frame(c.ms, kActionForward);
        ASSERT_FALSE(movetest::InsideSolid(s.world, s.body.position)) << i << " " << movetest::Text(s.body.position);
    }
    // Where it stopped: the gap between the box's nearest corner and each
    // wall (the box's corners at x + 20 and z -20 or +20). A stopped box
    // keeps about a unit from what it pushes against.
    const Vec3& p = s.body.position;
    float gaps[2];
    int k = 0;
    for (const Vec3& n : {left, right}) gaps[k++] = Dot(n, p + Vec3(20, 0, n.z < 0 ? 20.0f : -20.0f)) - Dot(n, apex);
    EXPECT_GE(std::min(gaps[0], gaps[1]), 0) << movetest::Text(p);
    EXPECT_LT(std::min(gaps[0], gaps[1]), 2) << movetest::Text(p);
    if (c.touchesBoth) {
        EXPECT_LT(std::max(gaps[0], gaps[1]), 2) << movetest::Text(p);
    }
    EXPECT_LT(p.y, 45 + 1);  // on the floor, not up a wall
}

INSTANTIATE_TEST_SUITE_P(Approaches, Wedge,
                         ::testing::Values(WedgeCase{"StraightIn", 0, 16, true},
                                           WedgeCase{"SlightlyLeft", 0.2f, 16, true},
                                           // Long frames run out of slide iterations
                                           // and stop where the last trace got to.
                                           WedgeCase{"LongFrames", 0.2f, 100, false},
                                           WedgeCase{"IntoTheLeftWall", 0.5f, 16, false},
                                           WedgeCase{"IntoTheRightWall", -0.5f, 16, false}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
