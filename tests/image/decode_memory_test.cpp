// Images held in memory: the TGA codec gives what the file reader gives,
// refuses what the file reader refuses under its own name, and DecodeImage
// picks the codec by the bytes, whatever the name says.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "image/decode_image.h"
#include "image/decoded_block.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/image.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"

namespace {

// Both routes go through DecodeWith and differ only in who picks the codec: DecodeImage from the
// bytes, or the test by naming kTgaCodec. The generic lambdas pass their arguments on as named
// variables, so the size, format and pixel outputs are written straight into DecodeWith's result.
Decoded FromMemory(const std::string& file, const char* name, bool dispatch) {
    return dispatch ? DecodeWith([](auto&&... a) { return DecodeImage(a...); }, file, name)
                    : DecodeWith([](auto&&... a) { return DecodeImageAs(kTgaCodec, a...); }, file, name);
}

// Fields without a parameter keep TgaHeader's defaults; a test that needs another value sets it on
// the returned header. Descriptor bit 0x20 means the rows are stored top to bottom.
TgaHeader Header(uint8_t type, uint8_t depth, uint16_t w, uint16_t h, uint8_t descriptor = 0) {
    TgaHeader t;
    t.type = type;
    t.depth = depth;
    t.width = w;
    t.height = h;
    t.descriptor = descriptor;
    return t;
}

TEST(TargaMemoryTest, GivesTheBlockTheFileReaderGives) {
    // The raw pictures carry exactly width * height * depth / 8 bytes. In the run-length ones a
    // packet byte of 0x80 or more repeats one pixel (low bits + 1) times, and a smaller one
    // precedes that many literal pixels: 0x83 gives 4 and 0x01 gives 2, the 6 pixels of 3 x 2,
    // with the run crossing the end of the first row.
    const std::string files[] = {
        Tga(Header(2, 24, 3, 2), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})),
        Tga(Header(2, 32, 1, 3, 0x20), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
        Tga(Header(3, 8, 2, 2, 0x20), Bytes({0, 85, 170, 255})),
        Tga(Header(2, 16, 2, 1), Bytes({1, 2, 3, 4})),
        Tga(Header(10, 24, 3, 2), Bytes({0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})),
        Tga(Header(11, 8, 4, 4, 0x20), Bytes({0x87, 9, 0x07, 1, 2, 3, 4, 5, 6, 7, 8})),
    };
    TempDir dir;
    for (const std::string& file : files) {
        dir.Write("t.tga", file);
        Decoded disk;
        uint8_t* pixels = nullptr;
        disk.bytes = Image::Load("t.tga", disk.width, disk.height, disk.format, pixels, true);
        // Stops the test before a null block is used to build the string below.
        ASSERT_NE(pixels, nullptr);
        disk.pixels.assign(reinterpret_cast<const char*>(pixels), disk.bytes);
        std::free(pixels);
        for (bool dispatch : {false, true}) {
            const Decoded memory = FromMemory(file, "t.tga", dispatch);
            EXPECT_EQ(memory.bytes, disk.bytes);
            EXPECT_EQ(memory.width, disk.width);
            EXPECT_EQ(memory.height, disk.height);
            EXPECT_EQ(memory.format, disk.format);
            // Compared inside EXPECT_TRUE so that a failure does not print raw pixel bytes.
            EXPECT_TRUE(memory.pixels == disk.pixels);
        }
    }
}

TEST(TargaMemoryTest, RefusesWhatTheFileReaderRefuses) {
    TgaHeader mapped = Header(1, 24, 2, 2);
    mapped.colorMapType = 1;
    TgaHeader offset = Header(2, 24, 1, 1);
    offset.xOrigin = 3;
    // The cut files stop just short: 2 x 2 at 24 bits needs 12 bytes and gets 11; 0xFF yields 128
    // of 40000 pixels and no packet byte follows; 0x01 announces two pixels, 6 bytes, and 4 are
    // there.
    const struct Case {
        const char* label;
        std::string file;
        std::string message;
    } cases[] = {
        {"shorter than a header", std::string(17, '\0'), "Failed to read header from image file : x.tga"},
        {"colour map", Tga(mapped, ""), "Unhandled image file format : x.tga"},
        {"origin", Tga(offset, Bytes({1, 2, 3})), "Invalid image offset(s) in image file : x.tga"},
        {"depth 15", Tga(Header(2, 15, 1, 1), Bytes({1, 2})),
         "Unhandled color format for x.tga (ONLY 8, 24 or 32 Bits TRUE COLOR are supported)"},
        {"no pixels", Tga(Header(2, 24, 0, 5), ""), "Invalid computed image size for file x.tga"},
        {"image type 0", Tga(Header(0, 24, 1, 1), Bytes({1, 2, 3})), "Unhandled file format for \"x.tga\""},
        {"raw data cut", Tga(Header(2, 24, 2, 2), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})),
         "Failed to load raw data"},
        {"run-length stream cut", Tga(Header(10, 24, 200, 200), Bytes({0xFF, 1, 2, 3})),
         "RLE Load : Failed to load a token"},
        {"run-length packet cut", Tga(Header(10, 24, 2, 1), Bytes({0x01, 1, 2, 3, 4})),
         "RLE Load : Failed to load a packet of pixels"},
        {"run-length stream empty", Tga(Header(10, 24, 2, 1), ""), "RLE Load : Failed to load a token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One capture per case, since two cases expect the same message and an entry left by the
        // first would satisfy the second.
        LogCapture log;
        // The codec is named here, so even bytes too short to be recognised reach the TGA code.
        const Decoded d = FromMemory(c.file, "x.tga", false);
        EXPECT_EQ(d.bytes, 0u);
        EXPECT_TRUE(log.HasEntry("[Targa::LoadMemory] " + c.message)) << log.Text();
    }
}

TEST(DecodeImageTest, TheBytesChooseTheReader) {
    pngtest::PngImageDesc png;
    png.width = 2;
    png.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    png.rows = Bytes({1, 2, 3, 4});
    const std::string jpeg = jpegtest::WriteJpeg(8, 8, 1, std::string(64, '\x80'));
    const std::string tga = Tga(Header(2, 32, 1, 1), Bytes({1, 2, 3, 4}));
    LogCapture log;
    // Each file decodes to a different format, so the format alone tells which codec ran, while
    // the names claim another type.
    EXPECT_EQ(FromMemory(pngtest::WritePng(png), "named.tga", true).format, uint32_t{GL_LUMINANCE_ALPHA});
    EXPECT_EQ(FromMemory(jpeg, "named.tga", true).format, uint32_t{GL_LUMINANCE});
    EXPECT_EQ(FromMemory(tga, "named.jpg", true).format, uint32_t{GL_RGBA});
    // Checked before the broken file below, which logs into the same capture.
    EXPECT_EQ(log.Text(), "");
    // A broken PNG is reported by the PNG reader, not taken for a TGA file.
    EXPECT_EQ(FromMemory(pngtest::WritePng(png).substr(0, 30), "cut.png", true).bytes, 0u);
    // Thirty bytes keep the 8-byte PNG signature, enough to choose the codec, but end inside the
    // checksum of the first chunk.
    EXPECT_TRUE(log.HasEntry("[PngImage::Decode] image \"cut.png\" : data end early")) << log.Text();
}

}  // namespace
