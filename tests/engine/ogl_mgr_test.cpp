// The OpenGL device: projection on resize, presentation, release, error text.
#include "engine/ogl_mgr.h"
#include "gfx/gl_error.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/log.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "text/text_mgr.h"

namespace hl = plat::headless;

namespace {

// Read back from OpenGL rather than from the device object, so the tests see what really reached
// the driver.
struct Projection {
    GLint viewport[4];
    float aspect;  // recovered from the projection matrix
    float fovDeg;  // vertical field of view recovered from it
};

// A symmetric perspective matrix holds f / aspect in m[0] and f in m[5], where f is the cotangent
// of half the vertical angle. So m[5] / m[0] is the aspect, and m[5] = 1 gives 2 * atan(1) = 90
// degrees. Other kinds of matrix give meaningless numbers here.
Projection CurrentProjection() {
    Projection p{};
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    p.aspect = m[5] / m[0];
    p.fovDeg = static_cast<float>(2.0 * std::atan(1.0 / m[5]) * 180.0 / 3.14159265358979);
    return p;
}

// The device is one object shared by all tests, so its field of view and callbacks are put back
// both before and after each test; a callback left set would run in the next one.
class Device : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        hl::Reset();
        OglMgr& o = OglMgr::Get();
        o.fov = 75.0f;
        o.resizeCallback = nullptr;
        o.frameCallback = nullptr;
        o.releaseCallback = nullptr;
        o.initCallback = nullptr;
    }
    void TearDown() override {
        OglMgr& o = OglMgr::Get();
        o.fov = 75.0f;
        o.resizeCallback = nullptr;
        o.frameCallback = nullptr;
        o.releaseCallback = nullptr;
        hl::Reset();
    }
};

TEST_F(Device, ResizeSetsViewportAndAspect) {
    struct Case {
        int32_t w, h;
        GLint vw, vh;
        float aspect;
    };
    // A height of 0 is raised to 1 before the division, so 800x0 has the aspect 800 / 1 and the
    // viewport never has zero height.
    const Case cases[] = {
        {800, 600, 800, 600, 800.0f / 600.0f},
        {800, 0, 800, 1, 800.0f},  // a window dragged to no height
        {0, 0, 0, 1, 1.0f},        // minimised: 0 / 1 = 0 is replaced by 1
        {640, 1, 640, 1, 640.0f},
        {300, 900, 300, 900, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        OglMgr::Get().Resize(c.w, c.h);
        Projection p = CurrentProjection();
        EXPECT_EQ(p.viewport[0], 0);
        EXPECT_EQ(p.viewport[1], 0);
        EXPECT_EQ(p.viewport[2], c.vw) << c.w << "x" << c.h;
        EXPECT_EQ(p.viewport[3], c.vh) << c.w << "x" << c.h;
        // The tolerance grows with the aspect, since float error does: 0.08 at 800, but about
        // 0.00003 at one third.
        EXPECT_NEAR(p.aspect, c.aspect, c.aspect * 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(p.fovDeg, 75.0f, 1e-3f);
    }
    // The modelview matrix is selected and reset afterwards.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// Assigning the field alone leaves the matrix in OpenGL as it was; the angle is read when a resize
// builds the projection.
TEST_F(Device, FieldOfViewTakesEffectAtTheNextResize) {
    OglMgr::Get().Resize(800, 600);
    OglMgr::Get().fov = 90.0f;
    EXPECT_NEAR(CurrentProjection().fovDeg, 75.0f, 1e-3f);
    OglMgr::Get().Resize(800, 600);
    EXPECT_NEAR(CurrentProjection().fovDeg, 90.0f, 1e-3f);
}

TEST_F(Device, SetPerspectiveReplacesBadArguments) {
    // The height of -5 becomes 1 and the aspect of -2 becomes 1. The aspect is not worked out
    // again from the corrected size, which would give 400.
    OglMgr::Get().SetPerspective(400, -5, -2.0f);
    Projection p = CurrentProjection();
    EXPECT_EQ(p.viewport[3], 1);
    EXPECT_NEAR(p.aspect, 1.0f, 1e-4f);
}

// The frames' frustum and sprite axes come from the kept matrix, not from
// OpenGL: it must be the very floats the driver holds, or culling moves.
TEST_F(Device, KeptProjectionIsTheOneOpenGlHolds) {
    struct Case {
        float fov, zNear, zFar;
        int32_t width, height;
        float aspect;
    } cases[] = {
        {75.0f, 0.1f, 5000.0f, 800, 600, 800.0f / 600.0f},
        {75.0f, 0.1f, 5000.0f, 640, 480, 4.0f / 3.0f},
        {90.0f, 1.0f, 100.0f, 333, 77, 333.0f / 77.0f},
        {60.0f, 0.5f, 10000.0f, 64, 64, 1.0f},
        {75.0f, 0.1f, 5000.0f, 400, -5, -2.0f},
        {13.7f, 3.0f, 7.0f, 1920, 1080, 1.7777778f},
    };
    OglMgr& o = OglMgr::Get();
    // The fixture does not reset the clip planes, so this test keeps the old values and puts them
    // back at the end.
    const float savedNear = o.zNear, savedFar = o.zFar;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fov) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        o.fov = c.fov;
        o.zNear = c.zNear;
        o.zFar = c.zFar;
        // Fills the kept matrix and the one in OpenGL in the same call; the row with -5 and -2
        // checks that both get the corrected arguments.
        o.SetPerspective(c.width, c.height, c.aspect);
        GLfloat held[16];
        glGetFloatv(GL_PROJECTION_MATRIX, held);
        // Compared without a tolerance on purpose: a difference in the last bit already counts as
        // a failure.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(o.projection.m[i], held[i]) << "element " << i;
    }
    o.zNear = savedNear;
    o.zFar = savedFar;
}

// Start at -1, a size the test never passes, so a callback that did not run cannot look like one
// that did.
int32_t g_resizeW = -1, g_resizeH = -1;
void RecordResize(int32_t w, int32_t h) {
    g_resizeW = w;
    g_resizeH = h;
}

TEST_F(Device, ResizeCallbackReplacesTheDefaultProjection) {
    OglMgr::Get().Resize(800, 600);
    OglMgr::Get().resizeCallback = RecordResize;
    // The callback gets the height as given, 0, not the 1 that the default projection would use.
    OglMgr::Get().Resize(320, 0);
    EXPECT_EQ(g_resizeW, 320);
    EXPECT_EQ(g_resizeH, 0);
    // Still the width of the first resize: with a callback set, the device leaves the viewport to
    // it.
    EXPECT_EQ(CurrentProjection().viewport[2], 800);  // untouched
}

// Global because the callback is a plain function with no state of its own; the test clears it
// before use.
std::vector<uint32_t> g_frames;
void RecordFrame(uint32_t ms) { g_frames.push_back(ms); }

TEST_F(Device, FrameRunsTheCallbackAndPresentTextSwaps) {
    g_frames.clear();
    OglMgr::Get().frameCallback = RecordFrame;
    OglMgr::Get().Frame(17);
    EXPECT_EQ(g_frames, std::vector<uint32_t>{17});
    EXPECT_EQ(hl::SwapCount(), 0);  // the caller swaps after Frame
    // Unlike Frame this swaps by itself, so the count goes from 0 to 1 while the list of frames
    // stays at one entry.
    OglMgr::Get().PresentText(3);
    EXPECT_EQ(hl::SwapCount(), 1);
    EXPECT_EQ(g_frames.size(), 1u);  // presenting runs no frame callback
    // Both drew the overlay, so its queue is empty afterwards.
    TextMgr::Get().NewItem();
    // The item queued just before is used up by this one call, which brings the count back to 0.
    OglMgr::Get().PresentText(3);
    EXPECT_EQ(TextMgr::Get().ItemCount(), 0u);
}

// The error code is passed in, not fetched from OpenGL, so the test needs neither the fixture nor
// a context. The number is written in decimal: 0x1234 comes out as 4660.
TEST(GlError, WritesTheGluTextAndTheNumber) {
    struct Case {
        GLenum code;
        const char* text;
    };
    const Case cases[] = {
        {GL_NO_ERROR, "no error (ErrNo 0)"},
        {GL_INVALID_ENUM, "invalid enumerant (ErrNo 1280)"},
        {GL_INVALID_VALUE, "invalid value (ErrNo 1281)"},
        {GL_OUT_OF_MEMORY, "out of memory (ErrNo 1285)"},
        {0x1234, "unknown error (ErrNo 4660)"},  // GLU has no text for it
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        WriteGlError(os, c.code);
        EXPECT_EQ(os.str(), c.text);
    }
}

int g_releases = 0;
void CountRelease() { ++g_releases; }

// Ends with no context at all, which is why SetUp asks for one before every test instead of once
// for the suite.
TEST_F(Device, CreateWithoutFontsSucceedsAndReleaseDropsTheContext) {
    TempDir dir;  // no font files here
    g_releases = 0;
    LogCapture cap;
    ASSERT_TRUE(OglMgr::Get().Create(""));
    EXPECT_TRUE(OglMgr::Get().context);
    EXPECT_TRUE(hl::IsContextCurrent());
    EXPECT_EQ(TextMgr::Get().FontCount(), 0u);
    // Failures are logged as the place in brackets and then the text, so this prefix would reveal
    // a failure reported by any method of the device; missing fonts must not cause one.
    EXPECT_EQ(cap.Text().find("[OglMgr::"), std::string::npos);
    OglMgr::Get().releaseCallback = CountRelease;
    OglMgr::Get().Release();
    // The callback is counted after the first Release, before the second call is made.
    EXPECT_EQ(g_releases, 1);
    EXPECT_FALSE(OglMgr::Get().context);
    EXPECT_FALSE(plat::HasContext());
    OglMgr::Get().Release();  // twice is harmless
    EXPECT_FALSE(plat::HasContext());
}

}  // namespace
