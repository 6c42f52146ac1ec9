// Switching maps inside the viewer, driven as a user does through the
// headless back-end: the menu of a game folder's maps with their titles and
// pictures, typing to filter, enter to load, ] for the next map, files
// dropped on the window; the messages on screen and their expiry; the view
// written as options that put a second run at the same picture; and the
// memory of ten loads in a row.
#include "app/map_switch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/app_state_reset.h"
#include "app/game_options.h"
#include "app/map_list.h"
#include "app/screen_messages.h"
#include "app/viewer_controls.h"
#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "engine/win_mgr.h"
#include "files/file_system.h"
#include "image/zip_writer.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "world/small_map.h"

namespace hl = plat::headless;

namespace {

std::string MapBytes(const std::string& title) {
    mapc::BspFile map = maptest::SmallMap();
    map.SetEntities("{\n\"classname\" \"worldspawn\"\n\"message\" \"" + title +
                    "\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n\"angle\" \"0\"\n}\n");
    const std::vector<uint8_t> b = map.Serialize();
    return std::string(b.begin(), b.end());
}

class Switching : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        hl::Reset();
        dir.Write("game/maps/alpha.bsp", MapBytes("Alpha hall"));
        dir.Write("game/maps/beta.bsp", MapBytes("Beta yard"));
        TgaHeader header;
        header.width = header.height = 2;
        dir.Write("game/levelshots/alpha.tga", Tga(header, std::string(12, '\x7f')));
        dir.Write("elsewhere/gamma.bsp", MapBytes("Gamma dropped"));
        dir.Write("extra.pk3", ziptest::Build({ziptest::DosFile("maps/delta.bsp", MapBytes("Delta packed"))}));
        dir.Write("data/conf/binds.txt", "w forward\n");
        ASSERT_TRUE(MountGameData(dir.Path() + "/game", dir.Path() + "/data"));
        g_viewerOptions = ViewerOptions{};
        WinMgr::Get().width = 800;
        WinMgr::Get().height = 600;
        ResetControls();
        ClearMessages();
        ForgetMapList();
        // As AppMain installs it.
        OglMgr::Get().charCallback = MapMenuChar;
        WinMgr::Get().running = true;
        Input::Get().actions = 0;
        std::memset(Input::Get().keyState, 0, sizeof Input::Get().keyState);
        g_camera = Camera{};
        g_player = PlayerBody{};
        g_world.MutableLevel().spawnPoints.clear();
        ASSERT_TRUE(AppInit("maps/alpha.bsp"));
        g_appState = kAppLoading;
        Frame();
        ASSERT_EQ(g_appState, kAppRunning);
    }
    void TearDown() override {
        OglMgr::Get().charCallback = nullptr;
        CloseMapMenu();
        ClearMessages();
        ForgetMapList();
        ResetAppState();
        FileSystem::Get().Clear();
        FileSystem::Get().AddWorkingDirectory();
    }
    // One frame of 16 ms with these actions held; the overlay's texts kept.
    void Frame(uint32_t actions = 0) {
        Input::Get().actions = actions;
        AppFrame(16);
        AppFrameEnd();
        texts.clear();
        for (uint32_t i = 0; i < TextMgr::Get().ItemCount(); ++i)
            texts += std::string(TextMgr::Get().Item(i).text.View()) + "\n";
        TextMgr::Get().Render(16);
    }
    void Press(uint32_t action) {
        Frame(action);
        Frame();
    }
    // Characters reach the viewer as the window's messages do.
    void Type(const std::string& text) {
        for (char c : text) WinMgr::WindowProc({plat::MsgType::Char, static_cast<uint8_t>(c)});
    }
    void Key(plat::Key key) {
        Input::Get().keyState[key] = true;
        Frame();
        Input::Get().keyState[key] = false;
        Frame();
    }
    // Frames until the map asked for is shown (a loading frame, then one).
    void Loaded() {
        Frame();
        Frame();
    }

    TempDir dir;
    std::string texts;
};

TEST_F(Switching, TheMenuListsTitlesAndPicturesFiltersAndLoads) {
    Frame();
    EXPECT_NE(texts.find("alpha loaded in "), std::string::npos) << texts;
    EXPECT_NE(texts.find(" s, brightness 2\n"), std::string::npos) << texts;
    Press(kActionMapMenu);
    ASSERT_TRUE(MapMenuOpen());
    const std::vector<MapEntry>& list = MapList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "maps/alpha.bsp");
    EXPECT_EQ(list[0].title, "Alpha hall");
    EXPECT_EQ(list[0].shot, "levelshots/alpha.tga");
    EXPECT_EQ(list[1].title, "Beta yard");
    EXPECT_EQ(list[1].shot, "");
    EXPECT_EQ(MapMenuSelection(), 0);  // on the map shown
    EXPECT_TRUE(MapMenuPictureShown());
    EXPECT_NE(texts.find("Alpha hall  maps/alpha.bsp"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Beta yard  maps/beta.bsp"), std::string::npos) << texts;

    // Keys of the view do nothing while the menu is open: 'f' is a letter.
    Type("yar");
    EXPECT_FALSE(FlyMode());
    EXPECT_EQ(MapMenuFilter(), "yar");
    EXPECT_EQ(MapMenuMatches(), 1);
    EXPECT_EQ(MapMenuSelection(), 1);
    EXPECT_FALSE(MapMenuPictureShown());  // beta has none
    Type("\b\b\b");
    EXPECT_EQ(MapMenuMatches(), 2);
    Key(plat::kKeyUp);
    EXPECT_EQ(MapMenuSelection(), 0);
    Key(plat::kKeyDown);
    EXPECT_EQ(MapMenuSelection(), 1);
    Type("\r");
    Loaded();
    EXPECT_FALSE(MapMenuOpen());
    EXPECT_STREQ(g_mapPath, "maps/beta.bsp");
    ASSERT_EQ(g_appState, kAppRunning);
    EXPECT_EQ(std::string(g_world.level().worldspawn.message), "Beta yard");

    // And back, with esc closing the menu without a load on the way.
    Press(kActionMapMenu);
    Type("\x1b");
    EXPECT_FALSE(MapMenuOpen());
    EXPECT_TRUE(WinMgr::Get().running);  // esc closed the menu, not the viewer
    Press(kActionMapMenu);
    Type("alpha\r");
    Loaded();
    EXPECT_STREQ(g_mapPath, "maps/alpha.bsp");
    EXPECT_EQ(std::string(g_world.level().worldspawn.message), "Alpha hall");
}

TEST_F(Switching, BracketsLoadTheNextAndThePreviousMap) {
    Press(kActionNextMap);
    Loaded();
    EXPECT_STREQ(g_mapPath, "maps/beta.bsp");
    Press(kActionNextMap);  // round to the first
    Loaded();
    EXPECT_STREQ(g_mapPath, "maps/alpha.bsp");
    Press(kActionPrevMap);
    Loaded();
    EXPECT_STREQ(g_mapPath, "maps/beta.bsp");
    EXPECT_EQ(std::string(g_world.level().worldspawn.message), "Beta yard");
}

// The map is drawn at the ms of its running frames since its load: the
// loading frame counts none, a new map starts again from 0, and the clock
// wraps at 2^32 ms. Each running frame shows what it drew.
TEST_F(Switching, TheMapClockStartsAtEachLoadAndTheStatisticsFollowTheFrame) {
    EXPECT_EQ(g_mapClock, 0u);  // the loading frame of SetUp
    Frame();
    Frame();
    EXPECT_EQ(g_mapClock, 32u);
    EXPECT_TRUE(g_frameStats.drawn);
    const std::string shown = "FPS : " + std::to_string(static_cast<int>(WinMgr::Get().fpsCounter.fps)) +
                              "\nFaces : " + std::to_string(g_frameStats.faces) +
                              "\nTriangles : " + std::to_string(g_frameStats.triangles) +
                              "\nPatchs : " + std::to_string(g_frameStats.patches) + "\n";
    EXPECT_NE(texts.find(shown), std::string::npos) << texts;
    Press(kActionNextMap);  // a loading frame, then a running one
    EXPECT_STREQ(g_mapPath, "maps/beta.bsp");
    EXPECT_EQ(g_mapClock, 16u);
    g_mapClock = UINT32_MAX - 7;
    Frame();
    EXPECT_EQ(g_mapClock, 8u);
}

TEST_F(Switching, ADroppedMapOpensAndADroppedArchiveAddsItsMaps) {
    hl::DropFile(dir.Path() + "/elsewhere/gamma.bsp");
    Loaded();
    ASSERT_EQ(g_appState, kAppRunning);
    EXPECT_EQ(std::string(g_world.level().worldspawn.message), "Gamma dropped");

    hl::DropFile(dir.Path() + "/extra.pk3");
    Frame();
    EXPECT_TRUE(MapMenuOpen());
    ASSERT_EQ(MapList().size(), 3u);
    EXPECT_NE(texts.find("1 maps added from " + dir.Path() + "/extra.pk3"), std::string::npos) << texts;
    Type("delta\r");
    Loaded();
    EXPECT_EQ(std::string(g_world.level().worldspawn.message), "Delta packed");
}

TEST(ScreenMessages, AppearAndExpireByTheFrameTimes) {
    ClearMessages();
    ShowMessage("one");
    UpdateMessages(2000);
    ShowMessage("two");
    EXPECT_EQ(MessageCount(), 2);
    UpdateMessages(999);
    EXPECT_EQ(MessageCount(), 2);
    UpdateMessages(1);  // "one" has been up 3 s
    ASSERT_EQ(MessageCount(), 1);
    EXPECT_EQ(MessageText(0), "two");
    for (int i = 0; i < kMaxMessages + 2; ++i) ShowMessage("m" + std::to_string(i));
    EXPECT_EQ(MessageCount(), kMaxMessages);
    EXPECT_EQ(MessageText(kMaxMessages - 1), "m" + std::to_string(kMaxMessages + 1));
    UpdateMessages(60000);  // one long frame ends them all
    EXPECT_EQ(MessageCount(), 0);
}

TEST_F(Switching, KeysSayOnScreenWhatTheyDid) {
    struct Case {
        uint32_t action;
        std::string message;
    } cases[] = {
        {kActionFly, "fly on"},
        {kActionFly, "fly off"},
        {kActionSpeedUp, "speed 375"},
        {kActionNextSpawn, "player start 1 of 1"},
        {kActionOverlay, "overlay hidden (h shows it)"},
        {kActionOverlay, "overlay shown"},
    };
    for (const Case& c : cases) {
        Press(c.action);
        EXPECT_NE(texts.find(c.message + "\n"), std::string::npos) << c.message << "\n" << texts;
    }
    // Each goes after three seconds of frames.
    for (int i = 0; i < 3000 / 16 + 1; ++i) Frame();
    EXPECT_EQ(MessageCount(), 0);
}

TEST_F(Switching, ThePositionKeyGivesTheOptionsOfTheSameView) {
    g_camera.SetAngles(0.3f, 2.0f, 0);
    for (int i = 0; i < 40; ++i) Frame();  // at rest on the floor
    testing::internal::CaptureStdout();
    LogCapture log;
    Press(kActionPosition);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string options = hl::ClipboardText();
    ASSERT_EQ(out, options + "\n");
    EXPECT_TRUE(log.HasEntry("[App::Position] " + options)) << log.Text();
    EXPECT_EQ(options.rfind("--pos ", 0), 0u) << options;
    ClearMessages();
    Frame();
    const std::vector<uint8_t> first = hl::ReadFramebuffer();

    // A second run with those options, at another start's view first.
    std::vector<std::string> words = {"orvanta"};
    std::istringstream in(options);
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    ViewerOptions parsed;
    std::string error, usage;
    ASSERT_EQ(ParseViewerCommandLine(static_cast<int>(argv.size()), argv.data(), parsed, error, usage),
              CommandLine::Result::Run)
        << error;
    g_camera = Camera{};
    g_player = PlayerBody{};
    g_viewerOptions = parsed;
    g_appState = kAppLoading;
    Frame();
    ClearMessages();
    Frame();
    const std::vector<uint8_t> second = hl::ReadFramebuffer();
    ASSERT_EQ(first.size(), second.size());
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); ++i) differ += std::abs(first[i] - second[i]) > 8;
    EXPECT_LT(differ, first.size() / 200) << options;
}

// Peak resident memory of the process so far, in bytes.
size_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

TEST(MapLoads, TenInARowKeepThePeakOfTheLargest) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory aside for a while: no peak to judge.
    GTEST_SKIP() << "the address sanitizer holds freed memory in quarantine";
#endif
    const char* build = std::getenv("ORV_BUILD_DIR");
    if (!build) GTEST_SKIP() << "ORV_BUILD_DIR not set";
    ASSERT_TRUE(EnsureGlContext());
    TempDir dir(false);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::string(build) + "/data");
    ASSERT_TRUE(MountGameData(std::string()));
    // Two load threads whatever the machine: each thread's heap arena keeps
    // its own high-water mark, so the peak would vary with the number of
    // threads and with which one took which job.
    g_world.SetLoadWorkers(2);
    ASSERT_TRUE(AppInit("map/T8dm6.bsp"));
    const char* maps[] = {"map/T8dm6.bsp", "map/Foundry.bsp"};
    auto load = [](const char* map) {
        ASSERT_TRUE(RequestMap(map));
        AppFrame(16);
        TextMgr::Get().Render(16);
        ASSERT_EQ(g_appState, kAppRunning) << map;
    };
    const size_t empty = PeakMemory();
    // Each twice: what the largest needs, with the caches of the load warm.
    for (int i = 0; i < 4; ++i) load(maps[i % 2]);
    const size_t peak = PeakMemory();
    for (int i = 0; i < 10; ++i) load(maps[i % 2]);
    const size_t after = PeakMemory();
    // A map kept beside the next one would cost several times this.
    EXPECT_LT(after, peak + (8u << 20)) << "before any map " << empty / 1024 << " KiB, peak " << peak / 1024
                                        << " KiB, after ten loads " << after / 1024 << " KiB";
    ClearMessages();
    g_world.Clear();
    g_appState = kAppLoading;
    FileSystem::Get().Clear();
    FileSystem::Get().AddWorkingDirectory();
    std::filesystem::current_path(before);
}

}  // namespace
