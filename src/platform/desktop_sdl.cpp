// Desktop back-end of the platform layer: an SDL2 window with an OpenGL
// compatibility context (double buffer, 8-bit RGBA, depth 24, stencil 8),
// SDL events turned into window messages, the keyboard and mouse read from
// SDL's state (SDL's scan codes mapped onto our keys), and a monotonic clock.
//
// Notes on the mapping:
//  - The size given to CreateMainWindow is the client size (window managers
//    here decorate outside it).
//  - SDL picks the window's visual when the window is made, so the buffer
//    layout is requested at CreateMainWindow; ChoosePixelFormat only checks
//    that the wanted format fits it.
//  - Close: the window's close request, Alt+F4 and a termination signal.
//    Char: typed text, and Esc (27), Backspace, Tab and Return as keys.
//  - An exclusive mouse is SDL's relative mode while acquired (grabbed,
//    cursor hidden).
//  - A key pressed since the last keyboard read reads as down even when it
//    was released again: quick taps are not lost between frames.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/common.h"
#include "platform/platform.h"

namespace plat {

struct Device {
    DeviceKind kind = DeviceKind::Keyboard;
    bool dataFormat = false;
    bool acquired = false;
    bool exclusive = false;
};

namespace {

constexpr int kColorBits = 32;
constexpr int kDepthBits = 24;
constexpr int kStencilBits = 8;

struct State {
    std::string lastError;
    WindowProc proc = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int format = 0;
    std::deque<Message> queue;
    std::deque<std::string> drops;  // files dropped on the window, not yet taken
    int cursor = 0;
    bool inputSystem = false;
    Device* mouse = nullptr;  // the device whose acquisition grabs the pointer
    int wheel = 0;            // wheel motion since the last mouse read
    // Keys pressed since the last keyboard read. A key pressed and released
    // between two reads still reads as down once: a quick tap on a toggle
    // key is not lost, whatever the frame rate.
    bool tapped[SDL_NUM_SCANCODES] = {};
};

// Never destroyed: singletons of the engine release their context and
// devices from their destructors at exit, possibly after this would be gone.
State& S() {
    static State* s = new State;
    return *s;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

bool Fail(std::string why) {
    S().lastError = std::move(why);
    return false;
}

bool Fail(const char* what, const char* sdlError) {
    return Fail(std::string(what) + (sdlError && *sdlError ? std::string(": ") + sdlError : std::string()));
}

// Starts SDL's video on a display that a person can see. Without one SDL
// falls back to drivers that draw nowhere (offscreen, dummy): the viewer
// would then run unseen at full speed until killed. Those are taken only
// when SDL_VIDEODRIVER asks for them, or when the run is one no one sees
// (PreferOffscreen).
bool g_offscreen = false;

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (g_offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const char* requested = g_offscreen ? "offscreen" : std::getenv("SDL_VIDEODRIVER");
    const bool chosen = requested && *requested;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasDisplay = (display && *display) || (wayland && *wayland);
    if (!chosen && !hasDisplay) return Fail("no display: DISPLAY is not set (nor WAYLAND_DISPLAY)");
    // One close request is one Close message: do not add a quit event when
    // the window's close request arrives.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (!chosen && display && *display)
            return Fail((std::string("cannot open the display \"") + display + "\"").c_str(), SDL_GetError());
        return Fail("cannot start the video system", SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (display && *display) return Fail(std::string("cannot open the display \"") + display + "\"");
        return Fail(std::string("cannot open the display \"") + (wayland ? wayland : "") + "\"");
    }
    return true;
}

void Push(const Message& msg) { S().queue.push_back(msg); }
void Push(MsgType type) {
    Message m;
    m.type = type;
    Push(m);
}

// The buttons of mouse messages: SDL's buttons and modifiers as PointerButtons.
uint32_t ButtonState() {
    const uint32_t b = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t w = 0;
    if (b & SDL_BUTTON_LMASK) w |= kPointerLeft;
    if (b & SDL_BUTTON_RMASK) w |= kPointerRight;
    if (mod & KMOD_SHIFT) w |= kPointerShift;
    if (mod & KMOD_CTRL) w |= kPointerControl;
    if (b & SDL_BUTTON_MMASK) w |= kPointerMiddle;
    return w;
}

// Decodes UTF-8 text into Char messages (one per code point).
void PushText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
        Push(CharMessage(cp));
    }
}

void Translate(const SDL_Event& e) {
    State& s = S();
    switch (e.type) {
        case SDL_QUIT: Push(MsgType::Close); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Push(MsgType::Close); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    const bool maximized = s.window && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_MAXIMIZED);
                    Push(SizeMessage(maximized ? kSizeMaximized : kSizeRestored, {e.window.data1, e.window.data2}));
                    break;
                }
                case SDL_WINDOWEVENT_MINIMIZED: Push(SizeMessage(kSizeMinimized, {})); break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED: {
                    int w = 0, h = 0;
                    if (s.window) SDL_GetWindowSize(s.window, &w, &h);
                    Push(SizeMessage(e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? kSizeMaximized : kSizeRestored,
                                     {w, h}));
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED: Push(MsgType::SetFocus); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: Push(MsgType::KillFocus); break;
                default: break;  // exposure, moves: nothing for the engine
            }
            break;
        case SDL_DISPLAYEVENT: Push(MsgType::DisplayChange); break;
        case SDL_TEXTINPUT: PushText(e.text.text); break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                s.drops.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                s.tapped[e.key.keysym.scancode] = true;
            if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) {
                Push(MsgType::Close);
            } else if (e.key.keysym.sym == SDLK_ESCAPE) {
                Push(CharMessage(27));
            } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                Push(CharMessage(8));
            } else if (e.key.keysym.sym == SDLK_TAB) {
                Push(CharMessage(9));
            } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                Push(CharMessage(13));
            }
            break;
        case SDL_MOUSEMOTION:
            // Moves are coalesced, as a window system does: only the latest
            // position waits in the queue.
            if (!s.queue.empty() && s.queue.back().type == MsgType::MouseMove) s.queue.pop_back();
            Push(PointerMessage(MsgType::MouseMove, {e.motion.x, e.motion.y}, ButtonState()));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            MsgType t = MsgType::Other;
            if (e.button.button == SDL_BUTTON_LEFT) t = down ? MsgType::LButtonDown : MsgType::LButtonUp;
            if (e.button.button == SDL_BUTTON_RIGHT)
                t = down ? (e.button.clicks == 2 ? MsgType::RButtonDblClk : MsgType::RButtonDown) : MsgType::RButtonUp;
            if (e.button.button == SDL_BUTTON_MIDDLE) t = down ? MsgType::MButtonDown : MsgType::MButtonUp;
            Push(PointerMessage(t, {e.button.x, e.button.y}, ButtonState()));
            break;
        }
        case SDL_MOUSEWHEEL:
            // One notch is 120 units of the wheel (MouseState).
            s.wheel += (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * 120;
            break;
        default: break;  // nothing that concerns the window
    }
}

void SetGlAttributes(bool full) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, full ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, full ? kDepthBits : 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, full ? kStencilBits : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void ApplyMouseGrab() {
    State& s = S();
    const bool grab = s.mouse && s.mouse->acquired && s.mouse->exclusive;
    // Relative mode may be refused (no pointer grab without a window
    // manager); the mouse still reads motion then.
    SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

// ---------------------------------------------------------------- window

bool CreateMainWindow(const char* className, const char* caption, WindowSize outerSize) {
    State& s = S();
    s.lastError.clear();
    const WindowProc proc = FindWindowClass(className);
    if (!proc) return Fail("no window class of that name");
    if (s.window) return Fail("the window exists already");
    if (!EnsureVideo()) return false;
    // High-density displays draw at their full resolution; the viewport
    // follows GetDrawableSize.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    SetGlAttributes(true);
    s.window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                outerSize.width, outerSize.height, flags);
    if (!s.window) {
        // No visual with the full layout: let SetPixelFormat report it, so
        // the failure shows as a video-card problem rather than a missing window.
        SetGlAttributes(false);
        s.window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    outerSize.width, outerSize.height, flags);
        if (!s.window) return Fail("cannot create the window", SDL_GetError());
    }
    s.proc = proc;
    return true;
}

bool HasMainWindow() { return S().window != nullptr; }

void PreferOffscreen() { g_offscreen = true; }

const char* LastError() { return S().lastError.c_str(); }

void SetWindowCaption(const char* caption) {
    if (S().window) SDL_SetWindowTitle(S().window, caption ? caption : "");
}

void ShowMainWindow() {
    State& s = S();
    if (!s.window) return;
    SDL_ShowWindow(s.window);
    int w = 0, h = 0;
    SDL_GetWindowSize(s.window, &w, &h);
    Push(SizeMessage(kSizeRestored, {w, h}));
    Push(MsgType::SetFocus);
}

bool PeekMessage(Message& out) {
    State& s = S();
    SDL_Event e;
    // Everything pending is translated at once so that SDL's own queue never
    // backs up behind the one message the main loop takes per frame.
    while (SDL_PollEvent(&e)) Translate(e);
    if (s.queue.empty()) return false;
    out = s.queue.front();
    s.queue.pop_front();
    return true;
}

void WaitMessage() {
    State& s = S();
    SDL_Event e;
    while (s.queue.empty()) {
        if (!SDL_WaitEvent(&e)) {
            // The event system is gone: nothing will ever arrive, so end the run.
            Push(MsgType::Close);
            break;
        }
        Translate(e);
    }
}

void DispatchMessage(const Message& msg) {
    if (S().proc) S().proc(msg);
}

void DefWindowProc(const Message&) {
    // Nothing to do: SDL already handles the defaults (Alt+F4 arrives as Close).
}

bool SetFullscreen(bool fullscreen) {
    State& s = S();
    if (!s.window) return Fail("no window");
    // The desktop's own mode: no change of the display mode, and the way
    // back restores the window's size.
    if (SDL_SetWindowFullscreen(s.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return Fail("cannot change to or from full screen", SDL_GetError());
    return true;
}

bool IsFullscreen() {
    State& s = S();
    return s.window && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

WindowSize GetDrawableSize() {
    WindowSize size;
    if (S().window) SDL_GL_GetDrawableSize(S().window, &size.width, &size.height);
    return size;
}

int ShowCursor(bool show) {
    State& s = S();
    s.cursor += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(s.cursor >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s.cursor;
}

Point GetClientOrigin() {
    Point origin;
    if (S().window) SDL_GetWindowPosition(S().window, &origin.x, &origin.y);
    return origin;
}

void MessageBox(const char* text, const char* caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption ? caption : "", text ? text : "", S().window);
}

bool SetClipboardText(const char* text) { return SDL_SetClipboardText(text ? text : "") == 0; }

bool TakeDroppedFile(std::string& path) {
    State& s = S();
    if (s.drops.empty()) return false;
    path = std::move(s.drops.front());
    s.drops.pop_front();
    return true;
}

// ---------------------------------------------------------------- OpenGL

int ChoosePixelFormat(const PixelFormat& wanted) {
    if (wanted.colorBits > kColorBits || wanted.depthBits > kDepthBits || wanted.stencilBits > kStencilBits) {
        Fail("no pixel format of the window fits the one asked for");
        return 0;
    }
    return 1;  // the one layout the window was made with
}

bool DescribePixelFormat(int format, PixelFormat& out) {
    if (format != 1) return false;
    out.colorBits = kColorBits;
    out.depthBits = kDepthBits;
    out.stencilBits = kStencilBits;
    return true;
}

bool SetPixelFormat(int format) {
    State& s = S();
    if (!s.window || format != 1) return Fail("no window, or an unknown pixel format");
    if (s.format != 0) return s.format == format;
    s.format = format;
    return true;
}

bool CreateContext() {
    State& s = S();
    if (!s.window || s.format == 0) return Fail("no window with a pixel format");
    if (s.context) SDL_GL_DeleteContext(s.context);
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) return Fail("cannot create an OpenGL context", SDL_GetError());
    // Check the buffers: a context on a lesser visual is no context for us.
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    if (depth < kDepthBits || stencil < kStencilBits) {
        SDL_GL_DeleteContext(s.context);
        s.context = nullptr;
        return Fail("the OpenGL context has less than a 24-bit depth and an 8-bit stencil buffer");
    }
    return true;
}

bool MakeCurrent(bool current) {
    State& s = S();
    if (!current) {
        if (s.window) SDL_GL_MakeCurrent(s.window, nullptr);
        return true;
    }
    if (!s.window || !s.context) return Fail("no OpenGL context to make current");
    if (SDL_GL_MakeCurrent(s.window, s.context) != 0)
        return Fail("cannot make the OpenGL context current", SDL_GetError());
    // Swap with the display's refresh where the driver allows it: no point
    // in drawing frames nobody sees. Tests pick another interval (0: as
    // fast as possible) through ORV_SWAP_INTERVAL, to run the viewer at
    // very different frame rates.
    SDL_GL_SetSwapInterval(EnvInt("ORV_SWAP_INTERVAL", 1));
    return true;
}

void DeleteContext() {
    State& s = S();
    if (!s.context) return;
    SDL_GL_DeleteContext(s.context);
    s.context = nullptr;
}

bool HasContext() { return S().context != nullptr; }

struct SharedContext {
    SDL_GLContext context;
};

// SDL shares with the context current on the calling thread.
bool SharedContextOnAnyThread() { return false; }

SharedContext* CreateSharedContext() {
    State& s = S();
    if (!s.window || !s.context || SDL_GL_GetCurrentContext() != s.context) return nullptr;
    // SDL shares with the context current here and makes the new one
    // current; the main context is made current again.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext c = SDL_GL_CreateContext(s.window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (SDL_GL_MakeCurrent(s.window, s.context) != 0) {
        if (c) SDL_GL_DeleteContext(c);
        Fail("cannot make the OpenGL context current", SDL_GetError());
        return nullptr;
    }
    if (!c) return nullptr;
    return new SharedContext{c};
}

bool MakeSharedCurrent(SharedContext* context) {
    State& s = S();
    if (!context) {
        if (s.window) SDL_GL_MakeCurrent(s.window, nullptr);
        // What SDL keeps for this thread (the current context): a thread
        // SDL did not start would leave it behind when it ends.
        SDL_TLSCleanup();
        return true;
    }
    if (!s.window) return false;
    return SDL_GL_MakeCurrent(s.window, context->context) == 0;
}

void DeleteSharedContext(SharedContext* context) {
    if (!context) return;
    SDL_GL_DeleteContext(context->context);
    delete context;
}

// SDL's contexts hand no images over: no contexts of their own.
struct OwnContext {};
bool AnyContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }
OwnContext* CreateOwnContext() { return nullptr; }
bool MakeOwnCurrent(OwnContext*) { return false; }
void DeleteOwnContext(OwnContext*) {}
struct SliceImage {};
SliceImage* ExportSlice(OwnContext*, uint32_t) { return nullptr; }
bool CopySliceInto(SliceImage*, uint32_t, int32_t, int32_t, int32_t) { return false; }
void DeleteSliceImage(SliceImage*) {}

void* GetProcAddress(const char* name) { return name ? SDL_GL_GetProcAddress(name) : nullptr; }

const char* GetWindowSystemExtensions() { return nullptr; }

namespace {

int64_t Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Test control: ORV_MIN_FRAME_MS (a decimal number) makes every swap wait
// until that long has passed since the previous one, so that a test can
// run the viewer at a low frame rate of its choosing (30 frames a second:
// 33.3). Unset or 0: no wait.
void PaceFrame() {
    static const int64_t minFrameNs = [] {
        const char* v = std::getenv("ORV_MIN_FRAME_MS");
        const double ms = v && *v ? std::atof(v) : 0.0;
        return ms > 0 && ms < 10000 ? static_cast<int64_t>(ms * 1000000.0) : int64_t{0};
    }();
    static int64_t lastSwap = 0;
    if (minFrameNs > 0 && lastSwap > 0) {
        const int64_t due = lastSwap + minFrameNs;
        timespec until{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
    }
    lastSwap = Now();
}

}  // namespace

void SwapBuffers() {
    if (!S().window) return;
    PaceFrame();
    SDL_GL_SwapWindow(S().window);
}

// ---------------------------------------------------------------- time

int64_t QueryPerformanceCounter() { return Now(); }

int64_t QueryPerformanceFrequency() { return 1000000000; }

// ---------------------------------------------------------------- input

namespace {

// Our key of each SDL scan code that has one.
struct KeyPair {
    SDL_Scancode sdl;
    Key key;
};
const KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEscape},
    {SDL_SCANCODE_1, kKey1},
    {SDL_SCANCODE_2, kKey2},
    {SDL_SCANCODE_3, kKey3},
    {SDL_SCANCODE_4, kKey4},
    {SDL_SCANCODE_5, kKey5},
    {SDL_SCANCODE_6, kKey6},
    {SDL_SCANCODE_7, kKey7},
    {SDL_SCANCODE_8, kKey8},
    {SDL_SCANCODE_9, kKey9},
    {SDL_SCANCODE_0, kKey0},
    {SDL_SCANCODE_MINUS, kKeyMinus},
    {SDL_SCANCODE_EQUALS, kKeyEquals},
    {SDL_SCANCODE_BACKSPACE, kKeyBackspace},
    {SDL_SCANCODE_TAB, kKeyTab},
    {SDL_SCANCODE_Q, kKeyQ},
    {SDL_SCANCODE_W, kKeyW},
    {SDL_SCANCODE_E, kKeyE},
    {SDL_SCANCODE_R, kKeyR},
    {SDL_SCANCODE_T, kKeyT},
    {SDL_SCANCODE_Y, kKeyY},
    {SDL_SCANCODE_U, kKeyU},
    {SDL_SCANCODE_I, kKeyI},
    {SDL_SCANCODE_O, kKeyO},
    {SDL_SCANCODE_P, kKeyP},
    {SDL_SCANCODE_LEFTBRACKET, kKeyLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, kKeyRightBracket},
    {SDL_SCANCODE_RETURN, kKeyReturn},
    {SDL_SCANCODE_LCTRL, kKeyLeftControl},
    {SDL_SCANCODE_A, kKeyA},
    {SDL_SCANCODE_S, kKeyS},
    {SDL_SCANCODE_D, kKeyD},
    {SDL_SCANCODE_F, kKeyF},
    {SDL_SCANCODE_G, kKeyG},
    {SDL_SCANCODE_H, kKeyH},
    {SDL_SCANCODE_J, kKeyJ},
    {SDL_SCANCODE_K, kKeyK},
    {SDL_SCANCODE_L, kKeyL},
    {SDL_SCANCODE_SEMICOLON, kKeySemicolon},
    {SDL_SCANCODE_APOSTROPHE, kKeyApostrophe},
    {SDL_SCANCODE_GRAVE, kKeyGrave},
    {SDL_SCANCODE_LSHIFT, kKeyLeftShift},
    {SDL_SCANCODE_BACKSLASH, kKeyBackslash},
    {SDL_SCANCODE_Z, kKeyZ},
    {SDL_SCANCODE_X, kKeyX},
    {SDL_SCANCODE_C, kKeyC},
    {SDL_SCANCODE_V, kKeyV},
    {SDL_SCANCODE_B, kKeyB},
    {SDL_SCANCODE_N, kKeyN},
    {SDL_SCANCODE_M, kKeyM},
    {SDL_SCANCODE_COMMA, kKeyComma},
    {SDL_SCANCODE_PERIOD, kKeyPeriod},
    {SDL_SCANCODE_SLASH, kKeySlash},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyPadMultiply},
    {SDL_SCANCODE_LALT, kKeyLeftAlt},
    {SDL_SCANCODE_SPACE, kKeySpace},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock},
    {SDL_SCANCODE_F1, kKeyF1},
    {SDL_SCANCODE_F2, kKeyF2},
    {SDL_SCANCODE_F3, kKeyF3},
    {SDL_SCANCODE_F4, kKeyF4},
    {SDL_SCANCODE_F5, kKeyF5},
    {SDL_SCANCODE_F6, kKeyF6},
    {SDL_SCANCODE_F7, kKeyF7},
    {SDL_SCANCODE_F8, kKeyF8},
    {SDL_SCANCODE_F9, kKeyF9},
    {SDL_SCANCODE_F10, kKeyF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock},
    {SDL_SCANCODE_KP_7, kKeyPad7},
    {SDL_SCANCODE_KP_8, kKeyPad8},
    {SDL_SCANCODE_KP_9, kKeyPad9},
    {SDL_SCANCODE_KP_MINUS, kKeyPadMinus},
    {SDL_SCANCODE_KP_4, kKeyPad4},
    {SDL_SCANCODE_KP_5, kKeyPad5},
    {SDL_SCANCODE_KP_6, kKeyPad6},
    {SDL_SCANCODE_KP_PLUS, kKeyPadPlus},
    {SDL_SCANCODE_KP_1, kKeyPad1},
    {SDL_SCANCODE_KP_2, kKeyPad2},
    {SDL_SCANCODE_KP_3, kKeyPad3},
    {SDL_SCANCODE_KP_0, kKeyPad0},
    {SDL_SCANCODE_KP_PERIOD, kKeyPadPeriod},
    {SDL_SCANCODE_F11, kKeyF11},
    {SDL_SCANCODE_F12, kKeyF12},
    {SDL_SCANCODE_KP_ENTER, kKeyPadEnter},
    {SDL_SCANCODE_RCTRL, kKeyRightControl},
    {SDL_SCANCODE_KP_DIVIDE, kKeyPadDivide},
    {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen},
    {SDL_SCANCODE_RALT, kKeyRightAlt},
    {SDL_SCANCODE_PAUSE, kKeyPause},
    {SDL_SCANCODE_HOME, kKeyHome},
    {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_PAGEUP, kKeyPageUp},
    {SDL_SCANCODE_LEFT, kKeyLeft},
    {SDL_SCANCODE_RIGHT, kKeyRight},
    {SDL_SCANCODE_END, kKeyEnd},
    {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_PAGEDOWN, kKeyPageDown},
    {SDL_SCANCODE_INSERT, kKeyInsert},
    {SDL_SCANCODE_DELETE, kKeyDelete},
    {SDL_SCANCODE_LGUI, kKeyLeftSystem},
    {SDL_SCANCODE_RGUI, kKeyRightSystem},
    {SDL_SCANCODE_APPLICATION, kKeyMenu},
};

DevResult ReadCheck(Device* dev, DeviceKind kind) {
    if (!dev || dev->kind != kind) return DevResult::InvalidParam;
    if (!S().inputSystem || !dev->dataFormat) return DevResult::NotInitialized;
    if (!dev->acquired) return DevResult::NotAcquired;
    return DevResult::Ok;
}

}  // namespace

bool InputSystemCreate() {
    if (!EnsureVideo()) return false;  // EnsureVideo tells why
    S().inputSystem = true;
    return true;
}

void InputSystemRelease() { S().inputSystem = false; }
bool InputSystemExists() { return S().inputSystem; }

Device* CreateDevice(DeviceKind kind) {
    if (!S().inputSystem) return nullptr;
    Device* d = new Device;
    d->kind = kind;
    return d;
}

bool SetDataFormat(Device* dev) {
    if (!dev) return false;
    dev->dataFormat = true;
    return true;
}

bool SetExclusive(Device* dev, bool exclusive) {
    if (!dev) return false;
    // The keyboard is never taken from other programs.
    dev->exclusive = exclusive && dev->kind == DeviceKind::Mouse;
    if (S().mouse == dev) ApplyMouseGrab();
    return true;
}

DevResult Acquire(Device* dev) {
    if (!dev || !dev->dataFormat) return DevResult::InvalidParam;
    dev->acquired = true;
    if (dev->kind == DeviceKind::Mouse) {
        S().mouse = dev;
        SDL_GetRelativeMouseState(nullptr, nullptr);  // motion starts now
        S().wheel = 0;
        ApplyMouseGrab();
    }
    return DevResult::Ok;
}

DevResult Unacquire(Device* dev) {
    if (!dev) return DevResult::InvalidParam;
    dev->acquired = false;
    if (S().mouse == dev) ApplyMouseGrab();
    return DevResult::Ok;
}

DevResult GetKeyboardState(Device* dev, bool (&keys)[kKeyCount]) {
    DevResult r = ReadCheck(dev, DeviceKind::Keyboard);
    if (r != DevResult::Ok) return r;
    SDL_PumpEvents();
    int count = 0;
    const Uint8* sdl = SDL_GetKeyboardState(&count);
    std::memset(keys, 0, sizeof keys);
    bool* tapped = S().tapped;
    for (const KeyPair& k : kKeys)
        if (k.sdl < count && (sdl[k.sdl] || tapped[k.sdl])) keys[k.key] = true;
    std::memset(tapped, 0, sizeof S().tapped);
    return DevResult::Ok;
}

DevResult GetMouseState(Device* dev, MouseState& state) {
    DevResult r = ReadCheck(dev, DeviceKind::Mouse);
    if (r != DevResult::Ok) return r;
    SDL_PumpEvents();
    int dx = 0, dy = 0;
    const Uint32 b = SDL_GetRelativeMouseState(&dx, &dy);
    state = MouseState{};
    state.x = dx;
    state.y = dy;
    state.wheel = S().wheel;
    S().wheel = 0;
    state.buttons[kMouseLeft] = (b & SDL_BUTTON_LMASK) != 0;
    state.buttons[kMouseRight] = (b & SDL_BUTTON_RMASK) != 0;
    state.buttons[kMouseMiddle] = (b & SDL_BUTTON_MMASK) != 0;
    state.buttons[kMouseFourth] = (b & SDL_BUTTON_X1MASK) != 0;
    return DevResult::Ok;
}

void ReleaseDevice(Device* dev) {
    if (!dev) return;
    if (S().mouse == dev) {
        dev->acquired = false;
        ApplyMouseGrab();
        S().mouse = nullptr;
    }
    delete dev;
}

}  // namespace plat
