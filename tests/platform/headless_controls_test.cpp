// The headless back-end's window queue and input devices behave as its
// header promises: the engine's tests lean on them.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"

namespace hl = plat::headless;

namespace {

// Drives the headless back-end from both sides: the hl calls inject keys, motion, failures and
// hooks, and the plat calls read the result as the engine would. The Controls fixture resets the
// back-end and creates a hidden 320 x 200 window for each test. Messages go into a queue that
// PeekMessage empties; they reach Record, and so g_dispatched, through DispatchMessage. Devices
// must be created, given a data format and acquired, in that order, before a read succeeds.
std::vector<plat::Message> g_dispatched;
void Record(const plat::Message& m) { g_dispatched.push_back(m); }

class Controls : public ::testing::Test {
protected:
    // The class must be registered before a window can name it. If an ASSERT fails here, the test
    // body is skipped, but TearDown still runs.
    void SetUp() override {
        hl::Reset();
        g_dispatched.clear();
        ASSERT_TRUE(plat::RegisterWindowClass("controls_test", Record));
        ASSERT_TRUE(plat::CreateMainWindow("controls_test", "caption", {320, 200}));
    }
    // Runs after tests that never created the input system too, so the release is not always
    // paired with a create.
    void TearDown() override {
        hl::Reset();
        plat::InputSystemRelease();
    }
};

TEST_F(Controls, ShowingTheWindowQueuesItsSizeAndTheFocus) {
    // The name was never registered. The window from SetUp stays as it was: the size and caption
    // checked below are still its own.
    EXPECT_FALSE(plat::CreateMainWindow("no_such_class", "x", {10, 10}));
    plat::ShowMainWindow();
    plat::Message m;
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.type, plat::MsgType::Size);
    EXPECT_EQ(m.sizeType, plat::kSizeRestored);
    EXPECT_EQ(m.size.width, 320);
    EXPECT_EQ(m.size.height, 200);
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.type, plat::MsgType::SetFocus);
    EXPECT_FALSE(plat::PeekMessage(m));
    plat::DispatchMessage(m);
    // Exactly one: neither showing the window nor peeking at its messages called Record, only the
    // explicit dispatch did.
    ASSERT_EQ(g_dispatched.size(), 1u);
    EXPECT_EQ(hl::WindowCaption(), "caption");
}

// With nothing queued, waiting calls the hook and, if the queue is still empty afterwards, queues
// a Close, so a main loop ends instead of blocking for ever.
TEST_F(Controls, WaitingOnAnEmptyQueueEndsTheRun) {
    int hookCalls = 0;
    hl::SetWaitHook([&] { ++hookCalls; });
    plat::WaitMessage();
    EXPECT_EQ(hookCalls, 1);
    plat::Message m;
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.type, plat::MsgType::Close);
    // A hook that queues something wins over the fallback.
    hl::SetWaitHook([] { hl::PushMessage({plat::MsgType::SetFocus}); });
    plat::WaitMessage();
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.type, plat::MsgType::SetFocus);
    EXPECT_FALSE(plat::PeekMessage(m));
}

TEST_F(Controls, FrameLimitAndStepDriveSwaps) {
    hl::SetFrameLimit(2);
    hl::SetFrameStepMs(10);
    const int64_t start = plat::QueryPerformanceCounter();
    plat::SwapBuffers();
    EXPECT_EQ(hl::QueuedMessages(), 0u);
    plat::SwapBuffers();
    EXPECT_EQ(hl::QueuedMessages(), 1u);
    // Two swaps of 10 ms are 20 ms, or 2/100 of a second in counter ticks. The exact match
    // requires that the clock moves only with the swaps.
    EXPECT_EQ(plat::QueryPerformanceCounter() - start, 2 * plat::QueryPerformanceFrequency() / 100);
}

TEST_F(Controls, ForcedReadResultsAndReacquisition) {
    struct Case {
        plat::DevResult forced;
        plat::DevResult afterwards;  // the next read, without acquiring again
    };
    // InputLost and NotAcquired also take the acquisition away, so the next read fails until
    // Acquire is called again. The other results spoil a single read and leave the device
    // acquired.
    const Case cases[] = {
        {plat::DevResult::InputLost, plat::DevResult::NotAcquired},
        {plat::DevResult::NotAcquired, plat::DevResult::NotAcquired},
        {plat::DevResult::NotInitialized, plat::DevResult::Ok},
        {plat::DevResult::InvalidParam, plat::DevResult::Ok},
        {plat::DevResult::Pending, plat::DevResult::Ok},
        {plat::DevResult::Other, plat::DevResult::Ok},
    };
    ASSERT_TRUE(plat::InputSystemCreate());
    plat::Device* kb = plat::CreateDevice(plat::DeviceKind::Keyboard);
    ASSERT_NE(kb, nullptr);
    bool keys[plat::kKeyCount];
    // Not yet set up, not yet acquired.
    EXPECT_EQ(plat::Acquire(kb), plat::DevResult::InvalidParam);
    ASSERT_TRUE(plat::SetDataFormat(kb));
    EXPECT_EQ(plat::GetKeyboardState(kb, keys), plat::DevResult::NotAcquired);
    // Set while the device is not acquired; the key stays down for all the reads below.
    hl::SetKey(plat::kKeyW, true);
    for (const Case& c : cases) {
        // Must return Ok for a device that is still acquired as well, as it is after each case
        // whose next read succeeds.
        ASSERT_EQ(plat::Acquire(kb), plat::DevResult::Ok);
        // The count of 1 limits the forced result to the next read; the one after it shows the
        // state left behind.
        hl::ForceReadResult(plat::DeviceKind::Keyboard, c.forced, 1);
        // Cleared each time because a successful second read of the case before has set kKeyW.
        std::fill(std::begin(keys), std::end(keys), false);
        EXPECT_EQ(plat::GetKeyboardState(kb, keys), c.forced);
        EXPECT_FALSE(keys[plat::kKeyW]);  // a failed read fills nothing
        EXPECT_EQ(plat::GetKeyboardState(kb, keys), c.afterwards) << static_cast<int>(c.forced);
    }
    ASSERT_EQ(plat::Acquire(kb), plat::DevResult::Ok);
    ASSERT_EQ(plat::GetKeyboardState(kb, keys), plat::DevResult::Ok);
    EXPECT_TRUE(keys[plat::kKeyW]);
    EXPECT_FALSE(keys[plat::kKeyS]);
    plat::ReleaseDevice(kb);
    EXPECT_FALSE(hl::GetDeviceInfo(plat::DeviceKind::Keyboard).exists);
}

TEST_F(Controls, MouseMotionIsHandedOutOnceButtonsStay) {
    ASSERT_TRUE(plat::InputSystemCreate());
    plat::Device* mouse = plat::CreateDevice(plat::DeviceKind::Mouse);
    ASSERT_NE(mouse, nullptr);
    ASSERT_TRUE(plat::SetDataFormat(mouse));
    ASSERT_TRUE(plat::SetExclusive(mouse, true));
    EXPECT_TRUE(hl::GetDeviceInfo(plat::DeviceKind::Mouse).exclusive);
    ASSERT_EQ(plat::Acquire(mouse), plat::DevResult::Ok);
    hl::MoveMouse(3, -4, 120);
    hl::MoveMouse(1, 1);
    hl::SetMouseButton(plat::kMouseRight, true);
    plat::MouseState s;
    ASSERT_EQ(plat::GetMouseState(mouse, s), plat::DevResult::Ok);
    // The two moves add up: 3 + 1 = 4 and -4 + 1 = -3, while the wheel keeps the 120 of the first.
    // Reading hands the sums out and sets them back to zero, but a button stays down until it is
    // released.
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.y, -3);
    EXPECT_EQ(s.wheel, 120);
    EXPECT_TRUE(s.buttons[plat::kMouseRight]);
    ASSERT_EQ(plat::GetMouseState(mouse, s), plat::DevResult::Ok);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.wheel, 0);
    EXPECT_TRUE(s.buttons[plat::kMouseRight]);
    // Injected creation failure.
    hl::FailNextDevice(plat::DeviceKind::Mouse, hl::DeviceStep::Create);
    // The first mouse still exists, and its release below does not depend on this failed attempt.
    EXPECT_EQ(plat::CreateDevice(plat::DeviceKind::Mouse), nullptr);
    plat::Device* kb = plat::CreateDevice(plat::DeviceKind::Keyboard);  // other kinds unaffected
    EXPECT_NE(kb, nullptr);
    plat::ReleaseDevice(kb);
    plat::ReleaseDevice(mouse);
}

}  // namespace
