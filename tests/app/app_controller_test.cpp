// The application controller: map choice, OpenGL start state, the frame
// state machine, and a whole run through the headless back-end.
#include "app/app_controller.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/win_mgr.h"
#include "engine/ogl_mgr.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "world/small_map.h"

namespace hl = plat::headless;

namespace {

// AppInit names this path in the log line it writes when a command line replaces it.
const char* const kDefaultMap = "map/T8dm6.bsp";

// The controller keeps its state in globals that outlive a test, so both SetUp and TearDown put
// them back; tests outside this fixture then find the start values too.
class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here leaves SetUp at once and gtest skips the test body, so no test
        // issues GL calls without a context. TearDown still runs.
        ASSERT_TRUE(EnsureGlContext());
        hl::Reset();
        std::strcpy(g_mapPath, kDefaultMap);
        g_appState = kAppLoading;
        g_camera = Camera{};
        g_player = PlayerBody{};
    }
    void TearDown() override {
        TextMgr::Get().Render(0);  // drop what the frames queued
        g_world.Clear();
        std::strcpy(g_mapPath, kDefaultMap);
        g_appState = kAppLoading;
        g_camera = Camera{};
        g_player = PlayerBody{};
        OglMgr& o = OglMgr::Get();
        o.frameCallback = nullptr;
        o.initCallback = nullptr;
        hl::Reset();
    }
    TempDir dir;
};

TEST(CommandLine, TailIsTheArgumentsJoinedBySpaces) {
    struct Case {
        std::vector<const char*> argv;
        std::string tail;
    };
    // The program name is left out and one space goes between the rest. An empty argument still
    // counts: "" and "x" give " x", with the separator kept in front.
    const Case cases[] = {
        {{"orvanta"}, ""},
        {{"orvanta", "map/a.bsp"}, "map/a.bsp"},
        {{"orvanta", "my", "map.bsp"}, "my map.bsp"},
        {{"orvanta", "\"quoted path.bsp\""}, "\"quoted path.bsp\""},
        {{"orvanta", "", "x"}, " x"},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
    EXPECT_EQ(CommandLineTail(0, nullptr), "");
}

TEST(Title, NamesTheBuildDate) {
    EXPECT_EQ(AppTitle(), "Vastrel by Quorlan [ " + BuildDate() + " ] - https://orvanta.example.org");
}

TEST_F(Controller, CommandLineTailOfOneTo255CharactersIsTheMapPath) {
    struct Case {
        std::string tail;
        bool taken;
    };
    // The length limits are tested from both sides: 0 and 256 characters are refused, 1 and 255
    // are taken. A refused tail leaves the default path in place and writes nothing to the log,
    // yet AppInit still returns true.
    const Case cases[] = {
        {"", false},
        {"map/other.bsp", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"my map.bsp \"q\"", true},  // verbatim: not split, quotes kept
        {"x", true},
    };
    for (const Case& c : cases) {
        // Each case needs the default back first, since a refused tail leaves g_mapPath untouched
        // and the path of the case before would still be there.
        std::strcpy(g_mapPath, kDefaultMap);
        LogCapture cap;
        EXPECT_TRUE(AppInit(c.tail.c_str()));
        EXPECT_EQ(std::string(g_mapPath), c.taken ? c.tail : kDefaultMap) << c.tail.size();
        EXPECT_EQ(cap.Text(), c.taken ? "\nloading map " + c.tail + " instead of default map " + kDefaultMap : "")
            << c.tail.size();
    }
}

TEST_F(Controller, FieldOfViewAndWindowSizeOfTheOptions) {
    ViewerOptions options;
    options.map = "map/none.bsp";
    options.fov = 100.0f;
    options.width = 640;
    options.height = 400;
    GLfloat projection[16] = {};
    int width = 0, height = 0;
    // The hook runs at the swaps inside AppMain, so it can read the live projection and window
    // size. On the third swap it posts Close, which ends the main loop.
    hl::SetSwapHook([&] {
        if (hl::SwapCount() == 3) {
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            width = hl::ClientWidth();
            height = hl::ClientHeight();
            hl::PushMessage({plat::MsgType::Close});
        }
    });
    EXPECT_EQ(AppMain(options), 1);  // the map is missing
    EXPECT_FLOAT_EQ(OglMgr::Get().fov, 100.0f);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    // The perspective's y scale is 1 / tan(fov / 2), its x scale that / aspect.
    const float f = 1.0f / std::tan(100.0f * 3.14159265f / 360.0f);
    // GL matrices are stored by column, so elements 0 and 5 are the x and y scales. For 100
    // degrees f is 1 / tan(50 degrees), about 0.839, and the x scale is 0.839 * 400 / 640, about
    // 0.524.
    EXPECT_NEAR(projection[5], f, 1e-5f);
    EXPECT_NEAR(projection[0], f * 400.0f / 640.0f, 1e-5f);
    // The run worked on process-wide objects: the mouse type, the options and the window size.
    // They are put back here because the fixture's TearDown does not touch them.
    Input::Get().SetMouseType(1);
    g_viewerOptions = ViewerOptions{};
    WinMgr::Get().windowWidth = 800;
    WinMgr::Get().windowHeight = 600;
    EnsureGlContext();
}

TEST_F(Controller, InitSetsTheStartState) {
    // Each state is first set to something other than what AppInit must leave, so that a check
    // cannot pass on a value left from before.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    OglMgr::Get().fov = 60.0f;
    g_camera.freeFlight = true;
    ASSERT_TRUE(AppInit(""));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.1f);
    EXPECT_FLOAT_EQ(clear[1], 0.1f);
    EXPECT_FLOAT_EQ(clear[2], 0.1f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    // With alignment 1 GL reads pixel rows without padding: a row of three RGB pixels is 9 bytes,
    // where alignment 4 would step 12.
    EXPECT_EQ(align, 1);
    EXPECT_FLOAT_EQ(OglMgr::Get().fov, 75.0f);
    EXPECT_FALSE(g_camera.freeFlight);
}

TEST_F(Controller, MissingMapShowsLoadingThenTheErrorScreen) {
    std::strcpy(g_mapPath, "map/none.bsp");
    LogCapture cap;
    // One frame does the whole load: it presents the loading text with a swap of its own, tries
    // the file and ends in the error state.
    AppFrame(16);
    // The loading text was presented at once, before the load.
    EXPECT_EQ(hl::SwapCount(), 1);
    EXPECT_EQ(g_appState, kAppError);
    EXPECT_NE(cap.Text().find("[World::Load]"), std::string::npos);
    EXPECT_EQ(TextMgr::Get().ItemCount(), 0u);  // presented and discarded

    for (int frame = 0; frame < 3; ++frame) {
        AppFrame(16);
        EXPECT_EQ(g_appState, kAppError);           // no retry
        EXPECT_EQ(TextMgr::Get().ItemCount(), 2u);  // the two lines, and why below them
        // Render draws and empties the queue. Without it the two lines of each frame would add up,
        // and the second pass would find four.
        TextMgr::Get().Render(16);
    }
    EXPECT_EQ(hl::SwapCount(), 1);
}

TEST_F(Controller, LoadedMapTakesTheWorldColourAndTheSpawnPoint) {
    mapc::BspFile map = maptest::SmallMap();
    map.SetEntities(
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"small map\"\n\"_color\" \"0.5 0.25 1\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"16 32 64\"\n\"angle\" \"0\"\n}\n");
    ASSERT_TRUE(map.WriteFile("m.bsp"));
    std::strcpy(g_mapPath, "m.bsp");
    AppFrame(16);
    ASSERT_EQ(g_appState, kAppRunning);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.5f);
    EXPECT_FLOAT_EQ(clear[1], 0.25f);
    EXPECT_FLOAT_EQ(clear[2], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    // The file's z-up origin, in the World's y-up frame.
    EXPECT_FLOAT_EQ(g_camera.position.x, 16.0f);
    EXPECT_NE(g_camera.position.y, 0.0f);

    // Running frames leave the modelview matrix as they found it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A translation rather than the identity, so that a frame which ends by loading the identity
    // instead of restoring the matrix is caught.
    glTranslatef(1.0f, 2.0f, 3.0f);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (int frame = 0; frame < 3; ++frame) {
        AppFrame(16);
        EXPECT_EQ(g_appState, kAppRunning);
        EXPECT_GE(TextMgr::Get().ItemCount(), 1u);  // the hint line (and the statistics)
        TextMgr::Get().Render(16);
    }
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A start that fails at any step ends the program with exit code 1 and
// says why on stderr, besides the log entries of the shell.
TEST_F(Controller, FailedStartsExitWithOneAndSayWhy) {
    struct Case {
        hl::Step step;
        const char* said;
    };
    const Case cases[] = {
        {hl::Step::Window, "orvanta: cannot create the window: a failure injected by the test (see "},
        {hl::Step::ChoosePixelFormat, "orvanta: cannot start OpenGL: a failure injected by the test (see "},
        {hl::Step::DescribePixelFormat, "orvanta: cannot start OpenGL: a failure injected by the test (see "},
        {hl::Step::SetPixelFormat, "orvanta: cannot start OpenGL: a failure injected by the test (see "},
        {hl::Step::CreateContext, "orvanta: cannot start OpenGL: a failure injected by the test (see "},
        {hl::Step::MakeCurrent, "orvanta: cannot start OpenGL: a failure injected by the test (see "},
        {hl::Step::InputSystem,
         "orvanta: cannot open the keyboard and the mouse: a failure injected by the test (see "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Drops the failure, the frame limit and the swap count of the case before; the check for
        // zero swaps below relies on this.
        hl::Reset();
        hl::FailNext(c.step);
        hl::SetFrameLimit(1);  // should it start after all, the run ends
        testing::internal::CaptureStderr();
        const int code = AppMain("map/none.bsp");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
        EXPECT_NE(err.find("/log.txt)\n"), std::string::npos) << err;
        EXPECT_EQ(hl::SwapCount(), 0);
        // A start can fail halfway, with some parts already up. Releasing both managers lets the
        // next case start from nothing.
        OglMgr::Get().Release();
        Input::Get().Release();
    }
    Input::Get().SetMouseType(1);
    EnsureGlContext();
}

TEST_F(Controller, WholeRunWithAMissingMapEndsWithExitCodeOne) {
    bool exclusiveMouse = false;
    std::string caption;
    int32_t stateSeen = -1;
    // The values are read during the third swap, while the window is still open, and only then is
    // character 27, Escape, posted to end the run. Without that swap exclusiveMouse would stay
    // false and fail the test.
    hl::SetSwapHook([&] {
        if (hl::SwapCount() == 3) {
            exclusiveMouse = hl::GetDeviceInfo(plat::DeviceKind::Mouse).exclusive;
            caption = hl::WindowCaption();
            stateSeen = g_appState;
            hl::PushMessage({plat::MsgType::Char, 27});
        }
    });
    LogCapture cap;
    // The run is ended by a key, yet the code is 1 because the map did not load.
    EXPECT_EQ(AppMain("map/none.bsp"), 1);
    EXPECT_TRUE(exclusiveMouse);
    EXPECT_EQ(caption, AppTitle());
    EXPECT_EQ(stateSeen, kAppError);
    EXPECT_TRUE(cap.HasEntry(std::string("loading map map/none.bsp instead of default map ") + kDefaultMap));
    EXPECT_NE(cap.Text().find("\nEngine Started\n"), std::string::npos);
    EXPECT_NE(cap.Text().find("\n[WinMgr::DestroyEngine] Engine stopped at "), std::string::npos);
    Input::Get().SetMouseType(1);
}

}  // namespace
