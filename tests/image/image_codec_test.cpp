// The codec table: the bytes alone choose the codec (PNG and JPEG by their
// signatures, TGA for anything else), and each codec's header reader
// announces what its decoder gives.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "image/image_codec.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "support/tga_bytes.h"

namespace {

// Only a view of the string's bytes: the string must outlive every use of the pointer.
const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One row of two pixels, each a grey value and an alpha.
std::string SmallPng() {
    pngtest::PngImageDesc png;
    png.width = 2;
    png.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    png.rows = Bytes({1, 2, 3, 4});
    return pngtest::WritePng(png);
}

// Type 2 is uncompressed true colour, so the six bytes are two pixels of three.
std::string SmallTga() {
    TgaHeader t;
    t.type = 2;
    t.depth = 24;
    t.width = 2;
    t.height = 1;
    return Tga(t, Bytes({1, 2, 3, 4, 5, 6}));
}

// A PNG signature is 8 bytes long, so 7 of them are not enough, and neither are the first two
// bytes of a JPEG. Both fall through to TGA, as do plain text and an empty file.
TEST(ImageCodecTest, TheBytesChooseTheCodec) {
    const std::string png = SmallPng();
    const std::string jpeg = jpegtest::WriteJpeg(8, 8, 1, std::string(64, '\x80'));
    const struct Case {
        const char* label;
        std::string bytes;
        const ImageCodec* codec;
    } cases[] = {
        {"PNG", png, &kPngCodec},
        {"JPEG", jpeg, &kJpegCodec},
        {"TGA", SmallTga(), &kTgaCodec},
        {"PNG signature cut to 7 bytes", png.substr(0, 7), &kTgaCodec},
        {"JPEG start marker alone", jpeg.substr(0, 2), &kTgaCodec},
        {"text", "not a picture", &kTgaCodec},
        {"empty", "", &kTgaCodec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Codecs are compared by address, so detection has to return the shared codec object
        // itself and not a copy.
        EXPECT_EQ(&DetectImageCodec(Data(c.bytes), c.bytes.size()), c.codec);
    }
    // The empty case above passes a valid pointer with length 0; here the pointer is null as well.
    EXPECT_EQ(&DetectImageCodec(nullptr, 0), &kTgaCodec);
    // TGA takes anything, so it is tried last.
    ASSERT_EQ(ImageCodecs().size(), 3u);
    EXPECT_EQ(ImageCodecs().back(), &kTgaCodec);
}

TEST(ImageCodecTest, TheHeaderAnnouncesWhatTheDecoderGives) {
    const struct Case {
        const char* label;
        std::string bytes;
        const ImageCodec* codec;
        uint32_t width, height, format;
    } cases[] = {
        {"PNG", SmallPng(), &kPngCodec, 2, 1, GL_LUMINANCE_ALPHA},
        {"JPEG", jpegtest::WriteJpeg(8, 4, 3, std::string(96, '\x40')), &kJpegCodec, 8, 4, GL_RGB},
        {"TGA", SmallTga(), &kTgaCodec, 2, 1, GL_RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        ImageSource source;
        source.data = Data(c.bytes);
        source.length = c.bytes.size();
        source.name = "t";
        ImageHeader header;
        // Fatal, because the decoder's result is measured against this header below.
        ASSERT_TRUE(c.codec->ReadHeader(source, header));
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.format, c.format);
        ImageHeader decoded;
        uint8_t* pixels = nullptr;
        // Decode returns the size of the block in bytes and, given a null pointer, allocates the
        // block itself. The caller releases it with free.
        EXPECT_EQ(c.codec->Decode(source, decoded, pixels), header.size);
        EXPECT_NE(pixels, nullptr);
        std::free(pixels);
        EXPECT_EQ(decoded.width, header.width);
        EXPECT_EQ(decoded.height, header.height);
        EXPECT_EQ(decoded.format, header.format);
        EXPECT_EQ(decoded.size, header.size);
        EXPECT_EQ(log.Text(), "");
    }
}

// A null operation makes the codec log under its own default name; a given one replaces the name
// in brackets and leaves the message unchanged.
TEST(ImageCodecTest, RefusalsNameTheOperationTheCallerGives) {
    // The signature takes 8 bytes and the header chunk the next 25, up to byte 33. Cutting at 30
    // leaves the size readable but the chunk's CRC incomplete.
    const std::string cut = SmallPng().substr(0, 30);
    const struct Case {
        const ImageCodec* codec;
        std::string bytes;
        const char* operation;
        std::string entry;
    } cases[] = {
        {&kPngCodec, cut, nullptr, "\n[PngImage::Decode] image \"t\" : data end early"},
        {&kPngCodec, cut, "Some::Step", "\n[Some::Step] image \"t\" : data end early"},
        {&kTgaCodec, "short", nullptr, "\n[Targa::LoadMemory] Failed to read header from image file : t"},
        {&kTgaCodec, "short", "Targa::Load", "\n[Targa::Load] Failed to read header from image file : t"},
        {&kJpegCodec, "", nullptr, "\n[JpegImage::Decode] image \"t\" : empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LogCapture log;
        ImageSource source;
        // An empty file is passed as a null pointer with length 0, which the JPEG codec must
        // report as empty without reading.
        source.data = c.bytes.empty() ? nullptr : Data(c.bytes);
        source.length = c.bytes.size();
        source.name = "t";
        source.operation = c.operation;
        ImageHeader header;
        uint8_t* pixels = nullptr;
        // A refusal returns 0 and leaves the pointer null, so there is nothing to free.
        EXPECT_EQ(c.codec->Decode(source, header, pixels), 0u);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(log.Text(), c.entry);
    }
}

}  // namespace
