// The viewer's controls through its frames on a small map with three player
// starts: fly and walk, the player starts, speed, mouse capture, screenshot,
// full screen, and the overlay lines that show the mode and name the keys.
#include "app/viewer_controls.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_controller.h"
#include "app/app_state_reset.h"
#include "app/view_position.h"
#include "app/overlay_lines.h"
#include "core/log.h"
#include "engine/win_mgr.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "render/frame_view.h"
#include "world/small_map.h"

namespace hl = plat::headless;
namespace fs = std::filesystem;

namespace {

// The small map's floor is the top of its one brush, at height 0 (z up);
// every start stands 64 above it.
const char* const kStarts =
    "{\n\"classname\" \"worldspawn\"\n\"message\" \"starts\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n\"angle\" \"0\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"16 32 64\"\n\"angle\" \"90\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"48 8 64\"\n\"angle\" \"180\"\n}\n";

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        hl::Reset();
        mapc::BspFile map = maptest::SmallMap();
        map.SetEntities(kStarts);
        ASSERT_TRUE(map.WriteFile("m.bsp"));
        g_viewerOptions = ViewerOptions{};
        g_viewerOptions.spawn = 2;
        WinMgr::Get().width = 800;  // the client size the mouse turn is scaled by
        WinMgr::Get().height = 600;
        ResetControls();
        Input::Get().actions = 0;
        Input::Get().mouseMotion.Set(0, 0, 0);
        g_camera = Camera{};
        g_player = PlayerBody{};
        // Entity values are kept from one load to the next (they belong to
        // the run): start from none.
        g_world.MutableLevel().spawnPoints.clear();
        ASSERT_TRUE(AppInit("m.bsp"));
        g_appState = kAppLoading;
        Frame();
        ASSERT_EQ(g_appState, kAppRunning);
    }
    void TearDown() override {
        plat::SetFullscreen(false);
        ResetAppState();
    }

    // One frame of 16 ms with these actions held.
    void Frame(uint32_t actions = 0) {
        Input::Get().actions = actions;
        AppFrame(16);
        AppFrameEnd();
        TextMgr::Get().Render(16);
    }
    void Press(uint32_t action) {
        Frame(action);
        Frame();
    }
    // The eye in the map file's frame (z up).
    Vec3 Eye() const { return Vec3(g_camera.position.x, -g_camera.position.z, g_camera.position.y); }

    TempDir dir;
};

TEST_F(Controls, FlyingGoesThroughTheFloorThatWalkingStandsOn) {
    // Walking: downward moves nothing, the floor holds the eye 45 above it.
    for (int i = 0; i < 60; ++i) Frame(kActionDownward | kActionForward);
    EXPECT_FALSE(FlyMode());
    EXPECT_NEAR(Eye().z, 45.0f, 1.0f);

    Press(kActionFly);
    ASSERT_TRUE(FlyMode());
    const Vec3 top = Eye();
    for (int i = 0; i < 30; ++i) Frame(kActionDownward);  // 30 x 16 ms x 0.3 = 144 units down
    EXPECT_NEAR(Eye().z, top.z - 30 * 16 * 0.3f, 1e-2f);
    EXPECT_LT(Eye().z, -90.0f);  // well inside the brush below the floor
    EXPECT_NEAR(Eye().x, top.x, 1e-3f);
    // Upward, and no gravity while nothing is held.
    for (int i = 0; i < 10; ++i) Frame(kActionUpward);
    const float up = Eye().z;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FLOAT_EQ(Eye().z, up);

    // Walking again: it falls (from inside the brush, which never holds
    // a box that starts in it) with no speed kept from the flight.
    Frame(kActionFly);
    EXPECT_FALSE(FlyMode());
    EXPECT_FLOAT_EQ(g_player.velocity.y, -960.0f * 0.016f);
}

TEST_F(Controls, PlayerStartsInTurn) {
    // --spawn 2: the second start of the entity lump.
    EXPECT_EQ(g_spawnIndex, 1);
    EXPECT_NEAR(Eye().x, 16.0f, 1e-3f);
    EXPECT_NEAR(Eye().y, 32.0f, 1e-3f);
    struct Step {
        uint32_t action;
        int32_t index;
        float x, y;
    };
    const Step steps[] = {
        {kActionNextSpawn, 2, 48, 8},
        {kActionNextSpawn, 0, 0, 0},  // after the last, the first
        {kActionForward, 0, 0, 0},    // walk away (checked below) ...
        {kActionRespawn, 0, 0, 0},    // ... and back
    };
    for (const Step& s : steps) {
        if (s.action == kActionForward) {
            for (int i = 0; i < 60; ++i) Frame(kActionForward);  // it lands first, then walks
            EXPECT_GT(std::hypot(Eye().x, Eye().y), 50.0f);
            continue;
        }
        Frame(s.action);
        EXPECT_EQ(g_spawnIndex, s.index);
        // The jump is not traced: the eye is at the start, 45 above it.
        EXPECT_NEAR(Eye().x, s.x, 1e-3f) << s.index;
        EXPECT_NEAR(Eye().y, s.y, 1e-3f) << s.index;
        Frame();
    }
    EXPECT_FLOAT_EQ(g_camera.yaw, 90.0f * 3.1415927f / 180.0f);  // the first start's angle 0: looking along +x
}

TEST_F(Controls, HeldKeysActOnceAndSpeedStaysInItsRange) {
    for (int i = 0; i < 5; ++i) Frame(kActionFly);
    EXPECT_TRUE(FlyMode());
    Frame();
    EXPECT_TRUE(FlyMode());

    const float speed = g_player.speed;
    Press(kActionSpeedUp);
    EXPECT_FLOAT_EQ(g_player.speed, speed * kSpeedStep);
    Press(kActionSpeedDown);
    Press(kActionSpeedDown);
    EXPECT_FLOAT_EQ(g_player.speed, speed / kSpeedStep);
    for (int i = 0; i < 40; ++i) Press(kActionSpeedUp);
    EXPECT_FLOAT_EQ(g_player.speed, kMaxSpeed);
    for (int i = 0; i < 40; ++i) Press(kActionSpeedDown);
    EXPECT_FLOAT_EQ(g_player.speed, kMinSpeed);
}

TEST_F(Controls, AReleasedMouseDoesNotTurnTheView) {
    Input& in = Input::Get();
    in.SetMouseType(0);
    const float yaw = g_camera.yaw;
    in.mouseMotion.Set(40, 0, 0);
    Frame();
    EXPECT_GT(g_camera.yaw, yaw);

    Press(kActionMouseCapture);
    EXPECT_FALSE(MouseCaptured());
    EXPECT_EQ(in.mouseType, 1);  // not exclusive: the pointer is free
    const float released = g_camera.yaw;
    in.mouseMotion.Set(40, 0, 0);
    Frame();
    EXPECT_FLOAT_EQ(g_camera.yaw, released);

    Press(kActionMouseCapture);
    EXPECT_TRUE(MouseCaptured());
    EXPECT_EQ(in.mouseType, 0);
    in.mouseMotion.Set(40, 0, 0);
    Frame();
    EXPECT_GT(g_camera.yaw, released);
}

TEST_F(Controls, FullScreenOnAndOff) {
    EXPECT_FALSE(plat::IsFullscreen());
    Press(kActionFullscreen);
    EXPECT_TRUE(plat::IsFullscreen());
    Press(kActionFullscreen);
    EXPECT_FALSE(plat::IsFullscreen());
}

TEST_F(Controls, ScreenshotIsAPngOfTheFrameNamedAfterTheMap) {
    LogCapture cap;
    Frame(kActionScreenshot);
    ASSERT_TRUE(fs::is_directory("screenshots"));
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator("screenshots")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // m_YYYYMMDD_HHMMSS.png
    EXPECT_EQ(name.size(), std::string("m_20260101_120000.png").size()) << name;
    EXPECT_EQ(name.rfind("m_", 0), 0u) << name;
    EXPECT_TRUE(cap.HasEntry("[Screenshot::Write] screenshots/" + name + " written")) << cap.Text();
    std::ifstream png(files[0], std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Held: one file; pressed again in the same second: a second name.
    Frame(kActionScreenshot);
    Frame();
    Frame(kActionScreenshot);
    size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator("screenshots")) ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(Controls, OverlayShowsWhereAndHowAndTheKeysOfTheBindings) {
    Input& in = Input::Get();
    for (uint32_t& b : in.keyBindings) b = 0;
    for (uint32_t& b : in.mouseBindings) b = 0;
    in.keyBindings[plat::kKeyW] = kActionForward;
    in.keyBindings[plat::kKeyS] = kActionBackward;
    in.keyBindings[plat::kKeyUp] = kActionForward;  // later in the names' order: not shown
    in.keyBindings[plat::kKeyF] = kActionFly;
    in.keyBindings[plat::kKeyF12] = kActionScreenshot;
    in.mouseBindings[1] = kActionJump;
    BuildKeyHelp(in);
    EXPECT_EQ(KeyHelp(), "w s move, mouse_right jump, f fly, f12 screenshot, esc quit");

    g_player.speed = 0.3f;
    Input::Get().actions = 0;
    AppFrame(16);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < TextMgr::Get().ItemCount(); ++i) texts.emplace_back(TextMgr::Get().Item(i).text.View());
    TextMgr::Get().Render(16);
    const Vec3 eye = Eye();
    char where[128];
    float pitch = 0, yaw = 0;
    ViewAngles(g_camera, pitch, yaw);
    std::snprintf(where, sizeof where, "m   eye %.0f %.0f %.0f   pitch %.0f yaw %.0f   walk   speed 300",
                  static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z),
                  static_cast<double>(pitch), static_cast<double>(yaw));
    EXPECT_NE(std::find(texts.begin(), texts.end(), where), texts.end()) << where;
    EXPECT_NE(std::find(texts.begin(), texts.end(), KeyHelp()), texts.end());

    Press(kActionFly);
    AppFrame(16);
    bool fly = false;
    for (uint32_t i = 0; i < TextMgr::Get().ItemCount(); ++i)
        fly = fly || TextMgr::Get().Item(i).text.View().find("   fly   ") != std::string_view::npos;
    TextMgr::Get().Render(16);
    EXPECT_TRUE(fly);
}

// The statistics of a frame that drew the map, at their place, size and
// colour; the frame rate as a whole number in range; nothing for a frame
// that drew no map.
TEST_F(Controls, FrameStatisticsShowTheCountsAndTheFrameRate) {
    FrameStats stats;
    stats.drawn = true;
    stats.faces = 4;
    stats.triangles = 77;
    stats.patches = 1;
    struct Case {
        float fps;
        const char* shown;
    } cases[] = {
        {57.9f, "FPS : 57"},        {0.0f, "FPS : 0"},           {-3.0f, "FPS : 0"},
        {std::nanf(""), "FPS : 0"}, {1e12f, "FPS : 2147483647"},
    };
    TextMgr::Get().Render(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        AddFrameStatistics(stats, c.fps);
        ASSERT_EQ(TextMgr::Get().ItemCount(), 1u);
        const TextItem& item = TextMgr::Get().Item(0);
        EXPECT_EQ(std::string(item.text.View()), std::string(c.shown) + "\nFaces : 4\nTriangles : 77\nPatchs : 1");
        EXPECT_EQ(item.position.x, 10.0f);
        EXPECT_EQ(item.position.y, 480.0f - 400.0f);
        EXPECT_EQ(item.scale.x, 0.8f);
        EXPECT_EQ(item.scale.y, 0.8f);
        EXPECT_EQ(item.color.x, 0.0f);
        EXPECT_EQ(item.color.y, 1.0f);
        EXPECT_EQ(item.color.z, 0.0f);
        TextMgr::Get().Render(0);
    }
    stats.drawn = false;
    AddFrameStatistics(stats, 60.0f);
    EXPECT_EQ(TextMgr::Get().ItemCount(), 0u);
}

TEST_F(Controls, KeyHelpOfTheShippedBindingsFitsThreeLines) {
    const char* source = std::getenv("ORV_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR not set";
    Input in;
    in.Load((std::string(source) + "/data/conf/binds.txt").c_str());
    BuildKeyHelp(in);
    EXPECT_EQ(KeyHelp(),
              "w s a d move, left right turn, space jump, lcontrol crouch, lshift run, f fly, e q up/down\n"
              "equals minus speed, r start, n next start, m mouse, f12 screenshot, h overlay\n"
              "f11 full screen, p position, tab maps, lbracket rbracket previous/next map, esc quit");
}

}  // namespace

namespace {

TEST_F(Controls, RunDoublesTheSpeedWhileHeld) {
    Press(kActionFly);
    ASSERT_TRUE(FlyMode());
    const float speed = g_player.speed;
    const Vec3 a = Eye();
    for (int i = 0; i < 10; ++i) Frame(kActionUpward);
    const Vec3 b = Eye();
    for (int i = 0; i < 10; ++i) Frame(kActionUpward | kActionRun);
    const Vec3 c = Eye();
    EXPECT_NEAR(b.z - a.z, 10 * 16 * speed, 1e-2f);
    EXPECT_NEAR(c.z - b.z, 2 * 10 * 16 * speed, 1e-2f);
    EXPECT_FLOAT_EQ(g_player.speed, speed);  // let go, the speed is what it was
}

}  // namespace
