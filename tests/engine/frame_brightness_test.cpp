// The brightening of the finished frame: every colour of the viewport times
// the factor (in its range), alpha and depth kept, and the state the frame
// left behind as it was, whatever texturing and blending that state holds.
#include "engine/frame_brightness.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gfx/gl_extensions.h"
#include "support/gl_context.h"

namespace {

// Divisible by four, so each of the four bands is a whole 16 pixels wide.
constexpr int kSize = 64;

// Four bands of greys across the bottom rows, alpha 128.
constexpr int kGreys[4] = {10, 60, 100, 200};

// Draws with clears alone, because glClear obeys the scissor box but ignores texturing, blending
// and the depth test. The first clear sets depth to 0.25 everywhere; the band clears touch colour
// only, so that depth stays.
void DrawBands() {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < 4; ++k) {
        glScissor(k * kSize / 4, 0, kSize / 4, kSize);
        const float g = static_cast<float>(kGreys[k]) / 255.0f;
        // Green gets half the grey, so channels that are mixed up or scaled differently show: grey
        // 100 is stored as 100, 50, 100 with alpha 128.
        glClearColor(g, g * 0.5f, g, 128.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Left on, the box of the last band would confine later drawing to the rightmost 16 columns.
    glDisable(GL_SCISSOR_TEST);
}

// A black texture bound and enabled on the first two units: a pass that
// drew textured would add nothing.
class Black {
public:
    Black() {
        glGenTextures(1, &name_);
        const uint8_t texel[4] = {0, 0, 0, 255};
        const int units = glx::ActiveTexture ? std::min(2, std::max(1, GlExtensions::Get().maxTextureUnits)) : 1;
        // Counts down so that unit 0 is the active one at the end; glIsEnabled and glBindTexture
        // act on the active unit only.
        for (int u = units - 1; u >= 0; --u) {
            if (glx::ActiveTexture) glx::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
            glBindTexture(GL_TEXTURE_2D, name_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            // The default minifying filter wants mipmaps. With level 0 alone the texture would be
            // incomplete and the unit would act as if texturing were off.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glEnable(GL_TEXTURE_2D);
        }
    }
    ~Black() {
        for (int u = 1; u >= 0; --u) {
            if (glx::ActiveTexture) glx::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glDeleteTextures(1, &name_);
    }
    // The object owns the texture name; a copy would delete it a second time.
    Black(const Black&) = delete;
    Black& operator=(const Black&) = delete;

private:
    GLuint name_ = 0;
};

class FrameBrightness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        glViewport(0, 0, kSize, kSize);
    }
    // GL state belongs to the context and outlives the fixture, so what the test sets is put back
    // to the defaults here.
    void TearDown() override {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(FrameBrightness, EveryColourTimesTheFactorInItsRange) {
    struct Case {
        float factor;
        // Factors outside the range take the nearer end, 0.5 becoming 1 and 9 becoming 4; NaN
        // counts as 1, which leaves the frame as drawn.
        float applied;  // the factor in [1, 4]
    } cases[] = {
        {1.0f, 1.0f}, {1.5f, 1.5f}, {2.0f, 2.0f},
        {2.5f, 2.5f}, {3.0f, 3.0f}, {4.0f, 4.0f},
        {0.5f, 1.0f}, {9.0f, 4.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor));
        Black black;
        DrawBands();
        // What a frame leaves on: depth test, culling, blending of its own.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Unlike the default white, so a pass that sets its own colour and does not restore it is
        // noticed.
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
        BrightenFrame(c.factor);

        const std::vector<uint8_t> pixels = ReadPixelsRGBA(0, 0, kSize, kSize);
        for (int k = 0; k < 4; ++k) {
            // Third pixel of band k in the middle row, clear of the band's edges: for band 1 the
            // byte offset is (32 * 64 + 16 + 2) * 4 = 8264.
            const uint8_t* p = &pixels[(static_cast<size_t>(kSize / 2) * kSize + k * kSize / 4 + 2) * 4];
            const int grey = kGreys[k], half = static_cast<int>(std::lround(grey * 0.5));
            // Saturates as the colour buffer does: 100 at 2.5 gives 250, while 200 at 1.5 would be
            // 300 and gives 255.
            auto scaled = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * c.applied))); };
            EXPECT_NEAR(p[0], scaled(grey), 2) << "band " << k;
            EXPECT_NEAR(p[1], scaled(half), 2) << "band " << k;
            EXPECT_NEAR(p[2], scaled(grey), 2) << "band " << k;
            EXPECT_EQ(p[3], 128) << "band " << k << ": alpha";
        }
        float depth = 0;
        // Still the cleared depth; a pass that wrote depth would leave its own value here.
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, 0.25f, 1e-3f);

        // The frame's state is back.
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        // Asks about unit 0, which Black left active and enabled.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLint src = 0, dst = 0, mode = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.2f);
        EXPECT_FLOAT_EQ(colour[3], 0.5f);
        GLboolean masks[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, masks);
        EXPECT_TRUE(masks[0] && masks[1] && masks[2] && masks[3]);
        // TearDown does not reset culling, so it is switched off here.
        glDisable(GL_CULL_FACE);
    }
}

}  // namespace
