// Test controls of the headless back-end (headless_egl.cpp).
//
// The headless back-end runs the engine without a screen: its "window" is a
// record with a message queue, its OpenGL context is a desktop compatibility
// context on an off-screen EGL pbuffer of the client size (8-bit RGBA, depth
// 24, stencil 8), and its input devices are fed by the calls below. Only code
// linked with orv_platform_headless (tests, orvanta_headless) may use them.
//
// Behaviour worth knowing:
//  - The window's client size is the outer size given to CreateMainWindow.
//    ShowMainWindow queues Size (kSizeRestored, the client size) and
//    SetFocus, as a real window does when it appears.
//  - WaitMessage with an empty queue first calls the wait hook (if any); if
//    the queue is still empty it queues a Close message, since in a single
//    thread nothing else could ever wake it. WaitCount() counts the waits.
//  - SwapBuffers calls the swap hook (if any) after counting the swap, so a
//    test can queue messages "between frames". When a frame limit is set and
//    the number of swaps since the window was made reaches it, a Close
//    message is queued. The limit starts at the value of the environment
//    variable ORV_HEADLESS_FRAMES (0 = no limit, the default).
//  - The performance counter is a manual clock: frequency 1,000,000 per
//    second, starting at 1,000,000,000. It moves only by AdvanceMs /
//    AdvanceCounter, and by the per-swap step (SetFrameStepMs, starting at
//    ORV_HEADLESS_FRAME_MS or 0). GetTickCount stays the real clock.
//  - Input devices: a device is acquired by Acquire and unacquired by
//    Unacquire. Reading a device that is not acquired returns NotAcquired.
//    A forced InputLost or NotAcquired result (ForceReadResult) also leaves
//    the device unacquired, as a real lost device is, so the reader has to
//    acquire it again. A read that returns anything but Ok fills nothing.
//  - Keyboard state: SetKey holds a key down or lets it go.
//    Mouse: motion added by MoveMouse accumulates and is handed out (then
//    cleared) by the next successful read; buttons keep their state.
//  - Cursor display count starts at 0 (visible).
//  - SetFullscreen only records the state (IsFullscreen); the client size
//    and the surface stay as they are.
//  - Creating a window while one exists replaces it: the old surface and
//    context are destroyed and the queue is emptied.
//  - Failure injection: FailNext(step, n) makes the next n attempts of that
//    step fail (result false, null or 0, as the call documents) without
//    touching EGL; LastError then says "a failure injected by the test".
//    FailNextDevice does the same per device kind.
//  - Reset() clears queues, hooks, input state, injected failures, recorded
//    message boxes and counters, and sets the frame limit and the per-swap
//    step to 0 (whatever the environment said); it leaves the window,
//    surface, context, devices and the clock's value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::headless {

void Reset();

// ---------------------------------------------------------------- window

void PushMessage(const Message& msg);
// Convenience: queues Size with the type and the client size, as a window does.
void PushSize(SizeType type, WindowSize size);
size_t QueuedMessages();
// Called by WaitMessage when the queue is empty (before the Close fallback).
void SetWaitHook(std::function<void()> hook);
int WaitCount();
// Messages handed to DefWindowProc, in order.
const std::vector<Message>& DefaultHandled();
const std::string& WindowCaption();
int ClientWidth();
int ClientHeight();
void SetClientOrigin(int x, int y);
int CursorCount();
// GetDrawableSize reports the client size times this (a high-density
// display); 1 after Reset. The surface itself keeps the client size.
void SetDrawableScale(int scale);

struct MessageBoxRecord {
    std::string text;
    std::string caption;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// What SetClipboardText put on the clipboard last (empty after Reset).
const std::string& ClipboardText();
// A file dropped on the window: TakeDroppedFile hands it out.
void DropFile(const std::string& path);

// ---------------------------------------------------------------- OpenGL

// Called by SwapBuffers after the swap is counted.
void SetSwapHook(std::function<void()> hook);
int SwapCount();                // swaps since the window was made
void SetFrameLimit(int swaps);  // 0 = no limit
// True when this back-end's context is the current one.
bool IsContextCurrent();
// The whole surface, bottom row first, 4 bytes per pixel (RGBA).
std::vector<uint8_t> ReadFramebuffer();

// ---------------------------------------------------------------- clock

void AdvanceMs(double ms);
void AdvanceCounter(int64_t ticks);
void SetFrameStepMs(double ms);  // counter advance on every SwapBuffers

// ---------------------------------------------------------------- failures

enum class Step {
    Window,               // CreateMainWindow -> false
    ChoosePixelFormat,    // -> 0
    DescribePixelFormat,  // -> false
    SetPixelFormat,       // -> false
    CreateContext,        // -> false
    MakeCurrent,          // MakeCurrent(true) -> false
    SharedContext,        // CreateSharedContext -> null
    OwnContext,           // CreateOwnContext -> null
    SliceImage,           // ExportSlice -> null
    InputSystem,          // InputSystemCreate -> false
};
void FailNext(Step step, int count = 1);

enum class DeviceStep {
    Create,         // CreateDevice -> null
    SetDataFormat,  // -> false
    SetExclusive,   // -> false
    Acquire,        // -> DevResult::Other, device stays unacquired
    Unacquire,      // -> DevResult::Other, device stays acquired
};
void FailNextDevice(DeviceKind kind, DeviceStep step, int count = 1);

// ---------------------------------------------------------------- input

void SetKey(Key key, bool down);
void MoveMouse(int dx, int dy, int dz = 0);  // dz: the wheel
void SetMouseButton(MouseButton button, bool down);
// The next `count` state reads of the device return `result`.
void ForceReadResult(DeviceKind kind, DevResult result, int count = 1);

struct DeviceInfo {
    bool exists = false;
    bool dataFormatSet = false;
    bool acquired = false;
    bool exclusive = false;
    int acquireCalls = 0;  // every Acquire call, successful or not
    int unacquireCalls = 0;
    int reads = 0;  // every state read, whatever its result
};
// The state of the most recently created device of the kind.
DeviceInfo GetDeviceInfo(DeviceKind kind);

}  // namespace plat::headless
