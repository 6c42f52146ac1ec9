// The viewer given a map that does not exist, whose path has blanks (the
// words of the command line are joined into one path): the first frame
// shows "[ Loading <path> ]" in red and nothing else, the frames after the
// failed load the two red lines of the error screen at double size, below
// them the sentence that says why, and nothing else; Esc closes it with exit
// code 1 (the map of the command line could not be loaded), and the log
// says why.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/overlay_screen.h"
#include "app/viewer_run.h"

namespace {

namespace hl = plat::headless;
using overlaytest::Rgb;
using overlaytest::Screen;

// The frame holds the clear colour, and red blended over it inside the
// boxes of the text's lines, and nothing else, above the overlay row
// `bottom`.
void Look(const Screen& img, const std::vector<float>& widths, const std::string& text, float x, float y, float scale,
          const std::string& what, float bottom = 480.0f) {
    SCOPED_TRACE(what);
    std::map<int, int> counts;
    for (size_t i = 0; i < img.px.size(); i += 7) ++counts[img.px[i].r << 16 | img.px[i].g << 8 | img.px[i].b];
    int most = 0, best = 0;
    for (const auto& [c, n] : counts)
        if (n > best) best = n, most = c;
    const Rgb bg{most >> 16, most >> 8 & 255, most & 255};
    EXPECT_TRUE(bg.r == bg.g && bg.g == bg.b && bg.r >= 20 && bg.r <= 30)
        << "background " << bg.r << " " << bg.g << " " << bg.b << ", not the clear colour (0.1, 0.1, 0.1)";

    const float sx = img.width / 640.0f, sy = img.height / 480.0f;
    const int y1 = static_cast<int>(bottom * sy);
    const std::vector<overlaytest::Box> boxes = overlaytest::Lines(widths, text, x, y, scale, img.width, img.height);
    struct Cell {
        int x0, y0, x1, y1;
    };
    std::vector<Cell> cells;
    for (const overlaytest::Box& b : boxes)
        cells.push_back({static_cast<int>(b.left) - 1, static_cast<int>(b.top), static_cast<int>(b.right) + 2,
                         static_cast<int>(b.bottom) + 1});
    auto inside = [&](const Screen::Point& p) {
        for (const Cell& c : cells)
            if (c.x0 <= p.x && p.x < c.x1 && c.y0 <= p.y && p.y < c.y1) return true;
        return false;
    };
    // Red over the background: green and blue only darken, equally.
    const auto other = [&](Rgb c) {
        return !(c == bg) && !(std::abs(c.g - c.b) <= 3 && c.g <= bg.g + 3 && c.r >= bg.r - 1);
    };
    EXPECT_EQ(img.Points(other, 0, 0, 1 << 30, y1).size(), 0u) << "pixels neither background nor red";
    size_t outside = 0;
    for (const Screen::Point& p : img.Points([&](Rgb c) { return !(c == bg); }, 0, 0, 1 << 30, y1))
        if (!inside(p)) ++outside;
    EXPECT_EQ(outside, 0u) << "drawn pixels outside the text";
    const std::vector<Screen::Point> ink = img.Points(overlaytest::Red);
    for (size_t n = 0; n < boxes.size(); ++n) {
        std::vector<Screen::Point> mine;
        for (const Screen::Point& p : ink)
            if (cells[n].y0 <= p.y && p.y < cells[n].y1) mine.push_back(p);
        for (const std::string& problem :
             overlaytest::CheckLine(mine, boxes[n], sx * scale, sy * scale, "line " + std::to_string(n + 1)))
            ADD_FAILURE() << problem;
    }
}

TEST(ErrorScreen, LoadingTextThenTheErrorTextAloneThenEscAndTheLog) {
    viewertest::ViewerRun run;
    ASSERT_TRUE(run.Ready());
    const std::string path = "map/no such map.bsp";
    std::vector<uint8_t> loading, error;
    run.At(1, [&] { loading = hl::ReadFramebuffer(); });  // presented before the load
    run.At(8, [&] { error = hl::ReadFramebuffer(); });
    EXPECT_EQ(run.Run({"map/no", "such", "map.bsp"}), 1);

    const std::vector<float> widths = overlaytest::FontWidths(run.Tree() + "/font/default.font");
    ASSERT_EQ(widths.size(), 256u);
    ASSERT_FALSE(loading.empty());
    ASSERT_FALSE(error.empty());
    Look(Screen(loading, 800, 600), widths, "[ Loading " + path + " ]", 240, 220, 1.0f, "first frame");
    // The sentence from overlay row 80 on, pale red.
    Look(Screen(error, 800, 600), widths, "Error : cannot load " + path + "\nPress Esc or Alt + F4 to exit", 10, 10,
         2.0f, "error screen", 78.0f);
    const Screen shown(error, 800, 600);
    EXPECT_GT(shown.Points([](Rgb c) { return c.r > 150 && c.g > 80; }, 0, 78 * 600 / 480).size(), 200u)
        << "no sentence below the two lines";

    const std::string& log = run.log.Text();
    for (const std::string& entry : {"\nloading map " + path + " instead of default map map/T8dm6.bsp\n",
                                     "\n[World::Load] map \"" + path + "\" : failed to open file\n",
                                     std::string("\n[WinMgr::Shutdown] Shutting down engine...\n")})
        EXPECT_NE(log.find(entry), std::string::npos) << entry << " in\n" << log;
    size_t loads = 0;
    for (size_t at = log.find("[World::Load]"); at != std::string::npos; at = log.find("[World::Load]", at + 1))
        ++loads;
    EXPECT_EQ(loads, 1u);
}

}  // namespace
