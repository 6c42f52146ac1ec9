// WinMgr: the engine shell. Owns the one top-level window, creates and
// destroys the engine (OglMgr, Input), and runs the main loop: one window
// message, then, while the window is active, one frame (input, frame time,
// frame-rate counter, OglMgr::Frame, buffer swap). While the window is
// minimised or without the focus it waits for messages and runs no frames.
//
// Single instance, created on first use by Get(), never destroyed before exit.
// The window, its device context and the module instance of the shell are
// those of the platform layer, which has exactly one window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Frame timer: milliseconds between two readings of the performance counter.
class Timer {
public:
    Timer();
    // Time since the last reading (or construction) in whole ms. The part
    // of a millisecond left over is carried into the next reading, so the
    // readings add up to the time the counter measured.
    uint32_t GetMs();

    int64_t last = 0;   // counter value at the last reading
    int64_t carry = 0;  // the fraction of a millisecond not yet handed out, x frequency / 1000 counts
};

// Frames per second over intervals of at least `interval` milliseconds.
class FpsCounter {
public:
    // A frame time of 0 is ignored (the frame is not counted).
    void Add(uint32_t ms);

    uint32_t frames = 0;
    uint32_t interval = 1000;
    uint32_t accumulated = 0;
    float fps = 0.0f;
};

class WinMgr {
public:
    static WinMgr& Get();

    // Copies at most 255 characters (the field stays zero-terminated) and
    // sets the window caption when the window exists.
    void SetTitle(const char* title);
    // Runs the whole program: window, engine, main loop, engine destruction.
    // True when the program ran and was closed; false when it could not
    // start (no window, no OpenGL device, no input devices), with the
    // reason in startFailure. A script can tell the two by the exit code.
    bool WinMain(void* instance, void* prevInstance, const char* cmdLine, int showCmd);
    // OglMgr::Create, then Input::Create(bindFile), between the
    // "Starting Engine" and "Engine Started" lines of the log.
    bool CreateEngine(const char* cmdLine);
    // Shows the cursor, logs the shutdown and ends the main loop.
    void Shutdown();
    // Full screen at the desktop's resolution, or back to the window as it
    // was. False when the window system refuses.
    bool ToggleFullscreen();
    // Releases the rendering context and the input devices; always true.
    bool DestroyEngine();

    // The window procedure (registered with the window class "zev_class").
    static void WindowProc(const plat::Message& msg);
    // Runs until Shutdown clears `running`.
    void MainLoop();

    // ---- members, in declaration order
    uint32_t frameTime = 0;  // last frame, ms
    int32_t width = 0;       // client size from the last size message (window units, as the mouse)
    int32_t height = 0;
    char title[256] = "Orvanta";
    bool inactive = false;  // minimised or without focus: no frames
    bool running = true;
    bool window = false;  // the top-level window exists
    void* instance = nullptr;
    Timer timer;
    FpsCounter fpsCounter;
    // Why the last WinMain could not start, in words for a person
    // ("cannot create the window: no display: DISPLAY is not set"); empty
    // after a start that succeeded.
    std::string startFailure;
    // The client size of the window WinMain creates, and whether it goes
    // to full screen as soon as it is shown.
    int32_t windowWidth = 800;
    int32_t windowHeight = 600;
    bool startFullscreen = false;
    // The key bindings Input::Create reads.
    std::string bindFile = "conf/binds.txt";
    // The size in pixels that OpenGL draws into, which the viewport covers:
    // larger than width x height on a high-density display.
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;

private:
    // Records why the start failed: what + the platform's reason. False.
    bool StartFailed(const char* what);

    WinMgr() = default;
    WinMgr(const WinMgr&) = delete;
    WinMgr& operator=(const WinMgr&) = delete;
};
