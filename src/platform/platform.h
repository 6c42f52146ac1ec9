// The platform layer: the window, message queue, OpenGL context, clock,
// message box and input devices that the engine needs from the operating
// system. It is the only door to the operating system's windowing and input;
// nothing outside src/platform includes SDL or EGL headers.
//
// Two back-ends implement this header:
//   desktop_sdl.cpp   - SDL2: a real window with a compatibility context.
//   headless_egl.cpp  - EGL on Mesa's surfaceless platform with an off-screen
//                       surface; its test controls are in headless.h.
// common_*.cpp files (window classes and messages, directory listing, file
// tests, ticks) are shared.
//
// The types are plain and our own (sizes, points, pixel formats, keys, mouse
// buttons): each back-end converts SDL's or EGL's values into them.
//
// Every call reports failure through its result; none throws and none logs.
// Why the last window, OpenGL or input-system call failed is told by
// LastError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- messages

// A size in pixels (or in the window system's units, where the two differ).
struct WindowSize {
    int width = 0;
    int height = 0;
};

// A position: client or screen coordinates, as each call says.
struct Point {
    int x = 0;
    int y = 0;
};

enum class MsgType : uint32_t {
    Close,  // close button, Alt+F4
    Destroy,
    Char,  // character = the character code (27 = Esc)
    Command,
    Size,  // sizeType, size = the new client size
    SetFocus,
    KillFocus,
    DisplayChange,
    MouseMove,  // pointer (client coordinates), buttons
    LButtonDown,
    LButtonUp,
    RButtonDown,
    RButtonUp,
    MButtonDown,
    MButtonUp,
    RButtonDblClk,
    Other,
};

enum SizeType : uint32_t {
    kSizeRestored = 0,
    kSizeMinimized = 1,
    kSizeMaximized = 2,
};

// Bits of a mouse message's buttons: what is held while it happens.
enum PointerButtons : uint32_t {
    kPointerLeft = 0x01,
    kPointerRight = 0x02,
    kPointerShift = 0x04,
    kPointerControl = 0x08,
    kPointerMiddle = 0x10,
};

// One message; only the fields its type names are meaningful.
struct Message {
    MsgType type = MsgType::Other;
    uint32_t character = 0;
    SizeType sizeType = kSizeRestored;
    WindowSize size{};
    Point pointer{};
    uint32_t buttons = 0;  // PointerButtons
};

// The window procedure: called by DispatchMessage for every message taken.
using WindowProc = void (*)(const Message&);

// Registers the window procedure under a class name. The result of the
// registration may be ignored by callers.
bool RegisterWindowClass(const char* className, WindowProc proc);

// Creates the one top-level window with the given caption and outer size.
// The window stays hidden until ShowMainWindow. False when it cannot be made.
bool CreateMainWindow(const char* className, const char* caption, WindowSize outerSize);
// Whether the window exists.
bool HasMainWindow();
// The window of this run is never shown (a map report): where the back-end
// can, it and its context are made without the display, so that the run
// needs none (the desktop back-end takes SDL's off-screen driver; the
// headless one has no display anyway). Call before the first window.
void PreferOffscreen();
// Sets the window's title; nothing happens without a window.
void SetWindowCaption(const char* caption);
// Shows the window; the queue then receives a Size message with the client
// size (kSizeRestored) and a SetFocus message.
void ShowMainWindow();

// Takes at most one message without waiting. False when the queue is empty.
bool PeekMessage(Message& out);
// Blocks until a message is in the queue (it is not taken).
void WaitMessage();
// Calls the window procedure with the message.
void DispatchMessage(const Message& msg);
// Default handling of messages the window procedure does not handle.
void DefWindowProc(const Message& msg);

// Full screen at the desktop's resolution (true), or back to the window
// and the size it had before (false). The queue then receives a Size
// message with the new client size. False when the window system refuses.
bool SetFullscreen(bool fullscreen);
// Whether the window is full screen; false without a window.
bool IsFullscreen();
// The size in pixels of what OpenGL draws into. On a high-density display
// it is larger than the client size of the Size messages, which is in the
// window system's units (those of the mouse positions); elsewhere the two
// are the same. 0 x 0 without a window.
WindowSize GetDrawableSize();

// Cursor display count: +1 shows, -1 hides; returns the new count. The
// cursor is visible while the count is 0 or more.
int ShowCursor(bool show);
// Screen position of the client area's top-left corner; 0, 0 without a window.
Point GetClientOrigin();

// In words, why the last failed call of the window, OpenGL or input
// system failed ("no display: DISPLAY is not set"); empty when no call has
// failed since CreateMainWindow began, or the back-end cannot tell.
const char* LastError();

// Modal message box with a single OK button; returns when it is closed
// (the headless back-end records it and returns at once).
void MessageBox(const char* text, const char* caption);
// Puts text on the system's clipboard (the headless back-end keeps it in
// memory). False when the window system refuses.
bool SetClipboardText(const char* text);
// The next file dropped on the window since the last call, oldest first;
// false when none is waiting.
bool TakeDroppedFile(std::string& path);

// ---------------------------------------------------------------- OpenGL

// A pixel format: bits per pixel of the colour (alpha included), depth and
// stencil buffers. Every format of either back-end is RGBA, double-buffered
// and drawn into with OpenGL.
struct PixelFormat {
    int colorBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
};

// A format number (1 or more) with at least the bits wanted, or 0 when the
// window system has none.
int ChoosePixelFormat(const PixelFormat& wanted);
// The bits of a chosen format; false when the number is unknown.
bool DescribePixelFormat(int format, PixelFormat& out);
// Gives the window the format, once; setting the same one again succeeds,
// another fails. False without a window or for an unknown number.
bool SetPixelFormat(int format);

// The main context, for the window that has a pixel format; false without one.
bool CreateContext();
// Makes the context current (true) or makes no context current (false).
bool MakeCurrent(bool current);
// Deletes the main context; nothing happens without one.
void DeleteContext();
// Whether the main context exists.
bool HasContext();
// Address of an OpenGL entry point, or null.
void* GetProcAddress(const char* name);
// The window-system extension string, or null when the window system has
// no such query.
const char* GetWindowSystemExtensions();
// Shows what was drawn; the next frame's buffer content is undefined.
void SwapBuffers();

// A second context sharing the main one's objects (texture names and their
// images), for one other thread: a load thread hands the driver textures
// through it while the main thread goes on drawing or loading with its own
// context. Made on the thread that holds the main context current, which
// stays current there, or, where SharedContextOnAnyThread, on any thread
// while the main context lives; null when the back-end cannot make one
// (the caller then does the work with the main context). Made current on
// the other thread; released there with null, which also lets go of what
// the platform keeps for that thread, last before the thread ends. Deleted
// when it is current nowhere, and before the main context goes.
struct SharedContext;
// Whether a shared context may be made on any thread (else only on the
// thread that holds the main context current).
bool SharedContextOnAnyThread();
// A new shared context, or null.
SharedContext* CreateSharedContext();
// Makes the context current on the calling thread; null releases the thread.
bool MakeSharedCurrent(SharedContext* context);
// Deletes the context; null is ignored.
void DeleteSharedContext(SharedContext* context);

// A context of a group of its own, sharing nothing with the main one: the
// driver lets one upload of a group run at a time, so uploads made in
// contexts of their own run beside the main group's (the compression of a
// volume, say, which the driver does itself). What such a context makes
// reaches the main group as the image of one slice: a volume texture of
// depth 1 (ExportSlice), copied into a slice of a volume of the main group
// (CopySliceInto). Null where the back-end cannot hand such images over.
// Made on any thread while the main context lives, current on one thread
// at a time (MakeOwnCurrent; null releases the thread, as for a shared
// context), deleted when it is current nowhere, before the main context
// goes.
struct OwnContext;
// Whether an OpenGL context (of any kind) is current on the calling thread.
bool AnyContextCurrent();
// A new context of a group of its own, or null.
OwnContext* CreateOwnContext();
// Makes the context current on the calling thread; null releases the thread.
bool MakeOwnCurrent(OwnContext* context);
// Deletes the context; null is ignored.
void DeleteOwnContext(OwnContext* context);
// Level 0 of texture, a volume of depth 1 and one level (complete) in the
// own context current on this thread, as an image; null when it cannot be
// had. The texture may be deleted once its image exists.
struct SliceImage;
SliceImage* ExportSlice(OwnContext* context, uint32_t texture);
// Copies the image into slice z of level 0 of volume, a volume texture of
// the same internal format in the context current on this thread, whose
// level 0 exists and holds a slice of width x height at z; the binding of
// the volume target is kept. False (volume untouched) when it cannot.
bool CopySliceInto(SliceImage* image, uint32_t volume, int32_t z, int32_t width, int32_t height);
// Deletes the image; null is ignored.
void DeleteSliceImage(SliceImage* image);

// ---------------------------------------------------------------- time

// The clock of frame times, in counts (QueryPerformanceFrequency a second).
int64_t QueryPerformanceCounter();
// The counts a second of QueryPerformanceCounter; constant while the program runs.
int64_t QueryPerformanceFrequency();
// Milliseconds since system start.
uint32_t GetTickCount();

// ---------------------------------------------------------------- input

// The keys the program knows, in our own numbering: kKeyNone, then the keys
// in the order of their place on the keyboard, then kKeyCount. Each back-end
// maps its own key codes onto these.
enum Key : uint8_t {
    kKeyNone = 0,
    kKeyEscape,
    kKey1,
    kKey2,
    kKey3,
    kKey4,
    kKey5,
    kKey6,
    kKey7,
    kKey8,
    kKey9,
    kKey0,
    kKeyMinus,
    kKeyEquals,
    kKeyBackspace,
    kKeyTab,
    kKeyQ,
    kKeyW,
    kKeyE,
    kKeyR,
    kKeyT,
    kKeyY,
    kKeyU,
    kKeyI,
    kKeyO,
    kKeyP,
    kKeyLeftBracket,
    kKeyRightBracket,
    kKeyReturn,
    kKeyLeftControl,
    kKeyA,
    kKeyS,
    kKeyD,
    kKeyF,
    kKeyG,
    kKeyH,
    kKeyJ,
    kKeyK,
    kKeyL,
    kKeySemicolon,
    kKeyApostrophe,
    kKeyGrave,
    kKeyLeftShift,
    kKeyBackslash,
    kKeyZ,
    kKeyX,
    kKeyC,
    kKeyV,
    kKeyB,
    kKeyN,
    kKeyM,
    kKeyComma,
    kKeyPeriod,
    kKeySlash,
    kKeyRightShift,
    kKeyPadMultiply,
    kKeyLeftAlt,
    kKeySpace,
    kKeyCapsLock,
    kKeyF1,
    kKeyF2,
    kKeyF3,
    kKeyF4,
    kKeyF5,
    kKeyF6,
    kKeyF7,
    kKeyF8,
    kKeyF9,
    kKeyF10,
    kKeyNumLock,
    kKeyScrollLock,
    kKeyPad7,
    kKeyPad8,
    kKeyPad9,
    kKeyPadMinus,
    kKeyPad4,
    kKeyPad5,
    kKeyPad6,
    kKeyPadPlus,
    kKeyPad1,
    kKeyPad2,
    kKeyPad3,
    kKeyPad0,
    kKeyPadPeriod,
    kKeyF11,
    kKeyF12,
    kKeyPadEnter,
    kKeyRightControl,
    kKeyPadDivide,
    kKeyPrintScreen,
    kKeyRightAlt,
    kKeyPause,
    kKeyHome,
    kKeyUp,
    kKeyPageUp,
    kKeyLeft,
    kKeyRight,
    kKeyEnd,
    kKeyDown,
    kKeyPageDown,
    kKeyInsert,
    kKeyDelete,
    kKeyLeftSystem,
    kKeyRightSystem,
    kKeyMenu,
    kKeyCount,
};

// What a device call or a state read found. A read that is not Ok fills
// nothing.
enum class DevResult {
    Ok,
    InputLost,       // the device was taken away (focus lost); acquire it again
    NotAcquired,     // the device is not acquired
    InvalidParam,    // no device, or not one of the kind the call reads
    NotInitialized,  // the device is not set up, or the input system is gone
    Pending,         // the state is not ready yet; try on the next frame
    Other,           // any other failure
};

enum class DeviceKind { Keyboard, Mouse };

// The mouse's buttons, as indices into MouseState::buttons.
enum MouseButton : uint8_t {
    kMouseLeft = 0,
    kMouseRight = 1,
    kMouseMiddle = 2,
    kMouseFourth = 3,
    kMouseButtonCount = 4,
};

// One read of the mouse: the motion since the last read (device units; the
// wheel in 120 per notch) and the buttons held.
struct MouseState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    bool buttons[kMouseButtonCount] = {};
};

struct Device;  // opaque

// The input system, which devices are made from; false when it cannot be made.
bool InputSystemCreate();
// Ends the input system; its devices are released first.
void InputSystemRelease();
// Whether the input system exists.
bool InputSystemExists();

// A new device of the kind, not set up; null without an input system or on failure.
Device* CreateDevice(DeviceKind kind);
// Sets the device up for reading; false on failure.
bool SetDataFormat(Device* dev);
// Exclusive: while acquired, the device is the program's alone (the mouse's
// pointer grabbed, its cursor hidden). The keyboard is always shared. False
// on failure.
bool SetExclusive(Device* dev, bool exclusive);
// Starts the device's reads: InvalidParam before SetDataFormat, Ok also
// when it was acquired already.
DevResult Acquire(Device* dev);
// Stops the device's reads; Ok also when it was not acquired.
DevResult Unacquire(Device* dev);
// Which keys are down (true), one entry per Key.
DevResult GetKeyboardState(Device* dev, bool (&keys)[kKeyCount]);
// The mouse's motion since the last read and its buttons.
DevResult GetMouseState(Device* dev, MouseState& state);
// Unacquires and deletes the device; null is ignored.
void ReleaseDevice(Device* dev);

// ---------------------------------------------------------------- files

// Names (not paths) of the regular files in dir whose name matches the
// wildcard pattern ('*' and '?', compared without regard to case), in the
// order the file system returns them. Empty when the directory is missing.
std::vector<std::string> ListDirectory(const char* dir, const char* pattern);
// Whether the path names a regular file (links followed).
bool FileExists(const char* path);
// Removes the file; false when it cannot.
bool DeleteFile(const char* path);
// A new directory, readable by its owner only, with a unique name made from
// the template path ending in "XXXXXX" (the Xs are replaced in place). False
// when it cannot be made.
bool MakeUniqueDirectory(std::string& pathTemplate);
// One directory level, owner-only; false when it exists or cannot be made.
bool MakeDirectory(const char* path);
// Removes a directory if it is empty; false otherwise.
bool RemoveDirectory(const char* path);
// The absolute path of the running program's file; empty when the system
// cannot tell.
std::string ExecutablePath();

// What a path names, links followed; size is set for a regular file.
enum class PathKind { kMissing, kFile, kDirectory, kOther };
PathKind GetPathKind(const char* path, uint64_t* size = nullptr);

// A regular file opened for reading at offsets: -1 when the path is not a
// regular file or cannot be opened (errno tells why), else a handle, with
// the size set. A FIFO is opened without waiting for a writer, then refused. Reads
// at offsets do not move a shared position, so several threads may read
// one handle at once.
int OpenForReading(const char* path, uint64_t& size);
// Exactly count bytes at offset; false on an error or the end of the file.
bool ReadAt(int handle, uint64_t offset, void* out, size_t count);
// Closes a handle of OpenForReading; -1 is ignored.
void CloseFile(int handle);

// The entries of a directory (not "." and ".."), links counted as what they
// point to; entries that are neither files nor directories (a FIFO, a
// device, a socket, a broken link) are listed with other set, so that a
// reader can say why it does not read them.
// identity receives what is the same for two paths of one directory (so that
// a walk can tell a loop of links). False when it cannot be read.
struct FolderEntry {
    std::string name;
    bool directory = false;
    bool other = false;
};
struct FolderIdentity {
    uint64_t device = 0, inode = 0;
};
bool ListFolder(const char* dir, std::vector<FolderEntry>& entries, FolderIdentity* identity = nullptr);

}  // namespace plat
