// What the viewer's window shows, through its whole main loop on the
// headless back-end with the shipped key bindings and fonts: the frame
// brightened by --brightness, the overlay hidden by --no-overlay and by its
// key, and a screenshot that is the frame the window shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/screen_messages.h"
#include "core/err_msg.h"
#include "image/decode_image.h"
#include "mapc/compiler.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "text/text_mgr.h"

namespace hl = plat::headless;
namespace fs = std::filesystem;

namespace {

using Picture = std::vector<uint8_t>;  // RGBA, bottom row first

// A key pressed in one frame and released in the next.
struct Press {
    int frame;  // the frame whose input holds it
    plat::Key key;
};

class FramePicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        const char* build = std::getenv("ORV_BUILD_DIR");
        const char* source = std::getenv("ORV_SOURCE_DIR");
        if (!build || !source) GTEST_SKIP() << "ORV_BUILD_DIR or ORV_SOURCE_DIR not set";
        const fs::path fonts = fs::path(build) / "data/font";
        if (!fs::exists(fonts / "default.font")) GTEST_SKIP() << "no fonts in " << fonts;
        std::error_code ec;
        fs::copy(fonts, "font", fs::copy_options::recursive, ec);
        fs::create_directories("conf", ec);
        fs::copy_file(fs::path(source) / "data/conf/binds.txt", "conf/binds.txt", ec);
        ASSERT_FALSE(ec) << ec.message();

        // A room whose wall ahead is a grey of 100 under light 64 (uploaded
        // 128): 50 before the frame is brightened.
        dir.Write("test/wall.tga", SolidTga({100, 100, 100}));
        mapc::MapDesc desc;
        auto box = [&](Vec3 a, Vec3 b, const char* texture) {
            mapc::BoxBrush brush;
            brush.min = a;
            brush.max = b;
            brush.texture = texture;
            desc.brushes.push_back(brush);
        };
        box({-16, -16, -16}, {272, 528, 0}, "test/side");
        box({-16, -16, 256}, {272, 528, 272}, "test/side");
        box({-16, -16, 0}, {0, 528, 256}, "test/side");
        box({256, -16, 0}, {272, 528, 256}, "test/side");
        box({0, -16, 0}, {256, 0, 256}, "test/side");
        box({0, 512, 0}, {256, 528, 256}, "test/wall");
        desc.ambient = 0.5f;
        try {
            mapc::CompileOptions options;
            options.threads = 2;
            ASSERT_TRUE(mapc::Compile(desc, options).WriteFile("m.bsp"));
        } catch (const ErrMsg& e) {
            FAIL() << "compile: " << e.Message();
        }
    }
    void TearDown() override {
        hl::SetSwapHook(nullptr);
        hl::Reset();
        g_world.Clear();
        g_appState = kAppLoading;
    }

    static std::string SolidTga(std::vector<int> rgb) {
        TgaHeader header;
        header.width = header.height = 8;
        std::string pixels;
        for (int i = 0; i < 64; ++i) pixels += Bytes({rgb[2], rgb[1], rgb[0]});
        return Tga(header, pixels);
    }

    // Runs the viewer on the room, looking at the wall ahead, for the given
    // frames after the load; the frames asked for as they were swapped.
    std::vector<Picture> Run(ViewerOptions options, const std::vector<int>& wanted,
                             const std::vector<Press>& presses = {}) {
        std::vector<Picture> pictures(wanted.size());
        int frame = -1;  // the loading frame's own swaps come first
        const int last = wanted.empty() ? 0 : wanted.back();
        hl::Reset();
        hl::SetFrameStepMs(16);
        hl::SetSwapHook([&] {
            if (g_appState == kAppLoading) return;
            ++frame;
            for (size_t i = 0; i < wanted.size(); ++i)
                if (wanted[i] == frame) pictures[i] = hl::ReadFramebuffer();
            for (const Press& p : presses) {
                if (p.frame == frame + 1) hl::SetKey(p.key, true);
                if (p.frame == frame) hl::SetKey(p.key, false);
            }
            if (frame >= last) hl::PushMessage({plat::MsgType::Close});
        });
        options.map = "m.bsp";
        options.hasPos = true;
        options.pos[0] = 128, options.pos[1] = 64, options.pos[2] = 100;
        options.hasAngles = true;
        g_appState = kAppLoading;
        // Each run makes a window and context of its own, whose start loads
        // the fonts again: none is left from an earlier run.
        TextMgr::Get().Clear();
        EXPECT_EQ(AppMain(options), 0);
        hl::SetSwapHook(nullptr);
        EXPECT_EQ(g_appState, kAppRunning);
        return pictures;
    }

    static int Centre(const Picture& p, int channel = 0) {
        const int w = hl::ClientWidth(), h = hl::ClientHeight();
        if (p.size() < static_cast<size_t>(w) * h * 4) return -1;
        return p[(static_cast<size_t>(h / 2) * w + w / 2) * 4 + channel];
    }
    // Pixels whose colour differs.
    static int Differing(const Picture& a, const Picture& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
        return n;
    }

    TempDir dir;
};

// By the time the camera stands on the floor.
constexpr int kSettled = 40;

TEST_F(FramePicture, BrightnessScalesTheFrame) {
    struct Case {
        float brightness;
        int centre;
    } cases[] = {{1.0f, 50}, {2.0f, 100}, {3.0f, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE("--brightness " + std::to_string(c.brightness));
        ViewerOptions options;
        options.brightness = c.brightness;
        const std::vector<Picture> seen = Run(options, {kSettled});
        for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(Centre(seen[0], channel), c.centre, 3);
    }
}

TEST_F(FramePicture, OverlayHiddenByTheOptionAndByItsKey) {
    // Shown; h pressed: hidden (once its notice has gone); h again: shown.
    const int hidden = kSettled + 3, again = kSettled + 12 + static_cast<int>(kMessageMs / 16);
    const int quiet = again - 3;
    const std::vector<Picture> keyed =
        Run(ViewerOptions{}, {kSettled, quiet, again}, {{hidden, plat::kKeyH}, {again, plat::kKeyH}});
    ViewerOptions clean;
    clean.overlay = false;
    const std::vector<Picture> option = Run(clean, {kSettled, quiet});

    // The overlay's texts cover thousands of pixels of the 800 x 600 frame.
    EXPECT_GT(Differing(keyed[0], keyed[1]), 2000) << "h did not hide the overlay";
    EXPECT_GT(Differing(keyed[1], keyed[2]), 2000) << "h again did not show it";
    EXPECT_GT(Differing(keyed[0], option[0]), 2000) << "--no-overlay showed it";
    // Hidden either way, the frame is the map alone.
    EXPECT_EQ(Differing(keyed[1], option[1]), 0);
    EXPECT_EQ(Differing(option[0], option[1]), 0);
}

TEST_F(FramePicture, ScreenshotIsTheFrameTheWindowShows) {
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay ? "with the overlay" : "--no-overlay");
        ViewerOptions options;
        options.overlay = overlay;
        const std::vector<Picture> seen = Run(options, {kSettled}, {{kSettled, plat::kKeyF12}});
        std::vector<fs::path> files;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("screenshots", ec)) files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        std::ifstream in(files[0], std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove_all("screenshots", ec);

        uint32_t w = 0, h = 0, format = 0;
        uint8_t* pixels = nullptr;
        const uint32_t bytes = DecodeImageAs(kPngCodec, reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                             "shot", w, h, format, pixels);
        ASSERT_GT(bytes, 0u);
        EXPECT_EQ(w, static_cast<uint32_t>(hl::ClientWidth()));
        EXPECT_EQ(h, static_cast<uint32_t>(hl::ClientHeight()));
        ASSERT_EQ(bytes, w * h * 3);
        ASSERT_EQ(seen[0].size(), static_cast<size_t>(w) * h * 4);
        size_t differ = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            for (int c = 0; c < 3; ++c) differ += pixels[i * 3 + c] != seen[0][i * 4 + c];
        std::free(pixels);
        EXPECT_EQ(differ, 0u);
        EXPECT_NEAR(Centre(seen[0]), 100, 3);  // brightened
    }
}

}  // namespace
