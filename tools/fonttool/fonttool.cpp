// fonttool: writes one bitmap font file for the text overlay.
//
//   orv_fonttool OUTPUT.font FIRST.ttf SECOND.ttf
//
// The file is a 32-bit TGA of 256 x 256 pixels, stored top row first, made
// of 16 x 16 cells of 16 x 16 pixels; cell i sits at column i % 16, row
// i / 16 from the top. Cells 0 to 94 hold the characters 32 to 126 of the
// first face, cells 128 to 222 the same characters of the second face (the
// two character-set halves). Glyphs are white; their coverage is the alpha.
// Each glyph is centred horizontally in its cell, because the overlay draws
// the centred part of the cell that its width covers.
//
// After the pixels come 256 little-endian 32-bit floats: each cell's glyph
// advance as a fraction of the 16-pixel cell (unused cells: half a cell).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kImage = 256;
constexpr int kCell = 16;
constexpr int kCellsPerRow = kImage / kCell;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr int kHalf = 128;
constexpr float kUnusedWidth = 0.5f;

struct Font {
    std::vector<uint8_t> alpha = std::vector<uint8_t>(kImage * kImage, 0);  // top row first
    float widths[256];
};

bool Fail(const std::string& what) {
    std::fprintf(stderr, "fonttool: %s\n", what.c_str());
    return false;
}

// Rasterises characters 32..126 of one face into the cells starting at firstCell.
bool RasteriseFace(FT_Library lib, const char* path, int firstCell, Font& font) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path, 0, &face) != 0) return Fail(std::string("cannot open face ") + path);
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return Fail(std::string("not a scalable face: ") + path);
    }
    // The largest pixel size whose ascender-to-descender height fits a cell
    // with one row to spare.
    const double emHeight = static_cast<double>(face->ascender - face->descender) / face->units_per_EM;
    const int pixels = std::max(6, static_cast<int>(std::floor((kCell - 1) / emHeight)));
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
        FT_Done_Face(face);
        return Fail(std::string("cannot size face ") + path);
    }
    const int baseline =
        static_cast<int>(std::lround(static_cast<double>(face->ascender) * pixels / face->units_per_EM));

    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        const int cell = firstCell + (ch - kFirstChar);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
            FT_Done_Face(face);
            return Fail("cannot render character " + std::to_string(ch) + " of " + path);
        }
        const FT_GlyphSlot g = face->glyph;
        const int advance = std::clamp(static_cast<int>((g->advance.x + 32) >> 6), 1, kCell);
        font.widths[cell] = static_cast<float>(advance) / kCell;

        const int cellX = (cell % kCellsPerRow) * kCell;
        const int cellY = (cell / kCellsPerRow) * kCell;
        // Pen position that centres the advance box in the cell.
        const int penX = (kCell - advance) / 2;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = baseline - g->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= kCell) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = penX + g->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= kCell) continue;
                const uint8_t a = bm.buffer[row * bm.pitch + col];
                uint8_t& dst = font.alpha[static_cast<size_t>(cellY + y) * kImage + cellX + x];
                dst = std::max(dst, a);
            }
        }
    }
    FT_Done_Face(face);
    return true;
}

void Put16(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

bool Write(const char* path, const Font& font) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    Put16(bytes, 12, kImage);
    Put16(bytes, 14, kImage);
    bytes[16] = 32;
    bytes[17] = 0x28;  // top row first, 8 alpha bits
    bytes.reserve(18 + kImage * kImage * 4 + 1024);
    for (uint8_t a : font.alpha) {
        bytes.append(3, '\xFF');  // B, G, R
        bytes.push_back(static_cast<char>(a));
    }
    for (float w : font.widths) {
        uint32_t bits;
        std::memcpy(&bits, &w, sizeof bits);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    const std::string temp = std::string(path) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return Fail("cannot write " + temp);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(temp.c_str());
        return Fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return Fail(std::string("cannot rename to ") + path);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.font FIRST.ttf SECOND.ttf\n", argv[0]);
        return 2;
    }
    Font font;
    std::fill(std::begin(font.widths), std::end(font.widths), kUnusedWidth);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        Fail("cannot start FreeType");
        return 1;
    }
    const bool ok = RasteriseFace(lib, argv[2], 0, font) && RasteriseFace(lib, argv[3], kHalf, font);
    FT_Done_FreeType(lib);
    if (!ok || !Write(argv[1], font)) return 1;
    return 0;
}
