/*
 * Gets an OpenGL context current by the shortest route that works, and copies framebuffer pixels
 * out of it. The read-back needs that context, so EnsureGlContext must have succeeded first.
 */
#include "support/gl_context.h"

#include <GL/gl.h>

#include <cstdio>

#include "gfx/gl_extensions.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

void IgnoreMessage(const plat::Message&) {}

bool Fail(const char* what) {
    std::fprintf(stderr, "EnsureGlContext: %s\n", what);
    return false;
}

}  // namespace

bool EnsureGlContext(int w, int h) {
    if (plat::headless::IsContextCurrent()) return true;
    // A context that exists but is not current is bound again; w and h are not applied, so its
    // viewport stays as it was.
    if (plat::HasContext() && plat::MakeCurrent(true)) {
        GlExtensions::Get().Load();
        return true;
    }
    plat::RegisterWindowClass("orv_test_class", IgnoreMessage);
    if (!plat::CreateMainWindow("orv_test_class", "test", {w, h})) return Fail("no window");
    plat::PixelFormat want;
    want.colorBits = 32;
    want.depthBits = 24;
    want.stencilBits = 8;
    const int format = plat::ChoosePixelFormat(want);
    if (format == 0) return Fail("no pixel format");
    if (!plat::SetPixelFormat(format)) return Fail("cannot set the pixel format");
    if (!plat::CreateContext()) return Fail("cannot create a context");
    if (!plat::MakeCurrent(true)) return Fail("cannot make the context current");
    glViewport(0, 0, w, h);
    GlExtensions::Get().Load();
    return true;
}

std::vector<uint8_t> ReadPixelsRGBA(int x, int y, int w, int h) {
    // A negative size would become huge in the size_t casts below.
    if (w <= 0 || h <= 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    GLint pack = 4;
    // Rows must be tightly packed to fit the vector: at alignment 8, a 3-pixel row of 12 bytes
    // would take 16, and a second row would overrun it.
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return pixels;
}
