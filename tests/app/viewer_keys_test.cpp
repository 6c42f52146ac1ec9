// The viewer's controls through its frames, pressed as keys of the shipped
// bindings (data/conf/binds.txt), on a closed hall 2048 units square with
// walls 256 high and two player starts: walls stop walking but not flying,
// r and n go to the player starts, = and - step the speed, m lets the mouse
// go and takes it back, Alt+Enter and f11 switch full screen, f12 writes the
// frame on screen as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/viewer_run.h"
#include "image/decode_image.h"

namespace {

using viewertest::Eye;
using viewertest::EyeOf;
namespace hl = plat::headless;
namespace fs = std::filesystem;

struct State {
    Eye eye;
    float yaw, speed;
    bool flying;
    int32_t start;
};
State Now() { return {EyeOf(g_camera), g_camera.yaw, g_player.speed, g_camera.freeFlight, g_spawnIndex}; }

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run.Ready());
        run.WriteHall("map/control_hall.bsp", "Control hall", {"1024 1024 90", "512 512 0"});
    }
    // A key pressed as a hand does, at 20 ms a frame: down for 120 ms, then
    // 400 ms for the frames to follow. The swap after it.
    int Tap(int at, std::vector<plat::Key> keys) {
        for (plat::Key k : keys) run.Hold(at, 6, k);
        return at + 26;
    }
    viewertest::ViewerRun run;
};

TEST_F(Keys, WallsStartsSpeedAndMouseAsBound) {
    std::vector<State> s;
    auto record = [&](int at) { run.At(at, [&] { s.push_back(Now()); }); };
    int at = 50;
    record(at);                     // 0 placed
    run.Hold(at, 75, plat::kKeyW);  // 1.5 s north, into the wall
    at += 95;
    record(at);  // 1 walked
    at = Tap(at, {plat::kKeyF});
    record(at);  // 2 flying
    run.Hold(at, 75, plat::kKeyW);
    at += 95;
    record(at);  // 3 flown
    at = Tap(at, {plat::kKeyF});
    record(at);  // 4 walking
    at = Tap(at, {plat::kKeyR});
    record(at);  // 5 respawned
    at = Tap(at, {plat::kKeyN});
    record(at);  // 6 next
    at = Tap(at, {plat::kKeyN});
    record(at);  // 7 wrapped
    at = Tap(at, {plat::kKeyEquals});
    record(at);  // 8 faster
    at = Tap(at, {plat::kKeyMinus});
    at = Tap(at, {plat::kKeyMinus});
    record(at);  // 9 slower
    at = Tap(at, {plat::kKeyM});
    run.At(at, [] { hl::MoveMouse(80, 0); });
    at += 20;
    record(at);  // 10 released
    at = Tap(at, {plat::kKeyM});
    run.At(at, [] { hl::MoveMouse(80, 0); });
    at += 20;
    record(at);  // 11 captured
    ASSERT_EQ(run.Run({"--size", "320x240", "--spawn", "2", "--pos", "1024", "1800", "46", "--angles", "0", "0",
                       "map/control_hall.bsp"},
                      20.0),
              0);
    ASSERT_EQ(s.size(), 12u);

    // --pos and --spawn 2 were taken.
    EXPECT_NEAR(s[0].eye.y, 1800.0f, 1.0f);
    EXPECT_EQ(s[0].start, 1);
    // The player box is 40 wide: walking stops 20 short of the wall at y 2048.
    EXPECT_GE(s[1].eye.y, 1990.0f);
    EXPECT_LE(s[1].eye.y, 2029.0f);
    EXPECT_FALSE(s[1].flying);
    EXPECT_TRUE(s[2].flying);
    EXPECT_GT(s[3].eye.y, 2100.0f) << "flying passes through the wall";
    EXPECT_FALSE(s[4].flying);
    // The second start (512, 512) is the one --spawn 2 chose; after it comes
    // the first (1024, 1024), then the second again.
    struct Start {
        size_t state;
        float x, y;
        int32_t index;
    };
    for (const Start& w : {Start{5, 512, 512, 1}, Start{6, 1024, 1024, 0}, Start{7, 512, 512, 1}}) {
        EXPECT_NEAR(s[w.state].eye.x, w.x, 1.0f) << w.state;
        EXPECT_NEAR(s[w.state].eye.y, w.y, 1.0f) << w.state;
        EXPECT_EQ(s[w.state].start, w.index) << w.state;
    }
    EXPECT_NEAR(s[8].speed, 0.3f * 1.25f, 1e-4f);
    EXPECT_NEAR(s[9].speed, 0.3f / 1.25f, 1e-4f);
    EXPECT_NEAR(s[10].yaw, s[9].yaw, 1e-6f) << "the released mouse turned the view";
    EXPECT_GT(s[11].yaw - s[10].yaw, 0.05f) << "the captured mouse did not turn the view";
}

// The window is 800 x 600 unless --size says otherwise; Alt+Enter and f11
// each go to full screen and back; --fullscreen starts there and Alt+Enter
// leaves it for the window of --size.
TEST_F(Keys, AltEnterAndF11SwitchFullScreen) {
    std::vector<bool> full;
    int width = 0, height = 0;
    auto record = [&](int at) { run.At(at, [&] { full.push_back(plat::IsFullscreen()); }); };
    int at = 25;
    run.At(at, [&] {
        width = hl::ClientWidth();
        height = hl::ClientHeight();
    });
    record(at);
    for (const std::vector<plat::Key>& keys :
         {std::vector<plat::Key>{plat::kKeyLeftAlt, plat::kKeyReturn}, std::vector<plat::Key>{plat::kKeyF11}}) {
        at = Tap(at, keys);
        record(at);
        at = Tap(at, keys);
        record(at);
    }
    ASSERT_EQ(run.Run({"map/control_hall.bsp"}, 20.0), 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(full, (std::vector<bool>{false, true, false, true, false}));

    viewertest::ViewerRun second;
    ASSERT_TRUE(second.Ready());
    second.WriteHall("map/control_hall.bsp", "Control hall", {"1024 1024 90"});
    std::vector<bool> full2;
    second.At(25, [&] {
        full2.push_back(plat::IsFullscreen());
        width = hl::ClientWidth();
        height = hl::ClientHeight();
    });
    second.Hold(25, 6, plat::kKeyLeftAlt);
    second.Hold(25, 6, plat::kKeyReturn);
    second.At(51, [&] { full2.push_back(plat::IsFullscreen()); });
    ASSERT_EQ(second.Run({"--fullscreen", "--size", "640x480", "map/control_hall.bsp"}, 20.0), 0);
    EXPECT_EQ(full2, (std::vector<bool>{true, false}));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// f12 writes the frame on screen into the user's pictures folder as a PNG, named in the
// log, pixel for pixel what the window shows.
TEST_F(Keys, F12WritesTheFrameOnScreen) {
    // The mouse barely turns the view, so that it is the one asked for.
    run.AddBindings("mouse_prec_x 0.00001\nmouse_prec_y 0.00001");
    std::vector<uint8_t> shown;
    std::string written;
    run.Hold(100, 12, plat::kKeyF12);
    for (int at = 101; at < 120; ++at)
        run.At(at, [&] {
            if (!written.empty() || !fs::is_directory(run.Shots())) return;
            for (const fs::directory_entry& e : fs::directory_iterator(run.Shots()))
                written = e.path().filename().string();
            if (!written.empty()) shown = hl::ReadFramebuffer();
        });
    ASSERT_EQ(run.Run({"--pos", "1500", "1200", "45.045", "--angles", "5", "-60", "map/control_hall.bsp"}), 0);
    ASSERT_FALSE(written.empty()) << "f12 wrote no screenshot into " << run.Shots();
    EXPECT_EQ(written.rfind("control_hall_", 0), 0u) << written;
    EXPECT_TRUE(run.log.HasEntry("[Screenshot::Write] " + run.Shots() + "/" + written + " written")) << run.log.Text();

    std::ifstream in(run.Shots() + "/" + written, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t w = 0, h = 0, format = 0;
    uint8_t* pixels = nullptr;
    ASSERT_GT(DecodeImageAs(kPngCodec, file.data(), file.size(), "shot", w, h, format, pixels), 0u);
    ASSERT_EQ(w, 800u);
    ASSERT_EQ(h, 600u);
    ASSERT_EQ(shown.size(), size_t{800} * 600 * 4);
    const int channels = format == GL_RGBA ? 4 : 3;
    size_t differ = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < size_t{800} * 600; ++i) {
        const uint8_t* a = pixels + i * channels;
        const uint8_t* b = shown.data() + i * 4;
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differ;
        if (i % 7 == 0) colours.insert(uint32_t{a[0]} << 16 | uint32_t{a[1]} << 8 | a[2]);
    }
    std::free(pixels);
    EXPECT_EQ(differ, 0u) << "the screenshot is not the frame on screen";
    EXPECT_GE(colours.size(), 50u) << "the screenshot shows no scene";
}

}  // namespace
