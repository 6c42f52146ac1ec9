// Crouching: the eye and the box go down together, the box fits under a
// ceiling the standing box does not, and one stays down under it until
// there is room to stand.
#include <gtest/gtest.h>

#include "world/movement_maps.h"

namespace movetest {
namespace {

// A floor; over x > 100 a ceiling 70 above it (room for the crouched box,
// 54 high, not for the standing one, 90).
std::vector<mapc::BoxBrush> LowCeiling() { return {Floor(), Box({100, 70, -512}, {1024, 200, 512})}; }

void CrouchedFrames(Scene& s, int n, uint32_t actions) {
    for (int i = 0; i < n; ++i) {
        s.world.SetCrouched(s.body, (actions & kActionCrouch) != 0);
        s.Frame(16, actions & ~kActionCrouch);
    }
}

TEST(Crouch, UnderALowCeilingItStaysDownUntilThereIsRoom) {
    Scene s;
    ASSERT_TRUE(s.Build(LowCeiling(), {0, 60, 0}));
    ASSERT_TRUE(s.Settle());
    const float standing = s.body.position.y;
    EXPECT_NEAR(standing, 45, 0.5f);

    // Down: the eye by the difference of the two boxes.
    CrouchedFrames(s, 10, kActionCrouch);
    EXPECT_TRUE(s.body.crouched);
    EXPECT_NEAR(s.body.position.y, standing - (45 - World::kCrouchExtentY), 0.5f);

    // Standing, the box stops at the ceiling's edge; crouched it walks in
    // (yaw 90 degrees looks along +x).
    s.camera.SetAngles(0, 1.5707964f, 0);
    CrouchedFrames(s, 60, kActionCrouch | kActionForward);
    ASSERT_GT(s.body.position.x, 140) << Text(s.body.position);

    // Let go of crouch under the ceiling: still down, the eye still low.
    CrouchedFrames(s, 20, 0);
    EXPECT_TRUE(s.body.crouched);
    EXPECT_NEAR(s.body.position.y, World::kCrouchExtentY, 0.5f);

    // Back out into the open (crouch let go): up again.
    s.camera.SetAngles(0, -1.5707964f, 0);
    CrouchedFrames(s, 80, kActionForward);
    EXPECT_LT(s.body.position.x, 80);
    EXPECT_FALSE(s.body.crouched);
    CrouchedFrames(s, 20, 0);
    EXPECT_NEAR(s.body.position.y, standing, 0.5f);
}

TEST(Crouch, StandingTheBoxDoesNotPassUnderTheCeiling) {
    Scene s;
    ASSERT_TRUE(s.Build(LowCeiling(), {0, 60, 0}));
    ASSERT_TRUE(s.Settle());
    s.camera.SetAngles(0, 1.5707964f, 0);
    CrouchedFrames(s, 60, kActionForward);
    EXPECT_LT(s.body.position.x, 100 - 20 + 0.5f) << Text(s.body.position);
}

}  // namespace
}  // namespace movetest
