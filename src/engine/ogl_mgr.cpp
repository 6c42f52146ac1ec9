// OglMgr: pixel format, rendering context, projection and presentation.
#include "engine/ogl_mgr.h"

#include <GL/glu.h>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "text/text_mgr.h"

OglMgr& OglMgr::Get() {
    static OglMgr instance;
    return instance;
}

OglMgr::~OglMgr() {
    // Only when the engine was not shut down in order (a failed start): the
    // normal path has released everything already.
    if (context) Release();
}

plat::PixelFormat OglMgr::RequestedPixelFormat() {
    plat::PixelFormat format;
    format.colorBits = 32;
    format.depthBits = 24;
    format.stencilBits = 8;
    return format;
}

// Each failing step throws to the catch below, so all of them log the same warning block and show
// the same box. The format must be set before Create makes a context from it.
bool OglMgr::SetPixelFormatDescriptor() {
    try {
        plat::PixelFormat wanted = RequestedPixelFormat();
        const int format = plat::ChoosePixelFormat(wanted);
        if (format == 0) throw ErrMsg("could not choose a suitable pixel format");
        plat::PixelFormat chosen;
        if (!plat::DescribePixelFormat(format, chosen)) throw ErrMsg("cannot retrieve pixel format information");
        if (!plat::SetPixelFormat(format)) throw ErrMsg("could not SET a suitable pixel format");
        return true;
    } catch (const ErrMsg& e) {
        LogEntry("!!!!!!!!!!!!!");
        LogEntry("!! WARNING !!");
        LogEntry("!!!!!!!!!!!!!");
        LogEntry("Your Video card does not seem to support the minimum requirements to run this software");
        LogFail("OglMgr::SetPixelFormatDescriptor", e.Message());
        plat::MessageBox("Your video card does not seem to support the minimum requirements to run this software",
                         "Alert");
        return false;
    }
}

// The order matters: pixel format, context, context made current, then the extension registry and
// the fonts, which need a current context. The init callback comes last, so it can use all of
// them.
bool OglMgr::Create(const char* cmdLine) {
    try {
        if (!SetPixelFormatDescriptor()) return false;
        if (!plat::CreateContext()) throw ErrMsg("could not create a context");
        // Set before the remaining steps, so that if one of them fails, Release or the destructor
        // still deletes the context.
        context = true;
        if (!plat::MakeCurrent(true)) throw ErrMsg("could not make the layout context current");
        GlExtensions::Get().Load();
        // A font that fails is logged by TextMgr and skipped.
        TextMgr::Get().LoadFont("font/default.font");
        TextMgr::Get().LoadFont("font/custom.font");
        if (initCallback && !initCallback(cmdLine ? cmdLine : ""))
            throw ErrMsg("Failed during initialization of the OpenGL user function");
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("OglMgr::Create", e.Message());
    }
}

void OglMgr::Resize(int32_t width, int32_t height) {
    // An installed callback replaces the default completely: viewport and `projection` then change
    // only if it calls SetPerspective itself.
    if (resizeCallback) {
        resizeCallback(width, height);
        return;
    }
    // Dividing in double keeps the fraction: 800 x 600 gives 1.333. A minimised 0 x 0 window gives
    // 0 / 1 = 0, which SetPerspective turns into an aspect of 1.
    const double h = height > 1 ? static_cast<double>(height) : 1.0;
    SetPerspective(width, height, static_cast<float>(width / h));
}

void OglMgr::SetPerspective(int32_t width, int32_t height, float aspect) {
    if (height < 1) height = 1;
    if (aspect <= 0.0f) aspect = 1.0f;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(static_cast<double>(fov), static_cast<double>(aspect), static_cast<double>(zNear),
                   static_cast<double>(zFar));
    // Built from the same four values as the gluPerspective call, so a change to one must be made
    // to the other.
    projection = Mat4::Perspective(static_cast<double>(fov), static_cast<double>(aspect), static_cast<double>(zNear),
                                   static_cast<double>(zFar));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OglMgr::Frame(uint32_t ms) {
    if (frameCallback) frameCallback(ms);
    // Hidden, the texts still go through with colour writes off, so that the
    // queue empties as after every frame and shows nothing stale later.
    if (!overlay) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    TextMgr::Get().Render(ms);
    // Sets all four channels rather than an earlier mask, and does so before the frame-end
    // callback runs.
    if (!overlay) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (frameEndCallback) frameEndCallback();
}

void OglMgr::PresentText(uint32_t ms) {
    TextMgr::Get().Render(ms);
    plat::SwapBuffers();
}

void OglMgr::Release() {
    // The callback runs while the context is still current, so it can delete its OpenGL objects.
    if (releaseCallback) releaseCallback();
    plat::MakeCurrent(false);
    if (context) {
        plat::DeleteContext();
        // With the flag cleared, the destructor does not release a second time at exit.
        context = false;
    }
}
