// A frame of the viewer as the window shows it, and where an overlay text
// must lie in it: the glyph widths read from the font file itself, the
// 640 x 480 overlay stretched over the frame, a line filling the 16 units
// (times the item's scale) below its pen. A test compares the pixels of a
// text's colour with the boxes of its lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace overlaytest {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Top row first, from the headless back-end's RGBA framebuffer (bottom row first).
class Screen {
public:
    Screen() = default;
    Screen(const std::vector<uint8_t>& rgba, int w, int h) : width(w), height(h) {
        px.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                px[static_cast<size_t>(y) * width + x] = {p[0], p[1], p[2]};
            }
    }
    Rgb At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }

    struct Point {
        int x, y;
    };
    // Every point inside [x0, x1) x [y0, y1) whose colour passes `test`.
    std::vector<Point> Points(const std::function<bool(Rgb)>& test, int x0 = 0, int y0 = 0, int x1 = 1 << 30,
                              int y1 = 1 << 30) const {
        std::vector<Point> found;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (test(At(x, y))) found.push_back({x, y});
        return found;
    }
    // Distinct colours, sampled every `step` pixels in both directions.
    size_t Colours(int x0, int y0, int x1, int y1, int step = 5) const {
        std::set<int> seen;
        for (int y = y0; y < std::min(height, y1); y += step)
            for (int x = x0; x < std::min(width, x1); x += step) {
                const Rgb c = At(x, y);
                seen.insert(c.r << 16 | c.g << 8 | c.b);
            }
        return seen.size();
    }

    int width = 0, height = 0;
    std::vector<Rgb> px;
};

constexpr float kCell = 16.0f;

// The glyph widths of a font file, overlay units at scale 1; empty when the
// file holds no width table.
inline std::vector<float> FontWidths(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 18) return {};
    const size_t at = 18 + size_t{65536} * (data[16] / 8);
    if (data.size() < at + 1024) return {};
    std::vector<float> widths(256);
    std::memcpy(widths.data(), data.data() + at, 1024);
    for (float& w : widths) w *= kCell;
    return widths;
}

// Width of one line of text at scale 1, first half of the font.
inline float Advance(const std::vector<float>& widths, const std::string& line) {
    float total = 0;
    for (unsigned char b : line) {
        if (b == 9)
            total += 4 * widths[0];
        else if (b == 32)
            total += widths[0];
        else
            total += widths[(b <= 126 ? b - 32 : b + 127) & 255];
    }
    return total;
}

struct Box {
    float left, top, right, bottom;  // pixels of the frame
};

// One box per line of `text` at overlay position (x, y) from the top-left.
inline std::vector<Box> Lines(const std::vector<float>& widths, const std::string& text, float x, float y, float scale,
                              int width, int height) {
    const float sx = width / 640.0f, sy = height / 480.0f;
    std::vector<Box> boxes;
    size_t from = 0;
    for (int n = 0;; ++n) {
        const size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        const float top = (y + n * kCell * scale) * sy, left = x * sx;
        boxes.push_back({left, top, left + Advance(widths, line) * scale * sx, top + kCell * scale * sy});
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return boxes;
}

// Problems of the ink of one line (points of the text's colour in its row)
// against its box: the ink starts at the pen, ends within the last glyph's
// side bearing of the pen's end (or up to rightMax when the length is only
// known to lie in a range) and is as tall as a glyph; texel = frame pixels
// per font texel.
inline std::vector<std::string> CheckLine(const std::vector<Screen::Point>& ink, const Box& box, float texelX,
                                          float texelY, const std::string& what, float rightMax = 0) {
    if (ink.empty()) return {what + ": no pixels of the text's colour"};
    int x0 = ink[0].x, x1 = ink[0].x, y0 = ink[0].y, y1 = ink[0].y;
    for (const Screen::Point& p : ink) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    std::vector<std::string> problems;
    const auto at = [](float v) { return std::to_string(v); };
    if (!(box.left - 1 <= x0 && x0 <= box.left + 3 * texelX + 1))
        problems.push_back(what + ": ink starts at x " + std::to_string(x0) + ", the pen at " + at(box.left));
    if (!(box.right - 2.5f * texelX - 1 <= x1 && x1 <= std::max(box.right, rightMax) + 1))
        problems.push_back(what + ": ink ends at x " + std::to_string(x1) + ", the text at " + at(box.right));
    if (y0 < box.top - 1 || y1 > box.bottom + 1)
        problems.push_back(what + ": ink in rows " + std::to_string(y0) + ".." + std::to_string(y1) +
                           ", outside the line");
    const float tall = (y1 - y0 + 1) / texelY;
    if (tall < 8 || tall > kCell) problems.push_back(what + ": ink " + at(tall) + " texels tall, a glyph is 8 to 16");
    return problems;
}

inline bool Whitish(Rgb c) {
    return std::min({c.r, c.g, c.b}) >= 170 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 40;
}
inline bool Green(Rgb c) { return c.g - std::max(c.r, c.b) >= 60; }
inline bool Red(Rgb c) { return c.r - std::max(c.g, c.b) >= 40; }

}  // namespace overlaytest
