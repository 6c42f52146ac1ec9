// The headless OpenGL context: format, drawing and read-back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gfx/gl_extensions.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/gl_context.h"

namespace {

// Draws into the headless context, reads pixels back, and checks its buffers, its extension
// registry and the numbering of pixel formats. Each test first calls EnsureGlContext and ends
// there if no context can be had, since the GL calls after it need a current one.
TEST(HeadlessContext, ClearColourIsReadBack) {
    ASSERT_TRUE(EnsureGlContext());
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> px = ReadPixelsRGBA(10, 10, 2, 1);
    ASSERT_EQ(px.size(), 8u);
    EXPECT_EQ(px[0], 255);
    // 0.5 of 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    std::vector<uint8_t> all = plat::headless::ReadFramebuffer();
    // The cast comes first so that the whole product is computed as size_t; each pixel takes 4
    // bytes.
    ASSERT_EQ(all.size(), static_cast<size_t>(plat::headless::ClientWidth()) * plat::headless::ClientHeight() * 4);
    EXPECT_EQ(all[0], 255);
}

TEST(HeadlessContext, HasTheRequestedBuffers) {
    ASSERT_TRUE(EnsureGlContext());
    GLint bits[6] = {};
    // Same order as the expected values below, since bits[i] receives the answer for names[i].
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) glGetIntegerv(names[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 24);
    EXPECT_EQ(bits[5], 8);
    // A compatibility context: fixed-function calls raise no error.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // OpenGL keeps an error until it is asked for, so this also covers the glGetIntegerv calls
    // above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(HeadlessContext, RegistryIsFilled) {
    ASSERT_TRUE(EnsureGlContext());
    const GlExtensions& ext = GlExtensions::Get();
    EXPECT_TRUE(ext.gl_version_1_3);
    EXPECT_GE(ext.maxTextureUnits, 2);
    // Calling through a null function pointer would crash, so the entry points must have been
    // resolved.
    EXPECT_NE(glx::ActiveTexture, nullptr);
    EXPECT_NE(glx::ClientActiveTexture, nullptr);
    EXPECT_NE(glx::TexImage3D, nullptr);
    EXPECT_NE(glx::CompressedTexImage2D, nullptr);
    // The EGL extension string holds no wgl_ names.
    EXPECT_FALSE(ext.wgl_arb_pbuffer);
}

TEST(HeadlessContext, DescribesTheChosenFormat) {
    plat::PixelFormat want;
    want.colorBits = 32;
    want.depthBits = 24;
    want.stencilBits = 8;
    const int format = plat::ChoosePixelFormat(want);
    // Valid format numbers start at 1; 0 means that nothing fits, as the last check of this test
    // expects.
    ASSERT_GE(format, 1);
    plat::PixelFormat got;
    ASSERT_TRUE(plat::DescribePixelFormat(format, got));
    EXPECT_EQ(got.colorBits, 32);
    EXPECT_EQ(got.depthBits, 24);
    EXPECT_EQ(got.stencilBits, 8);
    EXPECT_FALSE(plat::DescribePixelFormat(0, got));
    EXPECT_FALSE(plat::DescribePixelFormat(format + 100, got));

    // Differs from the accepted request only in its depth, so the depth alone causes the refusal.
    plat::PixelFormat tooDeep = want;
    tooDeep.depthBits = 64;  // no EGL configuration has a depth buffer this deep
    EXPECT_EQ(plat::ChoosePixelFormat(tooDeep), 0);
}

}  // namespace
