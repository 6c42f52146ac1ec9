// JpegImage on pictures written here with libjpeg-turbo: grey and colour,
// baseline and progressive, come out within the loss of the compression and
// bottom row first; broken files give a log entry and no block.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "image/decoded_block.h"
#include "image/decode_image.h"
#include "image/jpeg_writer.h"

using jpegtest::WriteJpeg;

namespace {

Decoded Decode(const std::string& file) {
    return DecodeWith([](auto&&... a) { return DecodeImageAs(kJpegCodec, a...); }, file, "t.jpg");
}

// Flat 8 x 8 blocks (no compression edges inside a block), each a colour of
// its own; the top half dark and the bottom half bright, so a picture
// upside down is far off.
std::string Blocks(uint32_t w, uint32_t h, int components) {
    std::string p;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                const int block = static_cast<int>(y / 8 * 7 + x / 8 * 3 + c * 5);
                p.push_back(static_cast<char>((y < h / 2 ? 20 : 160) + block * 11 % 80));
            }
    return p;
}

// Largest difference between the decoded block (bottom row first) and the
// top-down source.
int LargestError(const std::string& bottomUp, const std::string& topDown, uint32_t height) {
    const size_t row = topDown.size() / height;
    int worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (size_t i = 0; i < row; ++i) {
            const int a = static_cast<uint8_t>(bottomUp[(height - 1 - y) * row + i]);
            const int b = static_cast<uint8_t>(topDown[y * row + i]);
            worst = std::max(worst, std::abs(a - b));
        }
    return worst;
}

TEST(JpegImageTest, GreyAndColourPicturesDecodeWithinTheCompressionLoss) {
    struct Case {
        const char* label;
        uint32_t w, h;
        int components;
        bool progressive;
        uint32_t format;
    } const cases[] = {
        {"grey", 32, 16, 1, false, GL_LUMINANCE},
        {"colour", 48, 32, 3, false, GL_RGB},
        {"colour, progressive", 40, 24, 3, true, GL_RGB},
        {"colour, odd size", 13, 7, 3, false, GL_RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = Blocks(c.w, c.h, c.components);
        LogCapture log;
        const Decoded d = Decode(WriteJpeg(c.w, c.h, c.components, source, 95, c.progressive));
        ASSERT_EQ(d.bytes, source.size()) << log.Text();
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.format, c.format);
        // Colour is stored at half resolution: block edges blur a little.
        EXPECT_LE(LargestError(d.pixels, source, c.h), c.components == 1 ? 4 : 40);
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(JpegImageTest, BrokenFilesGiveALogEntryAndNoBlock) {
    const std::string good = WriteJpeg(64, 64, 3, Blocks(64, 64, 3));
    // The frame header: FF C0, length, precision, then height and width.
    const size_t sof = good.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    const auto setSize = [&](uint32_t w, uint32_t h) {
        std::string f = good;
        f[sof + 5] = static_cast<char>(h >> 8);
        f[sof + 6] = static_cast<char>(h & 0xFF);
        f[sof + 7] = static_cast<char>(w >> 8);
        f[sof + 8] = static_cast<char>(w & 0xFF);
        return f;
    };
    struct Broken {
        const char* label;
        std::string file;
        std::string message;
    } const cases[] = {
        {"empty", "", "empty"},
        {"no start of image", "GIF89a" + good.substr(6), "Not a JPEG file: starts with 0x47 0x49"},
        {"cut inside the scan", good.substr(0, good.size() * 2 / 3), "Premature end of JPEG file"},
        {"cut inside the header", good.substr(0, sof + 4), "Premature end of JPEG file"},
        {"wider than the side limit", setSize(8193, 64), "picture too large"},
        {"more pixels than the limit", setSize(5000, 5000), "picture too large"},
        {"no size", setSize(0, 64), "Empty JPEG image (DNL not supported)"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Decoded d = Decode(c.file);
        EXPECT_EQ(d.bytes, 0u);
        EXPECT_TRUE(d.pixels.empty());
        EXPECT_TRUE(log.HasEntry("[JpegImage::Decode] image \"t.jpg\" : " + c.message)) << log.Text();
    }
}

}  // namespace
