// texgen <run-time tree>: draws the textures of the default map as TGA files
// under <tree>/textures/. Every image is computed (seeded noise, tiles,
// bricks, digits), so the same build always draws the same pixels.
//
// Most files are uncompressed 24-bit, bottom row first; the water is 32-bit
// run-length encoded with alpha, and the ceiling is stored top row first, so
// that the map exercises each kind of file the viewer reads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws a fixed table of pictures and writes each as a TGA file. Every picture function returns an
// Image filled by a function of the pixel position, with variation from Fbm, which layers Noise,
// which in turn reads a hash of cell numbers and a seed. Nothing depends on time or on earlier
// pictures, so the order of the table does not affect the pixels. Colours are floats that may
// leave 0 to 1 while being mixed; Byte clamps them when WriteTga encodes the image. main stops at
// the first file that cannot be written.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// Leaves alpha alone, so shading does not change how see-through a pixel is. Factors above 1 may
// push a channel over 1 until Byte clamps it.
Rgba Scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

uint32_t Hash(int x, int y, int seed) {
    // The casts to unsigned make negative inputs and overflow wrap in a defined way; signed
    // arithmetic would not allow that.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Uses the low 16 bits, so both 0 and 1 can occur.
float Rand(int x, int y, int seed) { return (Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// Tileable value noise with the given period (cells across the image).
float Noise(float x, float y, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // Wraps cell numbers into 0 to period - 1, negative ones included. With period 4, the cell to
    // the right of 3 is cell 0, so the right edge blends into the left.
    auto at = [&](int i, int j) {
        return Rand(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // Eases the blend so that its slope is zero at the cell corners, which hides the grid: 0.25
    // becomes 0.156 and 0.5 stays 0.5.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
// Several octaves over an image of size n; u, v in pixels.
float Fbm(float u, float v, int n, int cells, int seed, int octaves = 4) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the cells and passes the same number as the period, so each repeats
        // over n pixels. With n = 128 and cells = 4 the counts are 4, 8, 16 and 32.
        const int c = cells << o;
        sum += amp * Noise(u * c / n, v * c / n, c, seed + o * 17);
        norm += amp;
        amp *= 0.5f;
    }
    // Dividing by the summed weights, 0.9375 for four octaves, keeps the result within 0 to 1.
    return sum / norm;
}

struct Image {
    int w, h;
    bool alpha;
    std::vector<Rgba> px;  // row 0 is the top of the picture
    Image(int w_, int h_, bool a = false) : w(w_), h(h_), alpha(a), px(static_cast<size_t>(w_) * h_) {}
    // The position is not range-checked; x and y must lie inside the picture.
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    void Fill(const std::function<Rgba(int, int)>& f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = f(x, y);
    }
};

// Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. The clamp must come before the cast,
// because converting an out-of-range float to a byte is undefined.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); }

// Rle also stores the bottom row first; TopDown is the one that reverses the rows.
enum class Store { BottomUp, TopDown, Rle };

bool WriteTga(const std::filesystem::path& path, const Image& img, Store store) {
    // This overload throws when a directory cannot be made, so that failure does not come back as
    // false.
    std::filesystem::create_directories(path.parent_path());
    const int bpp = img.alpha ? 4 : 3;
    std::vector<uint8_t> out(18, 0);
    // Image type 2 is plain true colour and 10 is the run-length form of it.
    out[2] = store == Store::Rle ? 10 : 2;
    // Width and height are 16-bit, low byte first: 128 is stored as 0x80, 0x00.
    out[12] = static_cast<uint8_t>(img.w & 0xFF);
    out[13] = static_cast<uint8_t>(img.w >> 8);
    out[14] = static_cast<uint8_t>(img.h & 0xFF);
    out[15] = static_cast<uint8_t>(img.h >> 8);
    out[16] = static_cast<uint8_t>(bpp * 8);
    // The low bits give the number of alpha bits per pixel, and 0x20 tells a reader that the first
    // row is the top one. It must agree with the row order chosen below.
    out[17] = static_cast<uint8_t>((img.alpha ? 8 : 0) | (store == Store::TopDown ? 0x20 : 0));
    // Pixels in file order: B, G, R (, A).
    std::vector<std::vector<uint8_t>> pixels;
    for (int row = 0; row < img.h; ++row) {
        // For a picture 128 high stored bottom-up, file row 0 is picture row 127.
        const int y = store == Store::TopDown ? row : img.h - 1 - row;
        for (int x = 0; x < img.w; ++x) {
            const Rgba& c = img.px[static_cast<size_t>(y) * img.w + x];
            std::vector<uint8_t> p = {Byte(c.b), Byte(c.g), Byte(c.r)};
            if (img.alpha) p.push_back(Byte(c.a));
            pixels.push_back(p);
        }
    }
    if (store != Store::Rle) {
        for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
    } else {
        // Run packets for repeats, raw packets otherwise (at most 128 each).
        size_t i = 0;
        while (i < pixels.size()) {
            size_t run = 1;
            while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
            if (run > 1) {
                // The high bit marks a run and the low seven bits hold its length minus one: 3
                // repeats give 0x82, and the longest run, 128, gives 0xFF.
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                out.insert(out.end(), pixels[i].begin(), pixels[i].end());
                i += run;
                continue;
            }
            // The raw packet grows until two neighbours are equal. For A B C C C it takes A B C,
            // and the remaining two C become the next run.
            size_t raw = 1;
            while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1]) ++raw;
            out.push_back(static_cast<uint8_t>(raw - 1));
            for (size_t k = 0; k < raw; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
            i += raw;
        }
    }
    // Binary mode keeps bytes equal to a newline from being translated on Windows.
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close comes first in the test so that it happens even after a short write, and an error
    // while flushing counts as failure.
    return std::fclose(f) == 0 && ok;
}

// --- The pictures ----------------------------------------------------------

Image Floor() {
    Image img(128, 128);
    const Rgba light{0.55f, 0.52f, 0.47f}, dark{0.36f, 0.33f, 0.3f};
    img.Fill([&](int x, int y) {
        const int tx = x / 64, ty = y / 64;
        const float grain = Fbm(x, y, 128, 4, 11);
        // The grain moves the mix between 0.35 and 0.85, so neither colour is reached in full.
        Rgba c = Mix(dark, light, 0.35f + 0.5f * grain);
        if ((tx + ty) % 2) c = Scale(c, 0.9f);
        const int ex = x % 64, ey = y % 64;
        if (ex < 2 || ey < 2)
            c = Scale(c, 0.55f);  // grout
        else if (ex < 4 || ey < 4)
            c = Scale(c, 1.12f);  // bevel
        return c;
    });
    return img;
}

Image Bricks(Rgba base, int seed) {
    Image img(128, 128);
    img.Fill([&](int x, int y) {
        const int row = y / 16;
        // Odd rows shift by half a brick. In row 1, x = 120 gives xs = 136 and column 0, the same
        // as x = 0, so a brick split by the picture's side edges keeps one tone.
        const int xs = x + (row % 2) * 16;
        const int col = (xs / 32) % 4;
        const float tone = 0.8f + 0.35f * Rand(col, row, seed);
        Rgba c = Scale(base, tone * (0.85f + 0.3f * Fbm(x, y, 128, 8, seed + 1, 3)));
        // The mortar replaces the colour rather than scaling it, so it looks alike between light
        // and dark bricks.
        if (y % 16 < 2 || xs % 32 < 2) c = Rgba{0.25f, 0.24f, 0.22f};  // mortar
        return c;
    });
    return img;
}

Image Ceiling() {
    Image img(128, 128);
    img.Fill([&](int x, int y) {
        // One noise value raises all three channels equally, so the brightness varies while the
        // tint hardly does.
        const float n = Fbm(x, y, 128, 4, 23);
        Rgba c{0.32f + 0.1f * n, 0.33f + 0.1f * n, 0.36f + 0.1f * n};
        const int ex = x % 64, ey = y % 64;
        if (ex < 3 || ey < 3) c = Rgba{0.15f, 0.15f, 0.17f};
        if ((ex - 32) * (ex - 32) + (ey - 32) * (ey - 32) < 9) c = Rgba{0.6f, 0.6f, 0.55f};  // rivet
        return c;
    });
    return img;
}

Image Metal(Rgba base, int seed, bool stripes) {
    Image img(64, 64);
    img.Fill([&](int x, int y) {
        // At the coarsest octave the picture spans one noise cell across and 16 down, which draws
        // the grain out into horizontal streaks.
        const float brushed = Fbm(x * 0.25f, y * 4.0f, 64, 4, seed, 3);
        Rgba c = Scale(base, 0.75f + 0.45f * brushed);
        // The bands are 8 pixels wide and slant. Eight of them fit the 64 pixel side, so the light
        // and dark order continues across a repeat.
        if (stripes && ((x + y) / 8) % 2 == 0) c = Mix(c, Rgba{0.75f, 0.6f, 0.1f}, 0.6f);  // hazard
        if (y < 2 || y > 61) c = Scale(c, 0.5f);
        return c;
    });
    return img;
}

Image Stone(int seed, Rgba tint) {
    Image img(128, 128);
    img.Fill([&](int x, int y) {
        const float n = Fbm(x, y, 128, 3, seed, 5);
        // The sine nears zero about every 39 pixels, which gives thin upright veins. Adding up to
        // 40 pixels of noise to x bends them.
        const float veins = std::fabs(std::sin((x + 40 * n) * 0.08f));
        Rgba c = Scale(tint, 0.6f + 0.5f * n);
        if (veins < 0.06f) c = Scale(c, 0.7f);
        if (y % 64 < 2) c = Scale(c, 0.5f);  // block joints
        return c;
    });
    return img;
}

Image Crate() {
    Image img(64, 64);
    img.Fill([&](int x, int y) {
        const float grain = Fbm(x * 0.5f, y * 3.0f, 64, 4, 31, 3);
        Rgba c{0.45f + 0.2f * grain, 0.3f + 0.12f * grain, 0.15f + 0.05f * grain};
        const bool frame = x < 6 || x > 57 || y < 6 || y > 57;
        // Two crossed braces, each 7 pixels wide as measured along a row.
        const bool diagonal = std::abs(x - y) < 4 || std::abs(x + y - 63) < 4;
        if (frame || diagonal) c = Scale(c, 0.75f);
        // Plank seams at x = 16, 32 and 48; the frame is left out so that it is not darkened a
        // second time.
        if (x % 16 == 0 && !frame) c = Scale(c, 0.85f);
        return c;
    });
    return img;
}

Image Water() {
    Image img(128, 128, true);
    img.Fill([&](int x, int y) {
        const float n = Fbm(x, y, 128, 4, 41, 4);
        const float ripple = 0.5f + 0.5f * std::sin((n * 6 + x * 0.05f) * 3.14159f);
        // Quantised so that runs repeat and the run-length coding pays off.
        const float q = std::floor(ripple * 6) / 6;
        // q takes at most seven values from 0 to 1, and colour and alpha both follow it, so alpha
        // runs from 0.55 to 0.75.
        return Rgba{0.1f + 0.15f * q, 0.3f + 0.25f * q, 0.45f + 0.3f * q, 0.55f + 0.2f * q};
    });
    return img;
}

Image PanelBase() {
    Image img(128, 64);
    img.Fill([&](int x, int y) {
        Rgba c{0.2f, 0.22f, 0.25f};
        if (x < 4 || x > 123 || y < 4 || y > 59) c = Rgba{0.45f, 0.45f, 0.5f};
        // The light bands fall on rows 16 to 23, 32 to 39 and 48 to 51, the last one cut short by
        // the inner rectangle.
        if (x >= 12 && x < 116 && y >= 12 && y < 52 && (y / 8) % 2 == 0) c = Rgba{0.35f, 0.4f, 0.5f};
        return c;
    });
    return img;
}

Image PanelGlow() {
    Image img(128, 64);
    img.Fill([&](int x, int y) {
        // The same inner rectangle and 8-row bands as in PanelBase. Change them together, or the
        // glow no longer lies on the light bands.
        if (x < 12 || x >= 116 || y < 12 || y >= 52) return Rgba{0, 0, 0};
        const float k = (y / 8) % 2 == 0 ? 1.0f : 0.35f;
        return Rgba{0.35f * k, 0.75f * k, 1.0f * k};
    });
    return img;
}

// 5 x 7 digits, one bit per pixel, rows from the top.
const uint8_t kDigits[4][7] = {
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
};

// The frame number indexes kDigits without a check, so it must be 0 to 3.
Image SignFrame(int frame) {
    Image img(128, 64);
    const Rgba back{0.08f, 0.05f, 0.02f}, lit{1.0f, 0.7f, 0.2f};
    img.Fill([&](int x, int y) {
        Rgba c = back;
        if (x < 3 || x > 124 || y < 3 || y > 60) c = Rgba{0.5f, 0.45f, 0.4f};
        // The digit, 5 pixels a cell, on the left; a moving arrow on the right.
        const int gx = (x - 10) / 6, gy = (y - 11) / 6;
        // Bit 4 is the leftmost column, so cell 0 shifts by 4 and cell 4 by 0. The range tests
        // come first and keep the table lookup in bounds.
        if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && (kDigits[frame][gy] >> (4 - gx)) & 1) c = lit;
        // The arrow moves 12 pixels a frame, starting at x = 56, 68, 80 and 92. It is 24 long, so
        // the last one ends at 115, inside the border.
        const int ax = x - 56 - frame * 12, ay = std::abs(y - 32);
        if (ax >= 0 && ax < 24 && ay < 24 - ax && ay < 12 + (ax > 12 ? 0 : 12)) {
            // The first 12 columns are the shaft, 11 rows high; after that the head narrows from
            // 23 rows to a single one at the tip.
            if (ax < 12 ? ay < 6 : ay < 24 - ax) c = Mix(c, lit, 0.9f);
        }
        return c;
    });
    return img;
}

Image Chrome() {
    Image img(128, 128);
    img.Fill([&](int x, int y) {
        // A reflection: sky above the horizon, warm floor below, a bright sun.
        const float u = (x - 63.5f) / 64, v = (y - 63.5f) / 64;
        Rgba c = v < 0 ? Mix(Rgba{0.55f, 0.7f, 0.95f}, Rgba{0.15f, 0.25f, 0.6f}, -v)
                       : Mix(Rgba{0.5f, 0.4f, 0.3f}, Rgba{0.15f, 0.1f, 0.08f}, v);
        // A round glow centred near pixel (38, 31), equal to 1 at its centre and falling off with
        // the squared distance.
        const float sun = std::exp(-((u + 0.4f) * (u + 0.4f) + (v + 0.5f) * (v + 0.5f)) * 30);
        return Scale(Mix(c, Rgba{1, 1, 0.9f}, std::min(1.0f, sun)), 0.45f);
    });
    return img;
}

Image Flare() {
    Image img(64, 64);
    img.Fill([&](int x, int y) {
        const float d = std::hypot(x - 31.5f, y - 31.5f) / 32;
        // Falls evenly from nearly 1 in the middle to about 0.016 at the middle of each side; the
        // corners lie beyond the radius and are clamped to black.
        const float k = std::max(0.0f, 1 - d);
        return Rgba{k, k * 0.8f, k * 0.4f};
    });
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texgen <run-time tree>\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "textures";
    // The name is a path below the root without its extension. Holding a function instead of an
    // Image means each picture is drawn when its turn comes.
    struct Entry {
        const char* name;
        std::function<Image()> draw;
        Store store;
    };
    const Entry entries[] = {
        {"base/floor", Floor, Store::BottomUp},
        {"base/wall",
         [] {
             return Bricks({0.6f, 0.38f, 0.3f}, 5);
         },
         Store::BottomUp},
        {"base/wall_blue",
         [] {
             return Bricks({0.32f, 0.4f, 0.58f}, 7);
         },
         Store::BottomUp},
        {"base/ceiling", Ceiling, Store::TopDown},
        {"base/trim",
         [] {
             // The one use of Metal with hazard stripes; the others pass false.
             return Metal({0.5f, 0.5f, 0.55f}, 3, true);
         },
         Store::BottomUp},
        {"base/step",
         [] {
             return Metal({0.45f, 0.42f, 0.4f}, 9, false);
         },
         Store::BottomUp},
        {"base/pipe",
         [] {
             return Metal({0.55f, 0.45f, 0.35f}, 13, false);
         },
         Store::BottomUp},
        {"base/crate", Crate, Store::BottomUp},
        {"base/arch",
         [] {
             return Stone(17, {0.58f, 0.55f, 0.5f});
         },
         Store::BottomUp},
        {"base/marble",
         [] {
             // Same pattern as the arch stone, but another seed moves the veins and a lighter tint
             // is used.
             return Stone(19, {0.8f, 0.78f, 0.74f});
         },
         Store::BottomUp},
        {"liquid/water_ripple", Water, Store::Rle},
        {"light/panel_base", PanelBase, Store::BottomUp},
        {"light/panel_glow", PanelGlow, Store::BottomUp},
        {"sign/frame1", [] { return SignFrame(0); }, Store::BottomUp},
        {"sign/frame2", [] { return SignFrame(1); }, Store::BottomUp},
        {"sign/frame3", [] { return SignFrame(2); }, Store::BottomUp},
        {"sign/frame4", [] { return SignFrame(3); }, Store::BottomUp},
        {"env/chrome", Chrome, Store::BottomUp},
        {"env/pillar_base",
         [] {
             return Metal({0.4f, 0.42f, 0.45f}, 21, false);
         },
         Store::BottomUp},
        {"effects/flare", Flare, Store::BottomUp},
    };
    for (const Entry& e : entries) {
        const std::filesystem::path path = root / (std::string(e.name) + ".tga");
        if (!WriteTga(path, e.draw(), e.store)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", path.string().c_str());
            // Files written before the failure stay on disk. Exit code 1 means a failed write,
            // while 2 means wrong arguments.
            return 1;
        }
    }
    return 0;
}
