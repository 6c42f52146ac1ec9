// WinMgr: window, engine creation and destruction, main loop, frame timer.
#include "engine/win_mgr.h"

#include <cstring>

#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "view/input.h"

Timer::Timer() : last(plat::QueryPerformanceCounter()) {}

uint32_t Timer::GetMs() {
    const int64_t frequency = plat::QueryPerformanceFrequency();
    const int64_t now = plat::QueryPerformanceCounter();
    if (frequency <= 0) return 0;
    // A counter that runs backwards gives no time rather than a huge one.
    const int64_t elapsed = now > last ? now - last : 0;
    last = now;
    // Whole milliseconds, the fraction kept for the next reading, in counts
    // of 1/frequency ms: the frame times then add up to the clock. Cut off,
    // the fraction of every frame was lost, and walking slowed down as the
    // frame rate rose. Split into whole seconds and the rest so that no
    // product can overflow, whatever the pause between two readings.
    const int64_t seconds = elapsed / frequency;
    const int64_t rest = (elapsed % frequency) * 1000 + carry;
    const int64_t ms = seconds * 1000 + rest / frequency;
    carry = rest % frequency;
    return static_cast<uint32_t>(ms);
}

void FpsCounter::Add(uint32_t ms) {
    if (ms == 0) return;
    accumulated += ms;
    ++frames;
    if (accumulated >= interval) {
        fps = static_cast<float>(frames * 1000.0 / accumulated);
        frames = 0;
        accumulated = 0;
    }
}

WinMgr& WinMgr::Get() {
    static WinMgr instance;
    return instance;
}

void WinMgr::SetTitle(const char* text) {
    std::strncpy(title, text ? text : "", sizeof title - 1);
    title[sizeof title - 1] = '\0';
    if (window) plat::SetWindowCaption(title);
}

bool WinMgr::WinMain(void* inst, void*, const char* cmdLine, int) {
    Input::Get();
    OglMgr::Get();
    instance = inst;
    // A run starts active and running (tests run the shell more than once).
    running = true;
    inactive = false;

    startFailure.clear();

    plat::RegisterWindowClass("zev_class", &WinMgr::WindowProc);
    if (!plat::CreateMainWindow("zev_class", title, {windowWidth, windowHeight})) {
        LogEntry("[WinMgr::WinMain] Error while creating the Window");
        return StartFailed("cannot create the window");
    }
    window = true;

    if (!CreateEngine(cmdLine ? cmdLine : "")) return false;

    plat::ShowMainWindow();
    if (startFullscreen) plat::SetFullscreen(true);
    MainLoop();
    DestroyEngine();
    return true;
}

bool WinMgr::StartFailed(const char* what) {
    const char* why = plat::LastError();
    startFailure = what;
    if (why && *why) startFailure += std::string(": ") + why;
    return false;
}

bool WinMgr::CreateEngine(const char* cmdLine) {
    LogEntry("Starting Engine");
    Log() << '\n' << LogSeparator << LogEndl;

    if (!OglMgr::Get().Create(cmdLine)) {
        LogEntry("[WinMgr::CreateEngine] Failed to initialize the OglMgr API");
        return StartFailed("cannot start OpenGL");
    }
    if (!Input::Get().Create(bindFile.c_str())) {
        LogEntry("[WinMgr::CreateEngine] Failed to initialize the UI API");
        return StartFailed("cannot open the keyboard and the mouse");
    }

    Log() << '\n' << LogSeparator << LogEndl;
    LogEntry("Engine Started");
    Log() << '\n' << LogSeparator << LogEndl;
    return true;
}

void WinMgr::MainLoop() {
    while (running) {
        plat::Message msg;
        if (plat::PeekMessage(msg)) plat::DispatchMessage(msg);
        if (inactive) {
            plat::WaitMessage();
            continue;
        }
        Input::Get().Update();
        frameTime = timer.GetMs();
        fpsCounter.Add(frameTime);
        OglMgr::Get().Frame(frameTime);
        plat::SwapBuffers();
    }
}

bool WinMgr::ToggleFullscreen() { return plat::SetFullscreen(!plat::IsFullscreen()); }

void WinMgr::Shutdown() {
    plat::ShowCursor(true);
    LogEntry("[WinMgr::Shutdown] Shutting down engine...");
    running = false;
}

bool WinMgr::DestroyEngine() {
    OglMgr::Get().Release();
    Input::Get().Release();
    Log() << "\n[WinMgr::DestroyEngine] Engine stopped at " << LogTime;
    return true;
}

void WinMgr::WindowProc(const plat::Message& msg) {
    WinMgr& w = Get();
    using plat::MsgType;
    switch (msg.type) {
        case MsgType::Close:
        case MsgType::Destroy: w.Shutdown(); break;
        case MsgType::Char:
            if (OglMgr::Get().charCallback && OglMgr::Get().charCallback(msg.character)) break;
            if (msg.character == 27) w.Shutdown();
            break;
        case MsgType::Command:
        case MsgType::DisplayChange: break;
        case MsgType::Size: {
            w.width = msg.size.width;
            w.height = msg.size.height;
            // The viewport covers what OpenGL draws into: on a high-density
            // display more pixels than the client size counts. A minimised
            // window (0 x 0) keeps its message's size.
            int dw = w.width, dh = w.height;
            if (w.width > 0 && w.height > 0) {
                const plat::WindowSize drawable = plat::GetDrawableSize();
                if (drawable.width > 0 && drawable.height > 0) dw = drawable.width, dh = drawable.height;
            }
            w.drawableWidth = dw;
            w.drawableHeight = dh;
            OglMgr::Get().Resize(dw, dh);
            w.inactive = msg.sizeType == plat::kSizeMinimized;
            if (msg.sizeType == plat::kSizeRestored) plat::ShowCursor(true);
            break;
        }
        case MsgType::SetFocus:
            w.inactive = false;
            if (!Input::Get().Acquire()) Input::Get().Acquire();
            break;
        case MsgType::KillFocus:
            w.inactive = true;
            Input::Get().Unacquire();
            plat::ShowCursor(true);
            break;
        case MsgType::MouseMove:
        case MsgType::LButtonDown:
        case MsgType::LButtonUp:
        case MsgType::RButtonDown:
        case MsgType::RButtonUp:
        case MsgType::MButtonDown:
        case MsgType::MButtonUp: {
            const plat::Point origin = plat::GetClientOrigin();
            if (OglMgr::Get().mouseCallback)
                OglMgr::Get().mouseCallback(msg.pointer.x + origin.x, msg.pointer.y + origin.y,
                                            static_cast<uint32_t>(msg.type), msg.buttons);
            break;
        }
        default: plat::DefWindowProc(msg); break;
    }
}
