// PngImage on pictures written here with libpng: every colour type and
// depth comes out as exact 8-bit L, LA, RGB or RGBA pixels, bottom row
// first; broken files give a log entry and no block.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "image/decoded_block.h"
#include "image/decode_image.h"
#include "image/png_writer.h"
#include "support/tga_bytes.h"

using pngtest::PngImageDesc;
using pngtest::WritePng;

namespace {

// The rows of a top-down picture in bottom-up order.
std::string BottomUp(const std::string& topDown, uint32_t height) {
    // The row length comes from the total size, so the height must not be 0 and the rows must all
    // be equally long.
    const size_t row = topDown.size() / height;
    std::string out;
    // The test compares before it decrements, so an unsigned y runs from height - 1 down to 0 and
    // the loop ends without wrapping into the body. A height of 2 visits rows 1 and 0.
    for (uint32_t y = height; y-- > 0;) out += topDown.substr(row * y, row);
    return out;
}

// The lambda puts the PNG codec in front of whatever arguments DecodeWith supplies.
Decoded Decode(const std::string& file) {
    return DecodeWith([](auto&&... a) { return DecodeImageAs(kPngCodec, a...); }, file, "t.png");
}

struct Kind {
    const char* label;
    PngImageDesc desc;
    uint32_t format;
    std::string topDown;  // the decoded pixels, top row first
};

// The rows are the bytes as PNG packs them, not one byte per sample: below 8 bits several pixels
// share a byte and each row starts on a new one. Palette, key and interlacing keep their defaults
// until the caller sets them.
PngImageDesc Desc(uint32_t w, uint32_t h, int type, int depth, std::string rows) {
    PngImageDesc s;
    s.width = w;
    s.height = h;
    s.colorType = type;
    s.bitDepth = depth;
    s.rows = std::move(rows);
    return s;
}

TEST(PngImageTest, EveryKindDecodesToExactPixels) {
    PngImageDesc palette8 = Desc(3, 2, PNG_COLOR_TYPE_PALETTE, 8, Bytes({0, 1, 2, 2, 1, 0}));
    palette8.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Two pixels per byte, high half first. 0x01 0x20 holds indices 0, 1, 2 and four bits of
    // padding, and 0x21 0x00 holds 2, 1, 0.
    PngImageDesc palette4 = Desc(3, 2, PNG_COLOR_TYPE_PALETTE, 4, Bytes({0x01, 0x20, 0x21, 0x00}));
    palette4.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette4.paletteAlpha = {128, 0};  // the third colour stays opaque
    // 0xA5 is 10100101 in binary and the top bit of 0x80 adds a ninth pixel, so the indices are 1,
    // 0, 1, 0, 0, 1, 0, 1, 1. The other seven bits are padding.
    PngImageDesc palette1 = Desc(9, 1, PNG_COLOR_TYPE_PALETTE, 1, Bytes({0xA5, 0x80}));
    palette1.palette = {{0, 0, 0}, {9, 9, 9}};
    // A pixel equal to the key gets alpha 0 and any other 255, so a grey picture comes out with
    // two components per pixel.
    PngImageDesc greyKey = Desc(2, 2, PNG_COLOR_TYPE_GRAY, 8, Bytes({7, 100, 100, 7}));
    greyKey.keyed = true;
    greyKey.key.gray = 100;
    PngImageDesc rgbKey = Desc(2, 1, PNG_COLOR_TYPE_RGB, 8, Bytes({1, 2, 3, 4, 5, 6}));
    rgbKey.keyed = true;
    rgbKey.key.red = 4;
    rgbKey.key.green = 5;
    rgbKey.key.blue = 6;
    std::string adam7Rows, adam7Pixels;
    // 7 is odd, so these 252 bytes are all different, and a pixel that lands in the wrong place
    // cannot go unnoticed.
    for (int i = 0; i < 9 * 7 * 4; ++i) adam7Rows.push_back(static_cast<char>(i * 7 + 3));
    PngImageDesc adam7 = Desc(9, 7, PNG_COLOR_TYPE_RGBA, 8, adam7Rows);
    // Interlacing works in tiles of 8 x 8, so 9 x 7 leaves partial tiles on both sides. The
    // expected pixels are simply the rows as given, since the passes must be put back in order.
    adam7.interlace = true;

    // Low depths are stretched to the full range: 0x1B holds the 2-bit values 0, 1, 2, 3, and each
    // times 85 gives 0, 85, 170, 255. At 16 bits the low byte is dropped without rounding, so
    // 0x12FF becomes 0x12 and not 0x13.
    const Kind kinds[] = {
        {"palette, 8 bits", palette8, GL_RGB,
         Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90, 70, 80, 90, 40, 50, 60, 10, 20, 30})},
        {"palette, 4 bits, transparency", palette4, GL_RGBA,
         Bytes({255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 128})},
        {"palette, 1 bit", palette1, GL_RGB,
         Bytes({9, 9, 9, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0, 9, 9, 9, 9, 9, 9})},
        {"grey, 8 bits", Desc(2, 2, PNG_COLOR_TYPE_GRAY, 8, Bytes({0, 60, 200, 255})), GL_LUMINANCE,
         Bytes({0, 60, 200, 255})},
        {"grey, 2 bits widened", Desc(4, 1, PNG_COLOR_TYPE_GRAY, 2, Bytes({0x1B})), GL_LUMINANCE,
         Bytes({0, 85, 170, 255})},
        {"grey, 16 bits: high bytes", Desc(2, 1, PNG_COLOR_TYPE_GRAY, 16, Bytes({0x12, 0xFF, 0xAB, 0x01})),
         GL_LUMINANCE, Bytes({0x12, 0xAB})},
        {"grey with a transparent value", greyKey, GL_LUMINANCE_ALPHA, Bytes({7, 255, 100, 0, 100, 0, 7, 255})},
        {"grey and alpha", Desc(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Bytes({1, 2, 3, 4})), GL_LUMINANCE_ALPHA,
         Bytes({1, 2, 3, 4})},
        {"grey and alpha, 16 bits", Desc(1, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, Bytes({1, 99, 2, 99, 3, 99, 4, 99})),
         GL_LUMINANCE_ALPHA, Bytes({1, 2, 3, 4})},
        {"RGB, 8 bits", Desc(1, 2, PNG_COLOR_TYPE_RGB, 8, Bytes({1, 2, 3, 4, 5, 6})), GL_RGB,
         Bytes({1, 2, 3, 4, 5, 6})},
        {"RGB, 16 bits: high bytes", Desc(1, 1, PNG_COLOR_TYPE_RGB, 16, Bytes({0xA0, 1, 0xB0, 2, 0xC0, 3})), GL_RGB,
         Bytes({0xA0, 0xB0, 0xC0})},
        {"RGB with a transparent colour", rgbKey, GL_RGBA, Bytes({1, 2, 3, 255, 4, 5, 6, 0})},
        {"RGBA, 8 bits", Desc(2, 1, PNG_COLOR_TYPE_RGBA, 8, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), GL_RGBA,
         Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"RGBA, 16 bits: high bytes", Desc(1, 1, PNG_COLOR_TYPE_RGBA, 16, Bytes({9, 0, 8, 0, 7, 0, 6, 0xFF})), GL_RGBA,
         Bytes({9, 8, 7, 6})},
        {"RGBA, interlaced", adam7, GL_RGBA, adam7Rows},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.label);
        LogCapture log;
        const Decoded d = Decode(WritePng(k.desc));
        ASSERT_EQ(d.bytes, k.topDown.size()) << log.Text();
        EXPECT_EQ(d.width, k.desc.width);
        EXPECT_EQ(d.height, k.desc.height);
        EXPECT_EQ(d.format, k.format);
        // The sources are written top row first, so they are turned over before the comparison. A
        // plain truth check also keeps raw pixel bytes out of the failure message.
        EXPECT_TRUE(d.pixels == BottomUp(k.topDown, k.desc.height));
        EXPECT_EQ(log.Text(), "");
    }
}

struct Broken {
    const char* label;
    std::string file;
    std::string message;
};

TEST(PngImageTest, BrokenFilesGiveALogEntryAndNoBlock) {
    std::string rgb;
    for (int i = 0; i < 32 * 32 * 3; ++i) rgb.push_back(static_cast<char>(i * 13));
    const std::string good = WritePng(Desc(32, 32, PNG_COLOR_TYPE_RGB, 8, rgb));
    std::string badCrc = good;
    badCrc[29] ^= 1;  // last byte of the header chunk's CRC
    std::string wide = WritePng(Desc(1, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes({0})));
    // Patches the width at byte 16 and the height at byte 20, high byte first, in a copy of the
    // file; 8193 becomes 00 00 20 01. No picture of that size has to be written.
    const auto setSize = [](std::string file, uint32_t w, uint32_t h) {
        for (int i = 0; i < 4; ++i) {
            file[16 + i] = static_cast<char>(w >> (24 - 8 * i));
            file[20 + i] = static_cast<char>(h >> (24 - 8 * i));
        }
        // The header chunk's CRC-32 covers its type and data (bytes 12 to 28).
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17);
        // The CRC follows the 17 bytes it covers, at 12 + 17 = 29. Left stale, it would make the
        // decoder stop at a CRC error before the size is judged.
        for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        return file;
    };
    // The two size cases reach different checks: 8193 x 1 has few pixels but too long a side,
    // while 4097 x 4097 passes the side check and fails on its 16785409 pixels.
    const Broken cases[] = {
        {"empty", "", "no PNG signature"},
        {"no signature", "GIF89a" + good.substr(6), "no PNG signature"},
        {"cut inside the image data", good.substr(0, good.size() / 2), "data end early"},
        {"header chunk CRC damaged", badCrc, "IHDR: CRC error"},
        {"wider than the side limit", setSize(wide, 8193, 1), "Invalid IHDR data"},
        {"more pixels than the limit", setSize(wide, 4097, 4097), "picture too large"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Decoded d = Decode(c.file);
        EXPECT_EQ(d.bytes, 0u);
        EXPECT_TRUE(d.pixels.empty());
        // Looks for the one entry instead of comparing the whole log, so other entries beside it
        // do not fail the case.
        EXPECT_TRUE(log.HasEntry("[PngImage::Decode] image \"t.png\" : " + c.message)) << log.Text();
    }
}

}  // namespace
