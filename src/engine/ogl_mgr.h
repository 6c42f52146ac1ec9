// OglMgr: the OpenGL device of the engine window. Sets the pixel format,
// creates the rendering context and makes it current, fills GlExtensions,
// loads the two overlay fonts and then hands control to the application
// through callbacks (init once, frame every frame, optional resize, mouse
// and release). Keeps the perspective parameters and sets the viewport and
// projection on every size change.
//
// Single instance, created on first use by Get(), destroyed at exit (which
// releases the context like Release does).
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/math.h"
#include "platform/platform.h"

class OglMgr {
public:
    using FrameCallback = void (*)(uint32_t ms);
    using ResizeCallback = void (*)(int32_t width, int32_t height);
    using MouseCallback = void (*)(int32_t x, int32_t y, uint32_t message, uint32_t buttons);
    using InitCallback = bool (*)(const char* cmdLine);
    using ReleaseCallback = void (*)();
    using FrameEndCallback = void (*)();
    // A typed character (27 Esc, 8 Backspace, 9 Tab, 13 Return); true when
    // the application took it, so that Esc does not also quit.
    using CharCallback = bool (*)(uint32_t character);

    static OglMgr& Get();

    // Pixel format, context, extension registry, fonts, init callback.
    // False (logged) on any failure; a context already made is kept.
    bool Create(const char* cmdLine);
    // Chooses, describes and sets the pixel format of the window. On failure
    // logs the warning block, shows the "Alert" box and returns false.
    bool SetPixelFormatDescriptor();
    // The resize callback when installed, else the default perspective.
    void Resize(int32_t width, int32_t height);
    // Viewport and projection; a height below 1 counts as 1, an aspect of 0
    // or less as 1. Keeps the projection in `projection`.
    void SetPerspective(int32_t width, int32_t height, float aspect);
    // Frame callback, then the text overlay (unless hidden), then the
    // frame-end callback (the caller swaps).
    void Frame(uint32_t ms);
    // Text overlay, then an immediate swap (used while a map loads).
    void PresentText(uint32_t ms);
    // Release callback, no context current, context deleted.
    void Release();

    // ---- members, in declaration order
    float fov = 75.0f;  // vertical field of view, degrees
    float zNear = 0.1f;
    float zFar = 5000.0f;
    // The projection matrix SetPerspective last loaded, as OpenGL holds it:
    // the frames' views are made with it.
    Mat4 projection;
    bool context = false;  // a rendering context was created and not yet deleted
    FrameCallback frameCallback = nullptr;
    ResizeCallback resizeCallback = nullptr;
    MouseCallback mouseCallback = nullptr;
    InitCallback initCallback = nullptr;
    ReleaseCallback releaseCallback = nullptr;
    // The text overlay is drawn by Frame; the application hides it.
    bool overlay = true;
    // Sees the finished frame, overlay included, before it is swapped (the
    // application takes its screenshots there).
    FrameEndCallback frameEndCallback = nullptr;
    CharCallback charCallback = nullptr;

    // The pixel format requested by SetPixelFormatDescriptor.
    static plat::PixelFormat RequestedPixelFormat();

private:
    OglMgr() = default;
    ~OglMgr();
    OglMgr(const OglMgr&) = delete;
    OglMgr& operator=(const OglMgr&) = delete;
};
