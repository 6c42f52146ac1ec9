// The viewer on its default map (no map on the command line): the log says
// the map loaded, and the frame shows the hint line (white, from (10, 10)
// of the overlay at scale 1, naming the map's message), the statistics
// block (green, from (10, 400) at scale 0.8, with the figures of that
// frame) and a drawn scene; with the camera still, the map's shader effects
// move. Esc then closes the viewer with exit code 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/overlay_screen.h"
#include "app/viewer_run.h"

namespace {

namespace hl = plat::headless;
using overlaytest::Rgb;
using overlaytest::Screen;

// The worldspawn message, read from the map file's entity lump.
std::string WorldspawnMessage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 16) return "";
    int32_t offset = 0, length = 0;
    std::memcpy(&offset, data.data() + 8, 4);
    std::memcpy(&length, data.data() + 12, 4);
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) + length > data.size()) return "";
    const std::string entities = data.substr(offset, length);
    // Blocks "{ ... }" of quoted key and value pairs.
    for (size_t open = entities.find('{'); open != std::string::npos; open = entities.find('{', open + 1)) {
        const size_t close = entities.find('}', open);
        if (close == std::string::npos) break;
        std::vector<std::string> quoted;
        for (size_t q = entities.find('"', open); q != std::string::npos && q < close;) {
            const size_t end = entities.find('"', q + 1);
            if (end == std::string::npos || end > close) break;
            quoted.push_back(entities.substr(q + 1, end - q - 1));
            q = entities.find('"', end + 1);
        }
        std::string classname, message;
        for (size_t i = 0; i + 1 < quoted.size(); i += 2) {
            if (quoted[i] == "classname") classname = quoted[i + 1];
            if (quoted[i] == "message") message = quoted[i + 1];
        }
        if (classname == "worldspawn") return message;
    }
    return "";
}

std::vector<Screen::Point> Rows(const std::vector<Screen::Point>& ink, float top, float bottom) {
    std::vector<Screen::Point> mine;
    for (const Screen::Point& p : ink)
        if (top <= p.y && p.y < bottom) mine.push_back(p);
    return mine;
}

TEST(ViewerDefaultMap, HintLineStatisticsAndSceneOnScreen) {
    viewertest::ViewerRun run;
    ASSERT_TRUE(run.Ready());
    std::vector<uint8_t> frame;
    std::string figures;
    // The figures of the frame read, as the statistics block shows them.
    run.At(80, [&] {
        frame = hl::ReadFramebuffer();
        figures = "FPS : " + std::to_string(static_cast<int>(WinMgr::Get().fpsCounter.fps)) +
                  "\nFaces : " + std::to_string(g_frameStats.faces) +
                  "\nTriangles : " + std::to_string(g_frameStats.triangles) +
                  "\nPatchs : " + std::to_string(g_frameStats.patches);
    });
    EXPECT_EQ(run.Run({}, 20.0), 0);
    EXPECT_NE(run.log.Text().find("\n[World::Load] map \"map/T8dm6.bsp\" successfully loaded\n"), std::string::npos)
        << run.log.Text();
    EXPECT_EQ(run.log.Text().find("\nloading map "), std::string::npos) << "the default map is used";

    const std::string message = WorldspawnMessage(run.Tree() + "/map/T8dm6.bsp");
    ASSERT_FALSE(message.empty()) << "the map has no worldspawn message";
    const std::vector<float> widths = overlaytest::FontWidths(run.Tree() + "/font/default.font");
    ASSERT_EQ(widths.size(), 256u);
    ASSERT_FALSE(frame.empty());
    const Screen img(frame, 800, 600);
    const float sx = img.width / 640.0f, sy = img.height / 480.0f;

    // The hint line.
    const overlaytest::Box hint = overlaytest::Lines(widths, "Press Esc or Alt + F4 to exit \"" + message + "\"", 10,
                                                     10, 1.0f, img.width, img.height)[0];
    const std::vector<Screen::Point> band =
        img.Points(overlaytest::Whitish, 0, static_cast<int>(hint.top), img.width, static_cast<int>(hint.bottom) + 1);
    std::vector<Screen::Point> text, beyond;
    for (const Screen::Point& p : band) (p.x <= hint.right + 1 ? text : beyond).push_back(p);
    const size_t below = img.Points(overlaytest::Whitish, 0, static_cast<int>(hint.bottom) + 2,
                                    static_cast<int>(hint.right) + 2, static_cast<int>(hint.bottom) + 22)
                             .size();
    ASSERT_FALSE(text.empty()) << "no white text at the top-left";
    int x0 = text[0].x, x1 = text[0].x, y0 = text[0].y, y1 = text[0].y;
    std::set<int> bins;
    for (const Screen::Point& p : text) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        bins.insert(p.x / 8);
    }
    EXPECT_TRUE(hint.left - 1 <= x0 && x0 <= hint.left + 4 * sx) << "ink starts at " << x0;
    // The closing quote is faint over a bright scene: the ink may stop up to a glyph early.
    EXPECT_TRUE(hint.right - 10 * sx <= x1 && x1 <= hint.right + 1) << "ink ends at " << x1 << ", not " << hint.right;
    const float tall = (y1 - y0 + 1) / sy;
    EXPECT_TRUE(tall >= 9 && tall <= 16) << tall << " rows tall, not a line at scale 1";
    const float covered =
        static_cast<float>(bins.size()) / (static_cast<int>(hint.right) / 8 - static_cast<int>(hint.left) / 8 + 1);
    EXPECT_GE(covered, 0.85f) << "share of the hint line's length with white text";
    EXPECT_LE(beyond.size(), text.size() / 20) << "white pixels right of the hint line's end";
    EXPECT_LE(below, text.size() / 20) << "white pixels in the line below the hint";

    // The statistics block, with the figures of the frame read.
    const std::vector<overlaytest::Box> lines =
        overlaytest::Lines(widths, figures, 10, 400, 0.8f, img.width, img.height);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<Screen::Point> ink = img.Points(overlaytest::Green, 0, static_cast<int>(lines[0].top) - 12, 400,
                                                      static_cast<int>(lines[3].bottom) + 12);
    for (size_t n = 0; n < lines.size(); ++n)
        for (const std::string& problem :
             overlaytest::CheckLine(Rows(ink, lines[n].top, lines[n].bottom), lines[n], sx * 0.8f, sy * 0.8f,
                                    "statistics line " + std::to_string(n + 1)))
            ADD_FAILURE() << problem;
    size_t strays = 0;
    for (const Screen::Point& p : ink)
        if (p.y < lines[0].top - 1 || p.y > lines[3].bottom + 1) ++strays;
    EXPECT_EQ(strays, 0u) << "green pixels above or below the statistics block";

    // The scene, between the hint line and the statistics block.
    EXPECT_GE(img.Colours(0, 40, img.width, static_cast<int>(lines[0].top) - 10), 100u) << "the 3D view is blank";
}

// Two frames a second apart with the camera still differ inside the 3D
// view: the map's shader effects move. The start may face a plain wall, so
// the view turns a step at a time until a moving effect is in view.
TEST(ViewerDefaultMap, ShaderEffectsMoveWithTheCameraStill) {
    viewertest::ViewerRun run;
    ASSERT_TRUE(run.Ready());
    std::vector<uint8_t> a;
    std::string result;
    int at = 100;  // loaded and at rest on the floor, at 20 ms a frame
    for (int step = 0; step < 16; ++step) {
        if (step > 0) {
            for (int i = 0; i < 4; ++i) run.At(at + 2 * i, [] { hl::MoveMouse(80, 0); });
            at += 8 + 25;  // the turn, then time to come to rest
        }
        run.At(at, [&] {
            if (result.empty()) a = hl::ReadFramebuffer();
        });
        at += 50;
        run.At(at, [&, step] {
            if (!result.empty()) return;
            const Screen first(a, 800, 600), second(hl::ReadFramebuffer(), 800, 600);
            auto sampled = [](const Screen& s) {
                std::set<int> seen;
                for (size_t i = 0; i < s.px.size(); i += 97) seen.insert(s.px[i].r << 16 | s.px[i].g << 8 | s.px[i].b);
                return seen.size();
            };
            if (sampled(first) < 16 || sampled(second) < 16) {
                result = "blank at step " + std::to_string(step);
                return;
            }
            // A camera at rest may still shift by a thousandth of a unit, which
            // changes filtered texels by a step or two: only larger changes count.
            int moved = 0;
            for (int y = first.height / 10; y < first.height * 8 / 10; ++y)
                for (int x = 0; x < first.width; ++x) {
                    const Rgb p = first.At(x, y), q = second.At(x, y);
                    if (std::abs(p.r - q.r) > 12 || std::abs(p.g - q.g) > 12 || std::abs(p.b - q.b) > 12) ++moved;
                }
            if (moved > 200) {
                result = "moved";
                hl::PushMessage({plat::MsgType::Char, 27});
            }
        });
    }
    EXPECT_EQ(run.Run({"--spawn", "1"}, 20.0), 0);
    EXPECT_EQ(result, "moved") << "no moving effect came into view while turning";
}

}  // namespace
