// The input devices on the headless back-end: creation failures, the
// recovery of lost and uninitialized devices during a frame, acquisition on
// focus changes, the mouse type and release.
#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "core/log.h"
#include "platform/headless.h"
#include "support/temp_dir.h"
#include "view/input.h"

namespace {

using plat::DeviceKind;
using plat::DevResult;
namespace hl = plat::headless;

// Two keys share forward so that a test can hold both, and each of two mouse buttons has an action
// of its own. The S key is left out on purpose: a test holds it to show that an unbound key adds
// nothing.
constexpr const char* kBinds = "w forward up forward mouse_right jump mouse_left shoot1";

// The headless back-end keeps its devices and injected failures outside this object, so it is
// reset on both sides of each test. Input starts without devices; a test that needs them calls
// CreateInput, while tests of failing creation build an Input of their own.
class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        dir.Write("conf/binds.txt", kBinds);
    }
    void TearDown() override {
        // Release comes before Reset, so that the input gives up its devices while the simulated
        // ones are still there. Tests that have already released the input are fine with this,
        // because a second Release does nothing.
        input.Release();
        hl::Reset();
    }
    // A created input with both devices acquired.
    void CreateInput() {
        LogCapture quiet;
        // An ASSERT that fails in this helper returns from the helper only; the calling test
        // carries on and will then fail at its own checks.
        ASSERT_TRUE(input.Create("conf/binds.txt"));
        ASSERT_EQ(quiet.Text(), "\n[Input::Load] bindings successfully loaded");
    }

    TempDir dir;
    Input input;
};

// Each row arms at most one failure before Create runs. A keyboard that fails does not stop the
// mouse from being made, and the other way round, though Create returns false in both cases; only
// a failure of the input system itself leaves neither device.
TEST_F(InputDevices, CreateFailures) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing. It is
        // run just before Create, after the reset that would wipe an injected failure.
        void (*inject)();
        bool result;
        const char* log;  // after the binding file's entry
        bool keyboard, mouse;
    } cases[] = {
        {"all well", [] {}, true, "", true, true},
        {"input system", [] { hl::FailNext(hl::Step::InputSystem); }, false,
         "\n[Input::Create] Error while creating DirectInput8", false, false},
        {"keyboard device", [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Create); }, false,
         "\n[Input::KeyboardCreate] Error in CreateDevice", false, true},
        {"keyboard format", [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::SetDataFormat); }, false,
         "\n[Input::KeyboardCreate] Error in SetDataFormat", false, true},
        {"keyboard level", [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::SetExclusive); }, false,
         "\n[Input::KeyboardCreate] Error in SetCooperativeLevel", false, true},
        {"mouse device", [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::Create); }, false,
         "\n[Input::MouseCreate] Error in CreateDevice", true, false},
        {"mouse format", [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::SetDataFormat); }, false,
         "\n[Input::MouseCreate] Error in SetDataFormat", true, false},
        {"mouse level", [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::SetExclusive); }, false,
         "\n[Input::MouseCreate] Error in SetCooperativeLevel", true, false},
        // The window may be in the background at creation: not an error.
        {"first acquisition", [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Acquire); }, true, "", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::Reset();
        Input in;
        c.inject();
        LogCapture log;
        EXPECT_EQ(in.Create("conf/binds.txt"), c.result);
        // The entry for the binding file comes first in each row, which fixes the order inside
        // Create: bindings are loaded before the input system and the devices are touched.
        EXPECT_EQ(log.Text(), std::string("\n[Input::Load] bindings successfully loaded") + c.log);
        EXPECT_EQ(in.keyboard != nullptr, c.keyboard);
        EXPECT_EQ(in.mouse != nullptr, c.mouse);
        // A device that failed half-way is not left behind.
        EXPECT_EQ(hl::GetDeviceInfo(DeviceKind::Keyboard).exists, c.keyboard);
        EXPECT_EQ(hl::GetDeviceInfo(DeviceKind::Mouse).exists, c.mouse);
        // Bindings are read even when the devices cannot be made.
        EXPECT_EQ(in.keyBindings[plat::kKeyW], kActionForward);
    }
}

TEST_F(InputDevices, OnlyTheMouseOfTypeZeroIsExclusive) {
    // The type is set while there is no mouse, so it is only stored; the creation that follows has
    // to pick it up and ask for exclusive access. The keyboard is shared even then.
    input.SetMouseType(0);
    CreateInput();
    hl::DeviceInfo kb = hl::GetDeviceInfo(DeviceKind::Keyboard);
    hl::DeviceInfo ms = hl::GetDeviceInfo(DeviceKind::Mouse);
    EXPECT_FALSE(kb.exclusive);
    EXPECT_TRUE(kb.acquired);
    EXPECT_TRUE(ms.exclusive);
    EXPECT_TRUE(ms.acquired);
}

TEST_F(InputDevices, SetMouseType) {
    LogCapture log;
    // False here means that no device was changed, not that the value was refused: the type is
    // kept for a later Create, and nothing is logged.
    EXPECT_FALSE(input.SetMouseType(0));  // no mouse yet: only stored
    EXPECT_EQ(input.mouseType, 0);
    EXPECT_EQ(log.Text(), "");
    CreateInput();
    // The capture opened at the top of the test also receives what is logged inside CreateInput,
    // although that helper has a capture of its own, so the loading entry is cleared before the
    // next comparison.
    log.Clear();
    EXPECT_TRUE(input.SetMouseType(7));  // any other value: shared mouse
    hl::DeviceInfo ms = hl::GetDeviceInfo(DeviceKind::Mouse);
    EXPECT_FALSE(ms.exclusive);
    EXPECT_TRUE(ms.acquired);
    // DirectInput accepts a new cooperative level only while the device is not acquired. The mouse
    // is therefore released once, changed and acquired again, which is why it counts one release
    // and still ends up acquired.
    EXPECT_EQ(ms.unacquireCalls, 1);
    EXPECT_EQ(log.Text(), "");
    hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::SetExclusive);
    EXPECT_FALSE(input.SetMouseType(0));
    EXPECT_EQ(log.Text(), "\n[Input::SetMouseType] Error in SetCooperativeLevel");
    // The failed change leaves the access as the previous call made it, which is shared.
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Mouse).exclusive);
}

TEST_F(InputDevices, ActionsFromKeysAndButtons) {
    CreateInput();
    struct Frame {
        const char* name;
        bool w, up, left, right;
        uint32_t actions;
    } frames[] = {
        {"nothing held", false, false, false, false, 0},
        {"two keys with one action give one bit", true, true, false, false, kActionForward},
        {"a mouse button triggers jump like a key", false, false, false, true, kActionJump},
        {"keys and buttons together", true, false, true, true, kActionForward | kActionShoot1 | kActionJump},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        // Both states are written in every row, pressed or not, so that a key held in one row is
        // let go in the next; the back-end keeps a key down until told otherwise.
        hl::SetKey(plat::kKeyW, f.w);
        hl::SetKey(plat::kKeyUp, f.up);
        hl::SetKey(plat::kKeyS, true);  // unbound: no action
        hl::SetMouseButton(plat::kMouseLeft, f.left);
        hl::SetMouseButton(plat::kMouseRight, f.right);
        // The same motion is fed in before every update, and each frame must read 3, not 6 or 9.
        // The values arrive unscaled: y is -4 although the vertical precision is 0.5 when the file
        // does not set it.
        hl::MoveMouse(3, -4, 120);
        ASSERT_TRUE(input.Update());
        EXPECT_EQ(input.actions, f.actions);
        EXPECT_FLOAT_EQ(input.mouseMotion.x, 3);
        EXPECT_FLOAT_EQ(input.mouseMotion.y, -4);
        EXPECT_FLOAT_EQ(input.mouseMotion.z, 120);  // the wheel
        EXPECT_EQ(input.mouseButtons[0], f.left ? 1 : 0);
        EXPECT_EQ(input.mouseButtons[1], f.right ? 1 : 0);
    }
    // No motion is fed in before this update, so the 3 of the last row must have been dropped
    // rather than carried over.
    hl::SetKey(plat::kKeyW, false);
    hl::SetKey(plat::kKeyUp, false);
    ASSERT_TRUE(input.Update());
    EXPECT_FLOAT_EQ(input.mouseMotion.x, 0);  // motion is per frame
}

// Alt with Return asks for full screen whatever the bindings say, as Alt+F4
// always closes; either key alone, or Return with another modifier, does not.
TEST_F(InputDevices, AltReturnIsTheFullScreenAction) {
    CreateInput();
    // Return gets a binding of its own to show that the full screen request is added to the bound
    // action and does not replace it: Alt with Return gives both bits. The enter key of the keypad
    // does not count as Return.
    input.keyBindings[plat::kKeyReturn] = kActionJump;
    struct Case {
        std::vector<plat::Key> keys;
        uint32_t actions;
    };
    const Case cases[] = {
        {{plat::kKeyLeftAlt, plat::kKeyReturn}, kActionFullscreen | kActionJump},
        {{plat::kKeyRightAlt, plat::kKeyReturn}, kActionFullscreen | kActionJump},
        {{plat::kKeyReturn}, kActionJump},
        {{plat::kKeyLeftAlt}, 0},
        {{plat::kKeyLeftControl, plat::kKeyReturn}, kActionJump},
        {{plat::kKeyLeftAlt, plat::kKeyPadEnter}, 0},
    };
    for (const Case& c : cases) {
        for (plat::Key k : c.keys) hl::SetKey(k, true);
        ASSERT_TRUE(input.Update());
        EXPECT_EQ(input.actions, c.actions) << c.keys.size() << " keys, first " << int(c.keys[0]);
        // The keys are let go again here, since the next row sets only its own; a left Alt still
        // held would turn the row with Return alone into a full screen request.
        for (plat::Key k : c.keys) hl::SetKey(k, false);
    }
}

// One bad read in the middle of play: the frame loses that device's input,
// the device is recovered, and the next frame reads normally.
TEST_F(InputDevices, FailedReadsRecover) {
    struct Case {
        const char* name;
        DeviceKind kind;
        DevResult result;
        void (*inject)();  // further failures during the recovery
        const char* log;
        // Judged by a read count of 0, so it is also true in the row where the re-creation fails
        // and no keyboard is left at all.
        bool recreated;    // a new device replaced the old one
        uint32_t actions;  // of the failing frame
        bool motion;       // the failing frame has mouse motion
        // A 0 means that Update itself must return false, because the keyboard no longer exists.
        // Where only the acquisition was refused, the device is still there but stays unread for
        // one more frame, so its bit is missing again.
        uint32_t next;     // actions of the frame after it
    } cases[] = {
        {"keyboard lost", DeviceKind::Keyboard, DevResult::InputLost, [] {},
         "\n[Input::GetKeyboardState] Keyboard Input Lost", false, kActionJump, true, kActionForward | kActionJump},
        {"keyboard not acquired", DeviceKind::Keyboard, DevResult::NotAcquired, [] {},
         "\n[Input::GetKeyboardState] Keyboard Input Lost", false, kActionJump, true, kActionForward | kActionJump},
        {"keyboard lost, acquisition refused", DeviceKind::Keyboard, DevResult::InputLost,
         [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Acquire); },
         "\n[Input::KeyboardAcquire] Failed to acquire keyboard\n[Input::GetKeyboardState] Keyboard Input Lost", false,
         kActionJump, true, kActionJump},
        {"keyboard not initialized", DeviceKind::Keyboard, DevResult::NotInitialized, [] {},
         "\n[Input::GetKeyboardState] keyboard was not initialized", true, kActionJump, true,
         kActionForward | kActionJump},
        {"keyboard invalid parameter", DeviceKind::Keyboard, DevResult::InvalidParam, [] {},
         "\n[Input::GetKeyboardState] keyboard was not initialized", true, kActionJump, true,
         kActionForward | kActionJump},
        {"keyboard not initialized, re-creation fails", DeviceKind::Keyboard, DevResult::NotInitialized,
         [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Create); },
         "\n[Input::KeyboardCreate] Error in CreateDevice\n[Input::GetKeyboardState] keyboard was not initialized",
         true, kActionJump, true, 0},
        {"keyboard pending", DeviceKind::Keyboard, DevResult::Pending, [] {}, "", false, kActionJump, true,
         kActionForward | kActionJump},
        {"keyboard other", DeviceKind::Keyboard, DevResult::Other, [] {}, "", false, kActionJump, true,
         kActionForward | kActionJump},
        {"mouse lost", DeviceKind::Mouse, DevResult::InputLost, [] {}, "\n[Input::GetMouseState] Mouse Input Lost",
         false, kActionForward, false, kActionForward | kActionJump},
        {"mouse not acquired", DeviceKind::Mouse, DevResult::NotAcquired, [] {},
         "\n[Input::GetMouseState] Mouse Input Lost", false, kActionForward, false, kActionForward | kActionJump},
        // The mouse is re-acquired directly: a refusal is not logged.
        {"mouse lost, acquisition refused", DeviceKind::Mouse, DevResult::InputLost,
         [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::Acquire); },
         "\n[Input::GetMouseState] Mouse Input Lost", false, kActionForward, false, kActionForward},
        {"mouse not initialized", DeviceKind::Mouse, DevResult::NotInitialized, [] {},
         "\n[Input::GetMouseState] Mouse was not initialized", true, kActionForward, false,
         kActionForward | kActionJump},
        {"mouse invalid parameter", DeviceKind::Mouse, DevResult::InvalidParam, [] {},
         "\n[Input::GetMouseState] Mouse was not initialized", true, kActionForward, false,
         kActionForward | kActionJump},
        {"mouse other", DeviceKind::Mouse, DevResult::Other, [] {}, "", false, kActionForward, false,
         kActionForward | kActionJump},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::Reset();
        Input in;
        {
            LogCapture quiet;
            ASSERT_TRUE(in.Create("conf/binds.txt"));
        }
        hl::SetKey(plat::kKeyW, true);
        hl::SetMouseButton(plat::kMouseRight, true);
        // This good frame also raises the read count of both devices above 0; without it, the
        // later test for a count of 0 could not tell a new device from the old one.
        ASSERT_TRUE(in.Update());
        ASSERT_EQ(in.actions, kActionForward | kActionJump);

        // The failing frame; the right button is released meanwhile.
        hl::SetMouseButton(plat::kMouseRight, c.kind == DeviceKind::Keyboard);
        hl::MoveMouse(6, 2);
        // The forced result applies to one read of this device only; the frame after it reads
        // normally again unless the recovery was made to fail.
        hl::ForceReadResult(c.kind, c.result);
        c.inject();
        LogCapture log;
        // A failed read is not a failed update: Update returns true and the other device's input
        // still counts.
        EXPECT_TRUE(in.Update());
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_EQ(in.actions, c.actions);
        EXPECT_FLOAT_EQ(in.mouseMotion.x, c.motion ? 6.0f : 0.0f);
        EXPECT_FLOAT_EQ(in.mouseMotion.y, c.motion ? 2.0f : 0.0f);
        // A failed mouse read keeps the last button states.
        EXPECT_EQ(in.mouseButtons[1], 1);
        // A re-created device has not been read yet (addresses may be reused).
        EXPECT_EQ(hl::GetDeviceInfo(c.kind).reads == 0, c.recreated);

        // Pressed again for the mouse rows, where it was let go, so that a recovered mouse shows
        // up as jump in the next frame.
        hl::SetMouseButton(plat::kMouseRight, true);
        log.Clear();
        if (c.next == 0) {
            EXPECT_FALSE(in.Update());  // the keyboard is gone
        } else {
            EXPECT_TRUE(in.Update());
            EXPECT_EQ(in.actions, c.next);
        }
        // A refused acquisition shows up again as a lost device; nothing else logs.
        if (c.next == (kActionForward | kActionJump)) {
            EXPECT_EQ(log.Text(), "");
        }
        in.Release();
    }
}

TEST_F(InputDevices, FocusChangesAcquireSilently) {
    CreateInput();
    LogCapture log;
    // Unacquire and Acquire work on both devices at once and log nothing, even when one of them
    // fails. The single-device calls, such as KeyboardAcquire, do log their failures.
    EXPECT_TRUE(input.Unacquire());
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Keyboard).acquired);
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Mouse).acquired);
    EXPECT_TRUE(input.Acquire());
    EXPECT_TRUE(hl::GetDeviceInfo(DeviceKind::Keyboard).acquired);
    EXPECT_TRUE(hl::GetDeviceInfo(DeviceKind::Mouse).acquired);
    hl::SetKey(plat::kKeyW, true);
    EXPECT_TRUE(input.Update());
    EXPECT_EQ(input.actions, kActionForward);
    EXPECT_EQ(log.Text(), "");

    hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::Unacquire);
    EXPECT_FALSE(input.Unacquire());
    // The mouse refused, and the result was false, but the keyboard was released all the same: one
    // failing device does not cut the other off.
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Keyboard).acquired);  // both are attempted
    hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Acquire);
    EXPECT_FALSE(input.Acquire());
    EXPECT_TRUE(hl::GetDeviceInfo(DeviceKind::Mouse).acquired);
    EXPECT_EQ(log.Text(), "");
}

// Rows without creation call the method on an Input that has no devices; the others let the device
// refuse once. Both must return false, each with an entry that tells a missing device from a
// refusal.
TEST_F(InputDevices, AcquireEntries) {
    struct Case {
        const char* name;
        bool create;
        void (*inject)();
        bool (Input::*op)();
        const char* log;
    } cases[] = {
        {"keyboard missing", false, [] {}, &Input::KeyboardAcquire,
         "\n[Input::KeyboardAcquire] Keyboard pointer is null !"},
        {"mouse missing", false, [] {}, &Input::MouseAcquire, "\n[Input::MouseAcquire]  Mouse pointer is null !"},
        {"mouse missing for release", false, [] {}, &Input::MouseUnacquire,
         "\n[Input::MouseUnacquire]  Mouse pointer is null !"},
        {"keyboard refused", true, [] { hl::FailNextDevice(DeviceKind::Keyboard, hl::DeviceStep::Acquire); },
         &Input::KeyboardAcquire, "\n[Input::KeyboardAcquire] Failed to acquire keyboard"},
        {"mouse refused", true, [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::Acquire); },
         &Input::MouseAcquire, "\n[Input::MouseAcquire] Failed to acquire mouse"},
        {"mouse release refused", true, [] { hl::FailNextDevice(DeviceKind::Mouse, hl::DeviceStep::Unacquire); },
         &Input::MouseUnacquire, "\n[Input::MouseUnacquire] unacquire mouse has failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::Reset();
        Input in;
        if (c.create) {
            LogCapture quiet;
            ASSERT_TRUE(in.Create("conf/binds.txt"));
        }
        c.inject();
        LogCapture log;
        // The parentheses are needed: a call binds tighter than .* does, so without them the line
        // would not compile.
        EXPECT_FALSE((in.*c.op)());
        EXPECT_EQ(log.Text(), c.log);
        if (c.create) {
            log.Clear();
            // An injected failure is used up by the first call, so the same call now succeeds, and
            // success leaves no entry.
            EXPECT_TRUE((in.*c.op)());
            EXPECT_EQ(log.Text(), "");
        }
    }
}

TEST_F(InputDevices, UpdateNeedsBothDevicesAndReleaseIsRepeatable) {
    LogCapture log;
    // Without devices Update returns false silently; the comparison at the end of the test would
    // show any entry it made.
    EXPECT_FALSE(input.Update());
    CreateInput();
    input.Release();
    EXPECT_EQ(input.keyboard, nullptr);
    EXPECT_EQ(input.mouse, nullptr);
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Keyboard).exists);
    EXPECT_FALSE(hl::GetDeviceInfo(DeviceKind::Mouse).exists);
    EXPECT_FALSE(plat::InputSystemExists());
    // The first Release set both pointers to null and removed the input system, so this one finds
    // nothing to free. TearDown calls it once more.
    input.Release();
    EXPECT_FALSE(input.Update());
    EXPECT_EQ(log.Text(), "\n[Input::Load] bindings successfully loaded");
}

}  // namespace
