// Headless back-end of the platform layer: EGL on Mesa's surfaceless
// platform, a desktop OpenGL compatibility context on an off-screen pbuffer,
// an in-memory message queue, a manual clock and scripted input devices.
// What tests can steer is described in headless.h.
//
// Implements: window record and queue, pixel formats (EGL configs), context,
// swap, manual performance counter, input devices. Leaves to common_*.cpp:
// window classes, files and the tick count.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace plat {

// The record behind the opaque device pointers given out by CreateDevice. It holds only the kind
// and the bookkeeping that GetDeviceInfo copies out; key and mouse state live in State, so devices
// of the same kind read the same input.
struct Device {
    DeviceKind kind = DeviceKind::Keyboard;
    headless::DeviceInfo info;
};

namespace {

constexpr int64_t kCounterFrequency = 1000000;
constexpr int64_t kCounterStart = 1000000000;

// Unset and empty variables both give the fallback. Text that does not start with a number gives
// 0, because that is what atoi returns for it.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The shared context may be made on the upload thread: the failures
// armed and taken are guarded.
std::mutex g_failures;

// Armed failures as counts of attempts still to fail. A missing entry and a count of 0 both mean
// the step runs normally.
struct Failures {
    std::map<headless::Step, int> steps;
    std::map<std::pair<DeviceKind, headless::DeviceStep>, int> devices;
    std::string lastError;  // what LastError tells

    // Uses up one armed failure, if there is one. Callers place this before their real work, so a
    // true result means nothing has changed yet. With FailNext(s, 2), two calls return true and
    // the third returns false.
    bool Take(headless::Step s) {
        std::lock_guard<std::mutex> lock(g_failures);
        auto it = steps.find(s);
        if (it == steps.end() || it->second <= 0) return false;
        --it->second;
        lastError = "a failure injected by the test";
        return true;
    }
    // The device variant leaves lastError alone; the caller learns of the failure from the
    // returned null, false or DevResult only.
    bool Take(DeviceKind k, headless::DeviceStep s) {
        std::lock_guard<std::mutex> lock(g_failures);
        auto it = devices.find({k, s});
        if (it == devices.end() || it->second <= 0) return false;
        --it->second;
        return true;
    }
};

// One scripted read result per device kind. It applies while count is above 0, and ReadResult
// lowers count by one for each read.
struct ForcedReads {
    DevResult result = DevResult::Ok;
    int count = 0;
};

// Everything the back-end remembers, reached through S(). Of these fields only the failures are
// guarded by a lock.
struct State {
    // Window.
    bool window = false;
    WindowProc proc = nullptr;
    std::string caption;
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    bool fullscreen = false;
    int drawableScale = 1;
    std::deque<Message> queue;
    std::vector<Message> defaultHandled;
    std::function<void()> waitHook;
    int waits = 0;
    int cursor = 0;
    std::vector<headless::MessageBoxRecord> boxes;
    std::string clipboard;
    std::deque<std::string> drops;

    // EGL.
    EGLDisplay display = EGL_NO_DISPLAY;
    bool displayTried = false;
    // Entries are only ever appended, so a format number stays valid when the window is replaced.
    std::vector<EGLConfig> configs;  // pixel format n is configs[n - 1]
    // The format number the surface was made with, or 0 while there is no surface. The context
    // calls test it before they index configs.
    int format = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    std::function<void()> swapHook;
    int swaps = 0;
    int frameLimit = EnvInt("ORV_HEADLESS_FRAMES", 0);

    // Clock.
    int64_t counter = kCounterStart;
    // The variable is read as a whole number of milliseconds; SetFrameStepMs can set fractions.
    double frameStepMs = EnvInt("ORV_HEADLESS_FRAME_MS", 0);

    // Input.
    bool inputSystem = false;
    bool keys[kKeyCount] = {};
    MouseState mouse;
    // Not owned: CreateDevice stores the newest device of each kind here and ReleaseDevice clears
    // the entry before deleting that device.
    Device* latest[2] = {nullptr, nullptr};
    ForcedReads forced[2];

    Failures fail;
};

// Never destroyed: singletons of the engine release their context and
// devices from their destructors at exit, possibly after this would be gone.
State& S() {
    // The State constructor reads the two environment variables, so they take effect as they stand
    // at the first call of S(); later changes to the environment go unnoticed.
    static State* s = new State;
    return *s;
}

// Maps a kind to its slot in latest and forced, which have two entries each. Whatever is not the
// keyboard shares slot 1.
int Index(DeviceKind k) { return k == DeviceKind::Keyboard ? 0 : 1; }

// Opens the display on first need; ChoosePixelFormat is the one caller, so until it has run the
// display stays EGL_NO_DISPLAY. A failed attempt is remembered and not repeated, so every later
// call fails at once.
bool EnsureDisplay() {
    State& s = S();
    if (s.display != EGL_NO_DISPLAY) return true;
    if (s.displayTried) return false;
    s.displayTried = true;
    // An extension call has to be looked up at run time, since the EGL library need not export it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return false;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return false;
    // Stored only after eglInitialize succeeded. Elsewhere a display other than EGL_NO_DISPLAY can
    // therefore be taken as initialised.
    s.display = d;
    return true;
}

void DropContext() {
    State& s = S();
    if (s.display == EGL_NO_DISPLAY) return;
    if (s.context != EGL_NO_CONTEXT) {
        // EGL puts off destroying a context while it is current, so it is released first. The
        // check sees the calling thread only.
        if (eglGetCurrentContext() == s.context)
            eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(s.display, s.context);
        s.context = EGL_NO_CONTEXT;
    }
}

void DropSurface() {
    State& s = S();
    if (s.display == EGL_NO_DISPLAY) return;
    if (s.surface != EGL_NO_SURFACE) {
        // As with the context, a surface that is still current would outlive eglDestroySurface, so
        // it is unbound first.
        if (eglGetCurrentSurface(EGL_DRAW) == s.surface)
            eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(s.display, s.surface);
        s.surface = EGL_NO_SURFACE;
    }
    // With the format back at 0, SetPixelFormat can choose afresh for the next window, and
    // CreateContext refuses until it has.
    s.format = 0;
}

// Gives 0 when the query fails, because v then keeps its starting value.
EGLint ConfigAttrib(EGLConfig c, EGLint attr) {
    EGLint v = 0;
    eglGetConfigAttrib(S().display, c, attr, &v);
    return v;
}

}  // namespace

// ---------------------------------------------------------------- window

bool CreateMainWindow(const char* className, const char* caption, WindowSize outerSize) {
    State& s = S();
    s.fail.lastError.clear();
    // Both early returns come before anything is dropped, so a failed call leaves an existing
    // window with its surface, context and queue as they were.
    if (s.fail.Take(headless::Step::Window)) return false;
    const WindowProc proc = FindWindowClass(className);
    if (!proc) return false;
    // A new window replaces the old one together with its surface and context.
    DropContext();
    DropSurface();
    s.window = true;
    s.proc = proc;
    s.caption = caption ? caption : "";
    // Negative sizes are stored as 0. SetPixelFormat and ReadFramebuffer each deal with a size of
    // 0 on their own.
    s.width = outerSize.width > 0 ? outerSize.width : 0;
    s.height = outerSize.height > 0 ? outerSize.height : 0;
    s.queue.clear();
    // The frame limit counts from here: a new window gets the full number of swaps again, while
    // the limit itself is kept.
    s.swaps = 0;
    s.fullscreen = false;
    return true;
}

bool HasMainWindow() { return S().window; }

void PreferOffscreen() {}

// The pointer refers to the stored string, so it holds only until the next change of lastError,
// such as another injected failure, CreateMainWindow or Reset.
const char* LastError() { return S().fail.lastError.c_str(); }

void SetWindowCaption(const char* caption) {
    if (S().window) S().caption = caption ? caption : "";
}

void ShowMainWindow() {
    State& s = S();
    if (!s.window) return;
    // Size goes in before SetFocus, so the window procedure learns the client size before it is
    // told of the focus.
    headless::PushSize(kSizeRestored, {s.width, s.height});
    s.queue.push_back(Message{MsgType::SetFocus});
}

bool PeekMessage(Message& out) {
    State& s = S();
    if (s.queue.empty()) return false;
    out = s.queue.front();
    s.queue.pop_front();
    return true;
}

void WaitMessage() {
    State& s = S();
    // Counts each call, including those that return at once because a message is already queued.
    // The message itself stays in the queue for PeekMessage to take.
    ++s.waits;
    if (!s.queue.empty()) return;
    if (s.waitHook) s.waitHook();
    // Nothing can arrive from elsewhere in a single thread: end the run
    // rather than block for ever.
    if (s.queue.empty()) s.queue.push_back(Message{MsgType::Close});
}

void DispatchMessage(const Message& msg) {
    // The procedure was looked up from the window class in CreateMainWindow; before the first
    // window there is none and the message is dropped.
    if (S().proc) S().proc(msg);
}

// Messages are only recorded, with no default action. The list grows until Reset clears it.
void DefWindowProc(const Message& msg) { S().defaultHandled.push_back(msg); }

bool SetFullscreen(bool fullscreen) {
    State& s = S();
    if (!s.window) return false;
    s.fullscreen = fullscreen;
    return true;
}

bool IsFullscreen() { return S().window && S().fullscreen; }

WindowSize GetDrawableSize() {
    State& s = S();
    if (!s.window) return {};
    return {s.width * s.drawableScale, s.height * s.drawableScale};
}

// Returns the count after the change: from 0, ShowCursor(false) gives -1 and a second one -2, and
// it then takes two ShowCursor(true) calls to get back to 0.
int ShowCursor(bool show) { return S().cursor += show ? 1 : -1; }

Point GetClientOrigin() { return {S().originX, S().originY}; }

void MessageBox(const char* text, const char* caption) {
    S().boxes.push_back({text ? text : "", caption ? caption : ""});
}

bool SetClipboardText(const char* text) {
    S().clipboard = text ? text : "";
    return true;
}

bool TakeDroppedFile(std::string& path) {
    State& s = S();
    if (s.drops.empty()) return false;
    path = std::move(s.drops.front());
    s.drops.pop_front();
    return true;
}

// ---------------------------------------------------------------- OpenGL

int ChoosePixelFormat(const PixelFormat& wanted) {
    State& s = S();
    if (s.fail.Take(headless::Step::ChoosePixelFormat)) return 0;
    if (!EnsureDisplay()) {
        s.fail.lastError = "no EGL display on Mesa's surfaceless platform";
        return 0;
    }
    // Alpha is asked for only when the wanted colour depth has room for it: 32 bits ask for
    // 8+8+8+8, while 24 bits ask for 8+8+8 and an alpha minimum of 0.
    const EGLint alpha = wanted.colorBits >= 32 ? 8 : 0;
    // EGL treats these sizes as minimums, so the config found may have more bits than wanted.
    // DescribePixelFormat reports what it really has.
    const EGLint attribs[] = {EGL_SURFACE_TYPE,
                              EGL_PBUFFER_BIT,
                              EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_BIT,
                              EGL_RED_SIZE,
                              8,
                              EGL_GREEN_SIZE,
                              8,
                              EGL_BLUE_SIZE,
                              8,
                              EGL_ALPHA_SIZE,
                              alpha,
                              EGL_DEPTH_SIZE,
                              wanted.depthBits,
                              EGL_STENCIL_SIZE,
                              wanted.stencilBits,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    if (!eglChooseConfig(s.display, attribs, &config, 1, &n) || n < 1) return 0;
    // A config already known keeps its number. SetPixelFormat relies on this: choosing the same
    // format twice must give the same number, or the second setting would be refused. Numbers
    // start at 1 because 0 means failure.
    for (size_t i = 0; i < s.configs.size(); ++i)
        if (s.configs[i] == config) return static_cast<int>(i + 1);
    s.configs.push_back(config);
    return static_cast<int>(s.configs.size());
}

bool DescribePixelFormat(int format, PixelFormat& out) {
    State& s = S();
    if (s.fail.Take(headless::Step::DescribePixelFormat)) return false;
    // Format numbers run from 1 to configs.size(), so nothing can be described before
    // ChoosePixelFormat has found a config.
    if (format < 1 || static_cast<size_t>(format) > s.configs.size()) return false;
    EGLConfig c = s.configs[format - 1];
    // The pbuffer has no separate front buffer, but it behaves as a double
    // buffer would for the engine: what was drawn is there after the swap.
    out.colorBits = ConfigAttrib(c, EGL_RED_SIZE) + ConfigAttrib(c, EGL_GREEN_SIZE) + ConfigAttrib(c, EGL_BLUE_SIZE) +
                    ConfigAttrib(c, EGL_ALPHA_SIZE);
    out.depthBits = ConfigAttrib(c, EGL_DEPTH_SIZE);
    out.stencilBits = ConfigAttrib(c, EGL_STENCIL_SIZE);
    return true;
}

bool SetPixelFormat(int format) {
    State& s = S();
    if (s.fail.Take(headless::Step::SetPixelFormat)) return false;
    if (!s.window || format < 1 || static_cast<size_t>(format) > s.configs.size()) return false;
    // A window's pixel format is set once.
    if (s.format != 0) return s.format == format;
    // A client size of 0 still gets a surface one pixel wide or high, so that there is something
    // to make current. The recorded client size stays 0.
    const EGLint attribs[] = {EGL_WIDTH, s.width > 0 ? s.width : 1, EGL_HEIGHT, s.height > 0 ? s.height : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(s.display, s.configs[format - 1], attribs);
    if (surface == EGL_NO_SURFACE) return false;
    // Surface and format are stored together, after the surface exists, so a format other than 0
    // implies a surface.
    s.surface = surface;
    s.format = format;
    return true;
}

bool CreateContext() {
    State& s = S();
    if (s.fail.Take(headless::Step::CreateContext)) return false;
    if (s.format == 0) return false;
    // The old context goes before the new one is made, so a failure further down leaves no main
    // context and HasContext returns false.
    DropContext();
    // EGL starts each thread with OpenGL ES as its client API; without this call eglCreateContext
    // would not make a desktop OpenGL context.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext c = eglCreateContext(s.display, s.configs[s.format - 1], EGL_NO_CONTEXT, attribs);
    if (c == EGL_NO_CONTEXT) return false;
    s.context = c;
    return true;
}

bool MakeCurrent(bool current) {
    State& s = S();
    if (!current) {
        // Releasing skips the injected failures and reports success in every case, even when no
        // display was ever opened.
        if (s.display != EGL_NO_DISPLAY) eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return true;
    }
    if (s.fail.Take(headless::Step::MakeCurrent)) return false;
    // Needs SetPixelFormat for the surface and CreateContext for the context, in that order.
    if (s.context == EGL_NO_CONTEXT || s.surface == EGL_NO_SURFACE) return false;
    return eglMakeCurrent(s.display, s.surface, s.surface, s.context) == EGL_TRUE;
}

void DeleteContext() { DropContext(); }

// Owned by the caller of CreateSharedContext, who hands it back to DeleteSharedContext.
struct SharedContext {
    EGLContext context;
};

// EGL shares with a context named, not with the one current.
bool SharedContextOnAnyThread() { return true; }

SharedContext* CreateSharedContext() {
    State& s = S();
    if (s.fail.Take(headless::Step::SharedContext)) return nullptr;
    if (s.context == EGL_NO_CONTEXT || s.format == 0) return nullptr;
    // The client API is each thread's own: OpenGL, as for the main context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return nullptr;
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // Naming s.context as the share context is what lets both see the same textures. Using the
    // main context's config keeps the two compatible, which sharing requires.
    EGLContext c = eglCreateContext(s.display, s.configs[s.format - 1], s.context, attribs);
    if (c == EGL_NO_CONTEXT) return nullptr;
    return new SharedContext{c};
}

bool MakeSharedCurrent(SharedContext* context) {
    State& s = S();
    if (!context) {
        // No context current, and what EGL keeps for this thread let go.
        return eglReleaseThread() == EGL_TRUE;
    }
    if (s.display == EGL_NO_DISPLAY) return false;
    // Without a surface of its own: the context only moves textures.
    return eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context) == EGL_TRUE;
}

void DeleteSharedContext(SharedContext* context) {
    if (!context) return;
    // Without a display there is nothing to destroy in EGL, but the record is freed all the same.
    if (S().display != EGL_NO_DISPLAY) eglDestroyContext(S().display, context->context);
    delete context;
}

// Contexts of their own hand their slices over as EGL images of a volume
// texture's level, which the main group takes as a texture's storage and
// copies into the volume's slice.
struct OwnContext {
    EGLContext context;
};

struct SliceImage {
    EGLImageKHR image;
};

namespace {

using ImageStorageFn = void (*)(GLenum target, GLeglImageOES image, const GLint* attribs);
using CopyImageFn = void (*)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint, GLint, GLint,
                             GLsizei, GLsizei, GLsizei);

// Finds a whole word in a space-separated list. Plain strstr would find "EGL_KHR_image" inside
// "EGL_KHR_image_base"; here the character after the match must be a space or the end, and '_' is
// neither, so that match is passed over. A null list contains nothing.
bool HasWord(const char* list, const char* word) {
    if (!list) return false;
    const size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The display's image calls, looked up once.
struct ImageCalls {
    PFNEGLCREATEIMAGEKHRPROC create = nullptr;
    PFNEGLDESTROYIMAGEKHRPROC destroy = nullptr;
};

const ImageCalls* Images() {
    // The first call settles the answer for the whole run, including the answer that images are
    // not available.
    static const ImageCalls calls = [] {
        ImageCalls c;
        const char* ext = eglQueryString(S().display, EGL_EXTENSIONS);
        if (!HasWord(ext, "EGL_KHR_image_base") || !HasWord(ext, "EGL_KHR_gl_texture_3D_image")) return c;
        c.create = reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR"));
        c.destroy = reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR"));
        // Both calls or neither: an image that could be made but not destroyed would be of no use,
        // and the test of create below then stands for the pair.
        if (!c.create || !c.destroy) c = ImageCalls{};
        return c;
    }();
    return calls.create ? &calls : nullptr;
}

// The OpenGL calls of the main group's side, looked up once, in the first
// context that copies a slice (every context here is made alike).
struct SliceCalls {
    ImageStorageFn storage = nullptr;
    CopyImageFn copy = nullptr;
};

const SliceCalls* Slices() {
    // glGetString needs a current context. If the first call is made without one, the list is null
    // and the empty result is kept for the rest of the run.
    static const SliceCalls calls = [] {
        SliceCalls c;
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!HasWord(ext, "GL_EXT_EGL_image_storage") || !HasWord(ext, "GL_ARB_copy_image")) return c;
        c.storage = reinterpret_cast<ImageStorageFn>(eglGetProcAddress("glEGLImageTargetTexStorageEXT"));
        c.copy = reinterpret_cast<CopyImageFn>(eglGetProcAddress("glCopyImageSubData"));
        if (!c.storage || !c.copy) c = SliceCalls{};
        return c;
    }();
    return calls.storage ? &calls : nullptr;
}

}  // namespace

// Asks about the calling thread, and counts main, shared and own contexts alike.
bool AnyContextCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

OwnContext* CreateOwnContext() {
    State& s = S();
    if (s.fail.Take(headless::Step::OwnContext)) return nullptr;
    // The order matters: Images() keeps its first answer for good, so here it is asked only once a
    // main context, and with it an initialised display, exists.
    if (s.context == EGL_NO_CONTEXT || s.format == 0 || !Images()) return nullptr;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return nullptr;
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No share context is named, so textures made here are invisible to the main context.
    // ExportSlice and CopySliceInto carry them across.
    EGLContext c = eglCreateContext(s.display, s.configs[s.format - 1], EGL_NO_CONTEXT, attribs);
    if (c == EGL_NO_CONTEXT) return nullptr;
    return new OwnContext{c};
}

bool MakeOwnCurrent(OwnContext* context) {
    State& s = S();
    if (!context) return eglReleaseThread() == EGL_TRUE;
    // The client API is a per-thread setting, and the thread that uses the context need not be the
    // one that created it.
    if (s.display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return false;
    return eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context) == EGL_TRUE;
}

void DeleteOwnContext(OwnContext* context) {
    if (!context) return;
    if (S().display != EGL_NO_DISPLAY) eglDestroyContext(S().display, context->context);
    delete context;
}

SliceImage* ExportSlice(OwnContext* context, uint32_t texture) {
    State& s = S();
    if (s.fail.Take(headless::Step::SliceImage)) return nullptr;
    const ImageCalls* calls = Images();
    if (!context || !calls || texture == 0) return nullptr;
    // The image covers level 0 of the texture and its layer at z 0 only, which is why
    // CopySliceInto expects a depth of 1.
    const EGLint attribs[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_GL_TEXTURE_ZOFFSET_KHR, 0, EGL_NONE};
    // The texture name means something only within its own context, so that context is passed
    // along. EGL takes the name itself, cast to a pointer type, and not an address.
    EGLImageKHR image = calls->create(s.display, context->context, EGL_GL_TEXTURE_3D_KHR,
                                      reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture)), attribs);
    if (image == EGL_NO_IMAGE_KHR) return nullptr;
    return new SliceImage{image};
}

bool CopySliceInto(SliceImage* image, uint32_t volume, int32_t z, int32_t width, int32_t height) {
    const SliceCalls* calls = Slices();
    if (!image || volume == 0 || !calls) return false;
    while (glGetError() != GL_NO_ERROR) {}  // what came before is not this copy's
    GLint bound = 0;
    // The caller's 3D texture binding is saved here and put back at the end, on success and on
    // failure.
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    GLuint slice = 0;
    glGenTextures(1, &slice);
    glBindTexture(GL_TEXTURE_3D, slice);
    // Gives the temporary texture the image's memory as its storage, so no pixels are copied until
    // the copy call below.
    calls->storage(GL_TEXTURE_3D, image->image, nullptr);
    // A copy takes complete textures only.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLint w = 0, h = 0, d = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
    // Catches an image that could not be attached as well as one of another size. For example, a
    // 64 x 64 slice offered with width 32 fails on w == width, and the volume is not touched.
    bool ok = glGetError() == GL_NO_ERROR && w == width && h == height && d == 1;
    if (ok) {
        // Copies from level 0 of the slice at (0, 0, 0) to level 0 of the volume at (0, 0, z), one
        // layer deep. A z outside the volume raises an OpenGL error, which the next line turns
        // into false.
        calls->copy(slice, GL_TEXTURE_3D, 0, 0, 0, 0, volume, GL_TEXTURE_3D, 0, 0, 0, z, width, height, 1);
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(bound));
    // Only the temporary texture name goes; the image still belongs to the caller, who ends it
    // with DeleteSliceImage.
    glDeleteTextures(1, &slice);
    return ok;
}

void DeleteSliceImage(SliceImage* image) {
    if (!image) return;
    if (const ImageCalls* calls = Images(); calls && S().display != EGL_NO_DISPLAY)
        calls->destroy(S().display, image->image);
    delete image;
}

bool HasContext() { return S().context != EGL_NO_CONTEXT; }

void* GetProcAddress(const char* name) { return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr; }

const char* GetWindowSystemExtensions() {
    State& s = S();
    // Null until ChoosePixelFormat has opened the display.
    return s.display != EGL_NO_DISPLAY ? eglQueryString(s.display, EGL_EXTENSIONS) : nullptr;
}

void SwapBuffers() {
    State& s = S();
    // The swap is skipped when the window's surface is not current on this thread, but the count,
    // the clock, the limit and the hook below still run. The frame logic thus works without any
    // OpenGL set up.
    if (s.surface != EGL_NO_SURFACE && eglGetCurrentSurface(EGL_DRAW) == s.surface) {
        eglSwapBuffers(s.display, s.surface);
        glFinish();
    }
    ++s.swaps;
    headless::AdvanceMs(s.frameStepMs);
    // Tested with >=, so every swap from the limit on queues a Close: with a limit of 3, swaps 3,
    // 4 and 5 queue one each. It is queued before the hook runs, so messages pushed by the hook
    // come after it.
    if (s.frameLimit > 0 && s.swaps >= s.frameLimit) s.queue.push_back(Message{MsgType::Close});
    if (s.swapHook) {
        auto hook = s.swapHook;  // the hook may replace itself
        hook();
    }
}

// ---------------------------------------------------------------- time

int64_t QueryPerformanceCounter() { return S().counter; }
int64_t QueryPerformanceFrequency() { return kCounterFrequency; }

// ---------------------------------------------------------------- input

bool InputSystemCreate() {
    State& s = S();
    if (s.fail.Take(headless::Step::InputSystem)) return false;
    s.inputSystem = true;
    return true;
}

// Only stops further CreateDevice calls; devices already made keep working until they are
// released.
void InputSystemRelease() { S().inputSystem = false; }
bool InputSystemExists() { return S().inputSystem; }

Device* CreateDevice(DeviceKind kind) {
    State& s = S();
    // Without an input system the call fails before Take is reached, so an armed Create failure is
    // kept for a later attempt.
    if (!s.inputSystem || s.fail.Take(kind, headless::DeviceStep::Create)) return nullptr;
    Device* d = new Device;
    d->kind = kind;
    d->info.exists = true;
    s.latest[Index(kind)] = d;
    return d;
}

bool SetDataFormat(Device* dev) {
    if (!dev || S().fail.Take(dev->kind, headless::DeviceStep::SetDataFormat)) return false;
    dev->info.dataFormatSet = true;
    return true;
}

bool SetExclusive(Device* dev, bool exclusive) {
    if (!dev || S().fail.Take(dev->kind, headless::DeviceStep::SetExclusive)) return false;
    dev->info.exclusive = exclusive;
    return true;
}

DevResult Acquire(Device* dev) {
    if (!dev) return DevResult::InvalidParam;
    ++dev->info.acquireCalls;
    // The data format has to be set first. This return comes before Take, so it uses up no
    // injected failure and leaves the acquired flag as it was.
    if (!dev->info.dataFormatSet) return DevResult::InvalidParam;
    if (S().fail.Take(dev->kind, headless::DeviceStep::Acquire)) {
        dev->info.acquired = false;  // as when another program holds it
        return DevResult::Other;
    }
    dev->info.acquired = true;
    return DevResult::Ok;
}

DevResult Unacquire(Device* dev) {
    if (!dev) return DevResult::InvalidParam;
    ++dev->info.unacquireCalls;
    if (S().fail.Take(dev->kind, headless::DeviceStep::Unacquire)) return DevResult::Other;
    // Also succeeds for a device that was not acquired.
    dev->info.acquired = false;
    return DevResult::Ok;
}

namespace {

// The common part of a state read: forced results first, then acquisition.
DevResult ReadResult(Device* dev) {
    ++dev->info.reads;
    // Forced results belong to the kind, so they reach whichever device of that kind is read next.
    ForcedReads& f = S().forced[Index(dev->kind)];
    if (f.count > 0) {
        --f.count;
        // With InputLost forced for one read, that read returns InputLost and the next returns
        // NotAcquired until Acquire is called. A forced Ok, in contrast, makes a read succeed even
        // on a device that is not acquired.
        if (f.result == DevResult::InputLost || f.result == DevResult::NotAcquired) dev->info.acquired = false;
        return f.result;
    }
    return dev->info.acquired ? DevResult::Ok : DevResult::NotAcquired;
}

}  // namespace

DevResult GetKeyboardState(Device* dev, bool (&keys)[kKeyCount]) {
    if (!dev || dev->kind != DeviceKind::Keyboard) return DevResult::InvalidParam;
    DevResult r = ReadResult(dev);
    // Copies the whole array at once; on any other result the caller's keys keep their old
    // contents.
    if (r == DevResult::Ok) std::memcpy(keys, S().keys, sizeof keys);
    return r;
}

DevResult GetMouseState(Device* dev, MouseState& state) {
    if (!dev || dev->kind != DeviceKind::Mouse) return DevResult::InvalidParam;
    DevResult r = ReadResult(dev);
    if (r == DevResult::Ok) {
        MouseState& m = S().mouse;
        state = m;
        // Only motion is cleared, and only after it was handed out. MoveMouse(3, 0) then
        // MoveMouse(2, -1) read as (5, -1), and the next read gives (0, 0); a failed read in
        // between loses nothing.
        m.x = m.y = m.wheel = 0;
    }
    return r;
}

void ReleaseDevice(Device* dev) {
    if (!dev) return;
    State& s = S();
    // Only the newest device of a kind is tracked. Releasing an older one leaves the entry alone;
    // releasing the newest empties it, even if an older one still exists.
    if (s.latest[Index(dev->kind)] == dev) s.latest[Index(dev->kind)] = nullptr;
    delete dev;
}

// ---------------------------------------------------------------- test controls

namespace headless {

void Reset() {
    State& s = S();
    s.queue.clear();
    s.defaultHandled.clear();
    s.waitHook = nullptr;
    s.waits = 0;
    s.cursor = 0;
    s.boxes.clear();
    s.clipboard.clear();
    s.drops.clear();
    s.originX = s.originY = 0;
    s.drawableScale = 1;
    s.swapHook = nullptr;
    s.swaps = 0;
    s.frameLimit = 0;
    s.frameStepMs = 0;
    std::memset(s.keys, 0, sizeof s.keys);
    s.mouse = MouseState{};
    // The call counts in each device's own info are not touched; they last as long as the device.
    s.forced[0] = s.forced[1] = ForcedReads{};
    // Clears the LastError text along with the armed failures.
    s.fail = Failures{};
}

void PushMessage(const Message& msg) { S().queue.push_back(msg); }

void PushSize(SizeType type, WindowSize size) { S().queue.push_back(SizeMessage(type, size)); }

size_t QueuedMessages() { return S().queue.size(); }
void SetWaitHook(std::function<void()> hook) { S().waitHook = std::move(hook); }
int WaitCount() { return S().waits; }
const std::vector<Message>& DefaultHandled() { return S().defaultHandled; }
const std::string& WindowCaption() { return S().caption; }
int ClientWidth() { return S().width; }
int ClientHeight() { return S().height; }

void SetClientOrigin(int x, int y) {
    S().originX = x;
    S().originY = y;
}

int CursorCount() { return S().cursor; }
// A scale of 0 or less becomes 1, so GetDrawableSize cannot turn a real client size into zero or a
// negative one.
void SetDrawableScale(int scale) { S().drawableScale = scale > 0 ? scale : 1; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }

void SetSwapHook(std::function<void()> hook) { S().swapHook = std::move(hook); }
int SwapCount() { return S().swaps; }
void SetFrameLimit(int swaps) { S().frameLimit = swaps; }

bool IsContextCurrent() {
    State& s = S();
    return s.context != EGL_NO_CONTEXT && eglGetCurrentContext() == s.context;
}

const std::string& ClipboardText() { return S().clipboard; }

void DropFile(const std::string& path) { S().drops.push_back(path); }

std::vector<uint8_t> ReadFramebuffer() {
    State& s = S();
    // A window with a client size of 0 gives an empty result, although its surface is one pixel in
    // size.
    if (!IsContextCurrent() || s.width <= 0 || s.height <= 0) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    // Rows must be packed without gaps to fit the buffer. With an alignment of 8, a row 3 pixels
    // wide would take 16 bytes and not 12, and the read would run past the end. The old value is
    // restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return pixels;
}

// 16 ms become 16 * 1000000 / 1000 = 16000 ticks. Fractions of a tick are cut off in each call and
// not carried over, so 0.0005 ms adds nothing however often it is repeated.
void AdvanceMs(double ms) { AdvanceCounter(static_cast<int64_t>(ms * kCounterFrequency / 1000.0)); }
void AdvanceCounter(int64_t ticks) { S().counter += ticks; }
void SetFrameStepMs(double ms) { S().frameStepMs = ms; }

void FailNext(Step step, int count) {
    std::lock_guard<std::mutex> lock(g_failures);
    // Replaces the count and does not add to it: FailNext(s, 2) followed by FailNext(s, 1) arms
    // one failure, and a count of 0 disarms the step.
    S().fail.steps[step] = count;
}

void FailNextDevice(DeviceKind kind, DeviceStep step, int count) {
    std::lock_guard<std::mutex> lock(g_failures);
    S().fail.devices[{kind, step}] = count;
}

void SetKey(Key key, bool down) {
    // Keys at or beyond kKeyCount are ignored, which keeps the write inside the array.
    if (key < kKeyCount) S().keys[key] = down;
}

void MoveMouse(int dx, int dy, int dz) {
    MouseState& m = S().mouse;
    m.x += dx;
    m.y += dy;
    m.wheel += dz;
}

void SetMouseButton(MouseButton button, bool down) {
    if (button < kMouseButtonCount) S().mouse.buttons[button] = down;
}

// Replaces whatever was still pending for the kind; a count of 0 cancels it.
void ForceReadResult(DeviceKind kind, DevResult result, int count) { S().forced[Index(kind)] = {result, count}; }

DeviceInfo GetDeviceInfo(DeviceKind kind) {
    Device* d = S().latest[Index(kind)];
    // A copy, so it does not follow later changes. With no tracked device the default record is
    // returned, with exists false and all counts 0.
    return d ? d->info : DeviceInfo{};
}

}  // namespace headless
}  // namespace plat
