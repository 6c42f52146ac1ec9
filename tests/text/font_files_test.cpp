// The two fonts the build generates with tools/fonttool: they load, their
// width tables describe real glyphs, and a text drawn with them stays in the
// box its position and widths give.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/gl_context.h"
#include "text/text_mgr.h"

namespace {

std::string FontPath(const char* file) {
    const char* build = std::getenv("ORV_BUILD_DIR");
    return std::string(build ? build : ".") + "/data/font/" + file;
}

class FontFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        glViewport(0, 0, 640, 480);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        TextMgr::Get().Clear();
        for (const char* f : {"default.font", "custom.font"})
            ASSERT_TRUE(std::filesystem::exists(FontPath(f))) << FontPath(f) << " is built by the orv_fonts target";
        LogCapture cap;
        ASSERT_TRUE(TextMgr::Get().LoadFont(FontPath("default.font").c_str()));
        ASSERT_TRUE(TextMgr::Get().LoadFont(FontPath("custom.font").c_str()));
        EXPECT_EQ(cap.Text(), "");
    }
    void TearDown() override { TextMgr::Get().Clear(); }

    // Renders one item and returns how many pixels it lit, failing for any
    // lit pixel outside the box [x0, x1) x [y0, y1) of the framebuffer.
    int DrawAndCount(int x0, int x1, int y0, int y1) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        TextMgr::Get().Render(16);
        const std::vector<uint8_t> fb = ReadPixelsRGBA(0, 0, 640, 480);
        int lit = 0, outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (fb[(size_t{static_cast<size_t>(y)} * 640 + x) * 4] == 0) continue;
                ++lit;
                if (x < x0 || x >= x1 || y < y0 || y >= y1) ++outside;
            }
        EXPECT_EQ(outside, 0);
        return lit;
    }
};

float TextWidth(const TextMgr::Font& font, const std::string& text, uint32_t half) {
    float w = 0;
    for (unsigned char c : text) w += font.widths[(half + c - 32) % 256];
    return w;
}

TEST_F(FontFilesTest, WidthTablesDescribeTheFaces) {
    const TextMgr::Font& sans = TextMgr::Get().fonts[0];
    const TextMgr::Font& mono = TextMgr::Get().fonts[1];
    EXPECT_GT(sans.widths[' ' - 32], 0.0f);
    EXPECT_LT(sans.widths['i' - 32], sans.widths['W' - 32]);
    EXPECT_LT(sans.widths[128 + 'i' - 32], sans.widths[128 + 'W' - 32]);
    for (int c = 33; c <= 126; ++c) {
        EXPECT_LE(sans.widths[c - 32], 16.0f);
        EXPECT_EQ(mono.widths[c - 32], mono.widths['M' - 32]) << c;
    }
}

TEST_F(FontFilesTest, TextStaysInItsLineBox) {
    const TextMgr::Font& sans = TextMgr::Get().fonts[0];
    const std::string text = "Hello, Orvanta! 0123";
    int lit[2] = {};
    for (uint32_t half : {0u, 1u}) {
        TextItem* item = TextMgr::Get().NewItem();
        item->SetFont(half);
        item->SetPosition(20, 100);
        item->Append(text.c_str());
        // The line hangs in the 16 rows below 480 - 100; one pixel of slack
        // on each side for the filtered glyph edges.
        const int right = 20 + static_cast<int>(TextWidth(sans, text, half * 128)) + 1;
        lit[half] = DrawAndCount(19, right, 364 - 1, 380 + 1);
    }
    EXPECT_GT(lit[0], 200);
    EXPECT_GT(lit[1], lit[0]);  // the second half is the bold face
}

}  // namespace
