// The frustum of a camera's view through a perspective projection, and the
// box test.
#include "view/frustum.h"

#include <gtest/gtest.h>

#include "view/camera.h"

namespace {

// A 90 degree square projection (near 1, far 100) times the camera's view.
Mat4 ClipOf(const Camera& cam) {
    Mat4 view;
    return Mat4::Perspective(90.0, 1.0, 1.0, 100.0) * cam.GetViewMatrix(view);
}

struct BoxCase {
    const char* name;
    Vec3 min, max;
    bool visible;
};

TEST(FrustumExtract, BoxesAgainstTheCamerasView) {
    struct View {
        const char* name;
        Vec3 eye;
        float yaw;
        BoxCase boxes[8];
    } views[] = {
        {"at the origin, looking along -z",
         {0, 0, 0},
         0,
         {
             {"in front", {-1, -1, -11}, {1, 1, -9}, true},
             {"behind", {-1, -1, 5}, {1, 1, 7}, false},
             {"between the eye and the near plane", {-1, -1, -0.9f}, {1, 1, -0.1f}, false},
             {"beyond the far plane", {-1, -1, -150}, {1, 1, -120}, false},
             {"left of the view", {-100, -1, -11}, {-90, 1, -9}, false},
             {"above the view", {-1, 40, -30}, {1, 50, -20}, false},
             {"straddling the near plane", {-1, -1, -5}, {1, 1, 5}, true},
             {"straddling the left plane", {-15, -1, -11}, {-5, 1, -9}, true},
         }},
        // Planes are in world coordinates: the same tests after moving and turning.
        {"at (100, 0, 0), turned right to look along +x",
         {100, 0, 0},
         kPi / 2,
         {
             {"in front", {109, -1, -1}, {111, 1, 1}, true},
             {"behind", {85, -1, -1}, {95, 1, 1}, false},
             {"where the unturned view would see", {99, -1, -11}, {101, 1, -9}, false},
             {"beyond the far plane", {210, -1, -1}, {220, 1, 1}, false},
             {"left of the view (towards -z)", {109, -1, -60}, {111, 1, -50}, false},
             {"right of the view (towards +z)", {109, -1, 50}, {111, 1, 60}, false},
             {"around the eye", {95, -5, -5}, {105, 5, 5}, true},
             {"straddling the right plane", {109, -1, 5}, {111, 1, 15}, true},
         }},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        Camera cam;
        cam.SetPosition(v.eye);
        cam.SetAngles(0, v.yaw, 0);
        cam.UpdateVectors();
        Frustum frustum;
        frustum.ExtractFrom(ClipOf(cam));
        ASSERT_EQ(frustum.PlaneCount(), 6);
        for (const BoxCase& b : v.boxes) EXPECT_EQ(frustum.IsBoxVisible(b.min, b.max), b.visible) << b.name;
    }
}

TEST(FrustumExtract, PlanesPointInwardsInTheirOrder) {
    Camera cam;
    cam.UpdateVectors();
    Frustum frustum;
    EXPECT_EQ(frustum.PlaneCount(), 0);
    EXPECT_TRUE(frustum.IsBoxVisible({1000, 1000, 1000}, {1001, 1001, 1001}));  // nothing extracted yet
    frustum.ExtractFrom(ClipOf(cam));
    const float h = 0.70710678f;
    struct Case {
        int index;
        Plane plane;
    } cases[] = {
        {Frustum::kNear, {0, 0, -1, -1}},
        // The far plane's normal comes out 2 / 99 long, under the 1/32 that
        // normalization needs: it stays unscaled, which the box test (a sign
        // test) does not mind.
        {Frustum::kFar, {0, 0, 2.0f / 99, 200.0f / 99}},
        {Frustum::kBottom, {0, h, -h, 0}},
        {Frustum::kTop, {0, -h, -h, 0}},
        {Frustum::kLeft, {h, 0, -h, 0}},
        {Frustum::kRight, {-h, 0, -h, 0}},
    };
    for (const Case& c : cases) {
        const Plane& p = frustum.GetPlane(c.index);
        EXPECT_NEAR(p.x, c.plane.x, 1e-4f) << c.index;
        EXPECT_NEAR(p.y, c.plane.y, 1e-4f) << c.index;
        EXPECT_NEAR(p.z, c.plane.z, 1e-4f) << c.index;
        EXPECT_NEAR(p.w, c.plane.w, 1e-3f) << c.index;
    }
    // A second extraction reuses the six planes and follows the new matrices.
    cam.SetPosition({0, 0, -50});
    frustum.ExtractFrom(ClipOf(cam));
    EXPECT_EQ(frustum.PlaneCount(), 6);
    EXPECT_NEAR(frustum.GetPlane(Frustum::kNear).w, -51, 1e-3f);
}

TEST(FrustumBoxTest, EdgesOfTheConservativeTest) {
    // With the identity as clip matrix the volume is the cube [-1, 1] and
    // every plane is exact.
    Frustum cube;
    cube.ExtractFrom(Mat4::Identity());
    // A perspective volume: near 1, far 100, 90 degrees, eye at the origin.
    Frustum persp;
    {
        Mat4 p;
        p.At(0, 0) = 1;
        p.At(1, 1) = 1;
        p.At(2, 2) = -101.0f / 99.0f;
        p.At(2, 3) = -200.0f / 99.0f;
        p.At(3, 2) = -1;
        p.At(3, 3) = 0;
        persp.ExtractFrom(p);
    }
    const struct {
        const char* name;
        const Frustum& frustum;
        BoxCase box;
    } cases[] = {
        {"farthest corner exactly on the left plane", cube, {"", {-3, 0, 0}, {-1, 0.5f, 0.5f}, true}},
        {"just behind the left plane", cube, {"", {-3, 0, 0}, {-1.0001f, 0.5f, 0.5f}, false}},
        {"farthest corner exactly on the top plane", cube, {"", {0, 1, 0}, {0, 2, 0}, true}},
        {"a flat box inside", cube, {"", {0, 0, 0}, {0, 0, 0}, true}},
        {"enclosing the whole volume", cube, {"", {-9, -9, -9}, {9, 9, 9}, true}},
        // Outside, yet wholly behind no single plane: reported visible.
        {"outside beyond the far left edge", persp, {"", {-130, -1, -130}, {-101, 1, -99}, true}},
        {"behind the far plane only", persp, {"", {-1, -1, -130}, {1, 1, -101}, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frustum.IsBoxVisible(c.box.min, c.box.max), c.box.visible) << c.name;
}

}  // namespace
