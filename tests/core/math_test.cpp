/*
 * Checks the vector, plane, matrix and clamp helpers against small values worked out by hand. Each
 * test stands alone and shares no state. Several inputs sit exactly on the 1/32 tolerance, so
 * changing a comparison from strict to inclusive shows up here.
 */
#include "core/math.h"

#include <gtest/gtest.h>

TEST(Vec3Normalize, ShortVectorsStayUnchangedAndOneThirtySecondIsNormalized) {
    struct Case {
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {{0.01f, 0.0f, 0.02f}, {0.01f, 0.0f, 0.02f}},
        {{0.0f, 0.03125f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    // The cutoff is on length: (0.01, 0, 0.02) is about 0.022 long and comes back as it was, while
    // exactly 1/32 is already scaled to 1.
    for (const Case& c : cases) {
        Vec3 n = c.in.Normalized();
        EXPECT_FLOAT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
        EXPECT_FLOAT_EQ(n.z, c.out.z);
    }
}

TEST(Vec3ApproxEqual, IsPerComponentNotADistance) {
    // The difference (0.03, -0.03, 0.03) is about 0.052 long, over 1/32, yet passes because each
    // component is below it.
    EXPECT_TRUE(ApproxEqual({1, 1, 1}, {1.03f, 0.97f, 1.03f}));
    EXPECT_FALSE(ApproxEqual({1, 1, 1}, {1.03125f, 1, 1}));
    EXPECT_FALSE(ApproxEqual({0, 0, 0}, {0, 0, 0.04f}));
}

TEST(PlaneValue, ZeroOnThePlanePositiveOnTheNormalSide) {
    Plane p(0, 1, 0, -64);
    EXPECT_FLOAT_EQ(p.PlaneValue({5, 64, 7}), 0.0f);
    EXPECT_FLOAT_EQ(p.PlaneValue({0, 100, 0}), 36.0f);
    EXPECT_LT(p.PlaneValue({0, 10, 0}), 0.0f);
    Plane small(0.01f, 0, 0, 5);
    small.NormalizePlane();
    // A normal of length 0.01 is too short to divide by, so w stays 5 too.
    EXPECT_FLOAT_EQ(small.w, 5.0f);
    Plane big(0, 2, 0, 4);
    big.NormalizePlane();
    EXPECT_FLOAT_EQ(big.y, 1.0f);
    EXPECT_FLOAT_EQ(big.w, 2.0f);
}

TEST(Mat4, IdentityTransposeAndRotation) {
    Mat4 a;
    // Sixteen different values, so a swapped or misplaced element cannot go unnoticed.
    for (int i = 0; i < 16; ++i) a.m[i] = static_cast<float>(i * 3 - 7);
    Mat4 p = a * Mat4::Identity();
    Mat4 t = a.Transposed().Transposed();
    Mat4 r0 = a * Mat4::RotationZ(0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p.m[i], a.m[i]);
        EXPECT_FLOAT_EQ(t.m[i], a.m[i]);
        EXPECT_FLOAT_EQ(r0.m[i], a.m[i]);
    }
    Mat4 r = Mat4::RotationZ(kPi / 2);
    Vec4 c0 = r.Column(0);  // image of (1, 0, 0)
    EXPECT_NEAR(c0.x, 0.0f, 1e-6f);
    EXPECT_NEAR(c0.y, 1.0f, 1e-6f);
    // Storage is column-major: row 1, column 2 is element 9.
    EXPECT_FLOAT_EQ(a.At(1, 2), a.m[2 * 4 + 1]);
    Mat4 tr = Mat4::Translation(1, 2, 3);
    EXPECT_FLOAT_EQ(tr.m[12], 1);
    EXPECT_FLOAT_EQ(tr.m[13], 2);
    EXPECT_FLOAT_EQ(tr.m[14], 3);
}

TEST(Mat4, ProductFollowsRowTimesColumn) {
    Mat4 a = Mat4::Scale(2, 3, 4);
    Mat4 b = Mat4::Translation(1, 1, 1);
    Mat4 ab = a * b;  // scale after translate
    // 2 * 1 = 2; the opposite order would leave the translation at 1.
    EXPECT_FLOAT_EQ(ab.At(0, 3), 2);
    EXPECT_FLOAT_EQ(ab.At(1, 3), 3);
    EXPECT_FLOAT_EQ(ab.At(2, 3), 4);
    a *= b;
    EXPECT_FLOAT_EQ(a.At(2, 3), 4);
}

TEST(Clamp, ScalarAndPerComponent) {
    EXPECT_FLOAT_EQ(Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Clamp(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(Clamp(2.0f, 0.0f, 1.0f), 1.0f);
    Vec4 c = Clamp(Vec4(-1, 0.5f, 2, 1), Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(c.x, 0);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.z, 1);
    Vec3 slide = ProjectOnPlane({0, 0, 0}, {10, -5, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(slide.x, 10);
    EXPECT_FLOAT_EQ(slide.y, 0);
}
