// The engine shell on the headless back-end: frame timer, frame-rate
// counter, window messages, whole runs of the main loop and its log lines.
#include "engine/win_mgr.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "platform/headless.h"
#include "support/temp_dir.h"
#include "view/input.h"

namespace hl = plat::headless;

namespace {

// Frame times seen by the frame callback of the current test.
std::vector<uint32_t> g_frames;
void RecordFrame(uint32_t ms) { g_frames.push_back(ms); }

LocalClock MorningClock() { return LocalClock{0, 0, 28, 9, 5}; }

std::string Sep() { return kLogSeparator; }

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        g_frames.clear();
        SetLocalClockForTests(MorningClock);
        OglMgr& ogl = OglMgr::Get();
        ogl.frameCallback = RecordFrame;
        ogl.initCallback = nullptr;
        ogl.resizeCallback = nullptr;
        ogl.mouseCallback = nullptr;
        ogl.releaseCallback = nullptr;
        WinMgr& w = WinMgr::Get();
        w.fpsCounter = FpsCounter{};
        w.timer = Timer{};
        w.frameTime = 0;
    }
    void TearDown() override {
        OglMgr::Get().Release();
        Input::Get().Release();
        OglMgr::Get().frameCallback = nullptr;
        OglMgr::Get().initCallback = nullptr;
        SetLocalClockForTests(nullptr);
        hl::Reset();
    }

    // Runs the program; `onSwap` is called after every frame's swap with
    // the number of frames run so far.
    void Run(std::function<void(int)> onSwap) {
        hl::SetSwapHook([onSwap] { onSwap(hl::SwapCount()); });
        // True: the program ran (a failed start is false).
        EXPECT_TRUE(WinMgr::Get().WinMain(nullptr, nullptr, "", 1));
        EXPECT_EQ(WinMgr::Get().startFailure, "");
    }

    TempDir dir;  // no fonts, no bindings: the engine runs without them
};

TEST(Timer, HandsOutWholeMillisecondsAndCarriesTheRest) {
    hl::Reset();
    struct Case {
        int64_t ticks;  // counter runs at 1,000,000 per second
        uint32_t ms;
        int64_t total;  // ticks since the timer was made
    };
    // Each reading is the whole milliseconds of the time since the last one
    // plus what the earlier readings left over: the sum of the readings is
    // the total time cut to whole ms.
    const Case cases[] = {{0, 0, 0},
                          {999, 0, 999},
                          {1000, 1, 1999},
                          {1, 1, 2000},
                          {1999, 1, 3999},
                          {16667, 17, 20666},
                          {16667, 17, 37333},
                          {16667, 17, 54000},
                          {400, 0, 54400},
                          {600, 1, 55000},
                          {1000000, 1000, 1055000},
                          {3600000000, 3600000, 3601055000},
                          {-5000, 0, 3601055000}};
    Timer t;
    uint64_t sum = 0;
    for (const Case& c : cases) {
        hl::AdvanceCounter(c.ticks);
        const uint32_t ms = t.GetMs();
        sum += ms;
        EXPECT_EQ(ms, c.ms) << c.ticks;
        EXPECT_EQ(sum, static_cast<uint64_t>(c.total / 1000)) << c.ticks;
    }
    hl::AdvanceCounter(5000);  // back to where it was before it ran backwards
}

TEST(FpsCounter, CountsFramesOverOneSecond) {
    struct Step {
        uint32_t ms;
        uint32_t frames, accumulated;
        float fps;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"zero frame times are ignored", {{0, 0, 0, 0.0f}, {0, 0, 0, 0.0f}, {10, 1, 10, 0.0f}, {0, 1, 10, 0.0f}}},
        {"exactly the interval", {{500, 1, 500, 0.0f}, {500, 0, 0, 2.0f}}},
        {"past the interval", {{400, 1, 400, 0.0f}, {400, 2, 800, 0.0f}, {450, 0, 0, 3000.0f / 1250.0f}}},
        {"one long frame", {{2000, 0, 0, 0.5f}}},
        {"figure stays until the next interval", {{1000, 0, 0, 1.0f}, {10, 1, 10, 1.0f}, {990, 0, 0, 2.0f}}},
    };
    for (const Case& c : cases) {
        FpsCounter f;
        for (const Step& s : c.steps) {
            f.Add(s.ms);
            EXPECT_EQ(f.frames, s.frames) << c.name;
            EXPECT_EQ(f.accumulated, s.accumulated) << c.name;
            EXPECT_FLOAT_EQ(f.fps, s.fps) << c.name;
        }
    }
}

TEST_F(Shell, CloseRequestsEachLogOnceAndStopTheLoop) {
    struct Case {
        plat::Message msg;
        bool stops;
    };
    const Case cases[] = {
        {{plat::MsgType::Close}, true},           {{plat::MsgType::Destroy}, true},
        {{plat::MsgType::Char, 27}, true},        {{plat::MsgType::Char, 'q'}, false},
        {{plat::MsgType::Char, 27 + 256}, false}, {{plat::MsgType::Command, 27}, false},
        {{plat::MsgType::DisplayChange}, false},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        WinMgr::Get().running = true;
        const int cursor = hl::CursorCount();
        WinMgr::WindowProc(c.msg);
        EXPECT_EQ(!WinMgr::Get().running, c.stops) << static_cast<int>(c.msg.type);
        EXPECT_EQ(cap.Text(), c.stops ? "\n[WinMgr::Shutdown] Shutting down engine..." : "");
        EXPECT_EQ(hl::CursorCount(), cursor + (c.stops ? 1 : 0));
    }
    // A second request before the loop ends is logged again.
    LogCapture cap;
    WinMgr::WindowProc({plat::MsgType::Close});
    WinMgr::WindowProc({plat::MsgType::Char, 27});
    EXPECT_EQ(cap.Text(), "\n[WinMgr::Shutdown] Shutting down engine...\n[WinMgr::Shutdown] Shutting down engine...");
    WinMgr::Get().running = true;
}

struct MouseCall {
    int32_t x, y;
    uint32_t message, buttons;
};
std::vector<MouseCall> g_mouse;
void RecordMouse(int32_t x, int32_t y, uint32_t m, uint32_t b) { g_mouse.push_back({x, y, m, b}); }

TEST_F(Shell, MouseMessagesReachTheCallbackInScreenCoordinates) {
    using plat::MsgType;
    g_mouse.clear();
    OglMgr::Get().mouseCallback = RecordMouse;
    hl::SetClientOrigin(100, 50);
    const MsgType passed[] = {MsgType::MouseMove, MsgType::LButtonDown, MsgType::LButtonUp, MsgType::RButtonDown,
                              MsgType::RButtonUp, MsgType::MButtonDown, MsgType::MButtonUp};
    for (MsgType t : passed) WinMgr::WindowProc(plat::Message{t, 0, plat::kSizeRestored, {}, {7, 65535}, 0x11});
    ASSERT_EQ(g_mouse.size(), std::size(passed));
    for (size_t i = 0; i < g_mouse.size(); ++i) {
        EXPECT_EQ(g_mouse[i].x, 107);
        EXPECT_EQ(g_mouse[i].y, 65535 + 50);
        EXPECT_EQ(g_mouse[i].message, static_cast<uint32_t>(passed[i]));
        EXPECT_EQ(g_mouse[i].buttons, 0x11u);
    }
    // The double click goes to the default procedure, not the callback.
    WinMgr::WindowProc({MsgType::RButtonDblClk});
    EXPECT_EQ(g_mouse.size(), std::size(passed));
    ASSERT_EQ(hl::DefaultHandled().size(), 1u);
    EXPECT_EQ(hl::DefaultHandled()[0].type, MsgType::RButtonDblClk);
    // Without a callback nothing happens.
    OglMgr::Get().mouseCallback = nullptr;
    WinMgr::WindowProc({MsgType::MouseMove});
    EXPECT_EQ(g_mouse.size(), std::size(passed));
}

TEST_F(Shell, SetTitleKeepsTheFieldTerminated) {
    const std::string longTitle(300, 'x');
    WinMgr::Get().SetTitle(longTitle.c_str());
    EXPECT_EQ(std::string(WinMgr::Get().title), std::string(255, 'x'));
    WinMgr::Get().SetTitle("Orvanta");
    EXPECT_STREQ(WinMgr::Get().title, "Orvanta");
}

TEST_F(Shell, NormalRunWritesTheShellLines) {
    LogCapture cap;
    Run([](int frames) {
        if (frames == 3) hl::PushMessage({plat::MsgType::Char, 27});
    });
    // The Esc message is taken at the start of the fourth iteration, which
    // still runs its frame.
    EXPECT_EQ(g_frames.size(), 4u);
    const std::string& t = cap.Text();
    const std::string start = "\nStarting Engine\n" + Sep() + "\n";
    const std::string started = "\n" + Sep() + "\n\nEngine Started\n" + Sep() + "\n";
    const std::string end =
        "\n[WinMgr::Shutdown] Shutting down engine...\n[WinMgr::DestroyEngine] Engine stopped at 9:05";
    ASSERT_GE(t.size(), start.size() + started.size() + end.size());
    EXPECT_EQ(t.substr(0, start.size()), start);
    EXPECT_NE(t.find(started), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - end.size()), end);
    EXPECT_LT(t.find(started), t.size() - end.size());
    EXPECT_EQ(t.find("[WinMgr::Shutdown]"), t.rfind("[WinMgr::Shutdown]"));
    // The engine was destroyed: no context, no devices.
    EXPECT_FALSE(plat::HasContext());
    EXPECT_FALSE(hl::GetDeviceInfo(plat::DeviceKind::Keyboard).exists);
    EXPECT_FALSE(hl::GetDeviceInfo(plat::DeviceKind::Mouse).exists);
}

TEST_F(Shell, ShowingTheWindowSetsThePerspective) {
    GLint viewport[4] = {};
    Run([&viewport](int frames) {
        if (frames == 1) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            hl::PushMessage({plat::MsgType::Close});
        }
    });
    EXPECT_EQ(WinMgr::Get().width, 800);
    EXPECT_EQ(WinMgr::Get().height, 600);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

// On a high-density display the viewport covers the drawable's pixels;
// the client size (the mouse's units) stays that of the Size message.
TEST_F(Shell, ViewportCoversTheDrawableSize) {
    hl::SetDrawableScale(2);
    GLint viewport[4] = {};
    Run([&viewport](int frames) {
        if (frames == 1) hl::PushSize(plat::kSizeRestored, {700, 500});  // a resized window
        if (frames == 2) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            hl::PushMessage({plat::MsgType::Close});
        }
    });
    EXPECT_EQ(WinMgr::Get().width, 700);
    EXPECT_EQ(WinMgr::Get().height, 500);
    // The headless drawable is the window's size (800 x 600) times the scale.
    EXPECT_EQ(WinMgr::Get().drawableWidth, 1600);
    EXPECT_EQ(WinMgr::Get().drawableHeight, 1200);
    EXPECT_EQ(viewport[2], 1600);
    EXPECT_EQ(viewport[3], 1200);
}

TEST_F(Shell, FrameTimesFollowTheClock) {
    // Each swap advances the clock by the next entry; frame n+1 sees it.
    const double steps[] = {16.0, 0.4, 33.9, 1000.0, 0.0};
    Run([&steps](int frames) {
        if (frames <= static_cast<int>(std::size(steps))) hl::AdvanceMs(steps[frames - 1]);
        if (frames == static_cast<int>(std::size(steps))) hl::PushMessage({plat::MsgType::Close});
    });
    ASSERT_EQ(g_frames.size(), 6u);
    EXPECT_EQ(g_frames[1], 16u);
    EXPECT_EQ(g_frames[2], 0u);
    EXPECT_EQ(g_frames[3], 34u);  // 33.9 and the 0.4 the frame before left over
    EXPECT_EQ(g_frames[4], 1000u);
    EXPECT_EQ(g_frames[5], 0u);
    // 16 + 34 + 1000 ms over three counted frames (the zero ones are not).
    EXPECT_FLOAT_EQ(WinMgr::Get().fpsCounter.fps, 3 * 1000.0f / (g_frames[0] + 1050));
}

TEST_F(Shell, MinimisedWindowRunsNoFramesUntilRestored) {
    int framesAtMinimise = -1;
    GLint viewport[4] = {};
    int cursorBeforeRestore = 0;
    hl::SetWaitHook([&] {
        // Only called while the queue is empty and the window inactive.
        EXPECT_EQ(static_cast<int>(g_frames.size()), framesAtMinimise);
        glGetIntegerv(GL_VIEWPORT, viewport);
        cursorBeforeRestore = hl::CursorCount();
        hl::AdvanceMs(5000);
        hl::PushSize(plat::kSizeRestored, {800, 600});
    });
    Run([&](int frames) {
        if (frames == 2) {
            hl::PushSize(plat::kSizeMinimized, {0, 0});
            framesAtMinimise = 2;
        }
        if (frames == 4) hl::PushMessage({plat::MsgType::Close});
    });
    EXPECT_EQ(hl::WaitCount(), 1);
    // The minimised size gives a 0 x 1 viewport.
    EXPECT_EQ(viewport[2], 0);
    EXPECT_EQ(viewport[3], 1);
    ASSERT_EQ(g_frames.size(), 5u);
    // The first frame after the pause covers it.
    EXPECT_GE(g_frames[2], 5000u);
    // Restoring shows the cursor.
    EXPECT_EQ(hl::CursorCount(), cursorBeforeRestore + 2);  // restore, then the shutdown
}

TEST_F(Shell, FocusLossUnacquiresAndShowsTheCursor) {
    plat::headless::DeviceInfo keyboardWhileAway, mouseWhileAway;
    int cursorWhileAway = 0;
    size_t framesWhileAway = 0;
    hl::SetWaitHook([&] {
        keyboardWhileAway = hl::GetDeviceInfo(plat::DeviceKind::Keyboard);
        mouseWhileAway = hl::GetDeviceInfo(plat::DeviceKind::Mouse);
        cursorWhileAway = hl::CursorCount();
        framesWhileAway = g_frames.size();
        hl::PushMessage({plat::MsgType::SetFocus});
    });
    int cursorBefore = 0;
    LogCapture cap;
    Run([&](int frames) {
        if (frames == 2) {
            cursorBefore = hl::CursorCount();
            hl::PushMessage({plat::MsgType::KillFocus});
        }
        if (frames == 3) {
            EXPECT_TRUE(hl::GetDeviceInfo(plat::DeviceKind::Keyboard).acquired);
            EXPECT_TRUE(hl::GetDeviceInfo(plat::DeviceKind::Mouse).acquired);
            hl::PushMessage({plat::MsgType::Close});
        }
    });
    EXPECT_EQ(framesWhileAway, 2u);
    EXPECT_TRUE(keyboardWhileAway.exists);
    EXPECT_FALSE(keyboardWhileAway.acquired);
    EXPECT_FALSE(mouseWhileAway.acquired);
    EXPECT_EQ(cursorWhileAway, cursorBefore + 1);
    EXPECT_EQ(g_frames.size(), 4u);
    // Getting the devices back in time means no read ever found them lost.
    EXPECT_EQ(cap.Text().find("Input Lost"), std::string::npos);
}

TEST_F(Shell, FailedAcquireOnFocusIsTriedOnceMore) {
    struct Case {
        int failures;       // keyboard acquisitions that fail
        int keyboardCalls;  // acquisitions by the focus message and the frame's read
        bool lostEntry;     // the frame's read found the keyboard away
    };
    // One failure: the focus handler's second attempt gets it. Two: both
    // attempts fail, and the next read gets it back (and says so).
    for (const Case c : {Case{1, 2, false}, Case{2, 3, true}}) {
        hl::Reset();
        int keyboardCalls = 0, mouseCalls = 0;
        bool acquired = false;
        LogCapture cap;
        Run([&](int frames) {
            if (frames == 1) {
                keyboardCalls = hl::GetDeviceInfo(plat::DeviceKind::Keyboard).acquireCalls;
                mouseCalls = hl::GetDeviceInfo(plat::DeviceKind::Mouse).acquireCalls;
                hl::FailNextDevice(plat::DeviceKind::Keyboard, hl::DeviceStep::Acquire, c.failures);
                hl::PushMessage({plat::MsgType::SetFocus});
            }
            if (frames == 2) {
                keyboardCalls = hl::GetDeviceInfo(plat::DeviceKind::Keyboard).acquireCalls - keyboardCalls;
                mouseCalls = hl::GetDeviceInfo(plat::DeviceKind::Mouse).acquireCalls - mouseCalls;
                acquired = hl::GetDeviceInfo(plat::DeviceKind::Keyboard).acquired;
                hl::PushMessage({plat::MsgType::Close});
            }
        });
        EXPECT_EQ(mouseCalls, 2) << c.failures;  // the whole acquisition is repeated
        EXPECT_EQ(keyboardCalls, c.keyboardCalls) << c.failures;
        EXPECT_TRUE(acquired) << c.failures;
        EXPECT_EQ(cap.HasEntry("[Input::GetKeyboardState] Keyboard Input Lost"), c.lostEntry) << c.failures;
    }
}

struct FailureCase {
    const char* name;
    hl::Step step;
    std::vector<std::string> entries;  // in order, the log of the failed start
    bool messageBox;
    std::string failure;  // WinMgr::startFailure: what a person is told
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    // The platform call that each step makes fail, in the order of hl::Step.
    static const char* const kCalls[] = {"CreateMainWindow", "ChoosePixelFormat", "DescribePixelFormat",
                                         "SetPixelFormat",   "CreateContext",     "MakeCurrent",
                                         "InputSystemCreate"};
    const auto call = static_cast<size_t>(c.step);
    *os << (call < std::size(kCalls) ? kCalls[call] : "a platform call") << " fails: " << c.entries.size()
        << (c.entries.size() == 1 ? " log entry, " : " log entries, ")
        << (c.messageBox ? "a message box" : "no message box");
}

class FailedStart : public Shell, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedStart, IsALogEntryAndNoLoop) {
    const FailureCase& c = GetParam();
    hl::FailNext(c.step);
    LogCapture cap;
    EXPECT_FALSE(WinMgr::Get().WinMain(nullptr, nullptr, "", 1));
    EXPECT_EQ(WinMgr::Get().startFailure, c.failure);
    std::string expected;
    for (const std::string& e : c.entries) expected += "\n" + e;
    EXPECT_NE(cap.Text().find(expected), std::string::npos) << cap.Text();
    EXPECT_EQ(cap.Text().find("Engine Started"), std::string::npos);
    EXPECT_EQ(g_frames.size(), 0u);
    EXPECT_EQ(hl::SwapCount(), 0);
    EXPECT_EQ(hl::MessageBoxes().size(), c.messageBox ? 1u : 0u);
    if (c.messageBox) {
        EXPECT_EQ(hl::MessageBoxes()[0].text,
                  "Your video card does not seem to support the minimum requirements to run this software");
        EXPECT_EQ(hl::MessageBoxes()[0].caption, "Alert");
    }
}

const std::vector<std::string> kWarning = {
    "!!!!!!!!!!!!!", "!! WARNING !!", "!!!!!!!!!!!!!",
    "Your Video card does not seem to support the minimum requirements to run this software"};

std::vector<std::string> With(std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
}

// What the platform says of an injected failure, after what failed.
const std::string kInjected = ": a failure injected by the test";

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedStart,
    ::testing::Values(
        FailureCase{"window",
                    hl::Step::Window,
                    {"[WinMgr::WinMain] Error while creating the Window"},
                    false,
                    "cannot create the window" + kInjected},
        FailureCase{"choose", hl::Step::ChoosePixelFormat,
                    With(kWarning, {"[OglMgr::SetPixelFormatDescriptor] could not choose a suitable pixel format",
                                    "[WinMgr::CreateEngine] Failed to initialize the OglMgr API"}),
                    true, "cannot start OpenGL" + kInjected},
        FailureCase{"describe", hl::Step::DescribePixelFormat,
                    With(kWarning, {"[OglMgr::SetPixelFormatDescriptor] cannot retrieve pixel format information",
                                    "[WinMgr::CreateEngine] Failed to initialize the OglMgr API"}),
                    true, "cannot start OpenGL" + kInjected},
        FailureCase{"set", hl::Step::SetPixelFormat,
                    With(kWarning, {"[OglMgr::SetPixelFormatDescriptor] could not SET a suitable pixel format",
                                    "[WinMgr::CreateEngine] Failed to initialize the OglMgr API"}),
                    true, "cannot start OpenGL" + kInjected},
        FailureCase{"context",
                    hl::Step::CreateContext,
                    {"[OglMgr::Create] could not create a context",
                     "[WinMgr::CreateEngine] Failed to initialize the OglMgr API"},
                    false,
                    "cannot start OpenGL" + kInjected},
        FailureCase{"current",
                    hl::Step::MakeCurrent,
                    {"[OglMgr::Create] could not make the layout context current",
                     "[WinMgr::CreateEngine] Failed to initialize the OglMgr API"},
                    false,
                    "cannot start OpenGL" + kInjected},
        FailureCase{"input",
                    hl::Step::InputSystem,
                    {"[Input::Create] Error while creating DirectInput8",
                     "[WinMgr::CreateEngine] Failed to initialize the UI API"},
                    false,
                    "cannot open the keyboard and the mouse" + kInjected}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

bool RefuseInit(const char*) { return false; }

TEST_F(Shell, RefusedInitCallbackFailsTheEngine) {
    OglMgr::Get().initCallback = RefuseInit;
    LogCapture cap;
    EXPECT_FALSE(WinMgr::Get().WinMain(nullptr, nullptr, "", 1));
    EXPECT_EQ(WinMgr::Get().startFailure, "cannot start OpenGL");
    EXPECT_NE(cap.Text().find("\n[OglMgr::Create] Failed during initialization of the OpenGL user function"
                              "\n[WinMgr::CreateEngine] Failed to initialize the OglMgr API"),
              std::string::npos);
    EXPECT_EQ(hl::SwapCount(), 0);
}

}  // namespace
