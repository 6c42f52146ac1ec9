// Image files read through the file system: one read gives the header and
// the pixels, the reader is chosen by the bytes whatever the extension says,
// a file that cannot be had is logged as one that cannot be opened (with
// the TGA reader's old text for TGA names), and a picture named with one
// extension is found under the others.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "image/image.h"
#include "image/decode_image.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/tex2d.h"
#include "image/zip_writer.h"
#include "support/game_files.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"

using namespace ziptest;

namespace {

ziptest::Item Deflated(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.method = 8;
    it.payload = RawDeflate(it.data);
    return it;
}

// A 4 x 2 picture, top row first, RGB.
std::string Rgb4x2() {
    std::string p;
    for (int i = 0; i < 8; ++i) p += std::string{static_cast<char>(i * 30), static_cast<char>(200 - i * 20), 77};
    return p;
}

std::string Png4x2() {
    pngtest::PngImageDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.rows = Rgb4x2();
    return pngtest::WritePng(desc);
}

// What a decoder makes of bytes: the block of the JPEG codec.
std::string JpegBlock(const std::string& file) {
    uint32_t w = 0, h = 0, f = 0;
    uint8_t* pixels = nullptr;
    const uint32_t n =
        DecodeImageAs(kJpegCodec, reinterpret_cast<const uint8_t*>(file.data()), file.size(), "x", w, h, f, pixels);
    std::string block(reinterpret_cast<const char*>(pixels), n);
    std::free(pixels);
    return block;
}

// The rows of Rgb4x2 bottom row first, as every reader gives them.
std::string Rgb4x2Block() {
    const std::string top = Rgb4x2();
    return top.substr(12, 12) + top.substr(0, 12);
}

std::string Tga4x2() {
    TgaHeader h;
    h.type = 2;
    h.depth = 24;
    h.width = 4;
    h.height = 2;
    h.descriptor = 0x20;  // top row first
    std::string bgr = Rgb4x2();
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    return Tga(h, bgr);
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()); }
    TempDir dir;
};

TEST_F(ImageFiles, TheBytesChooseTheReaderWhateverTheExtension) {
    const std::string jpeg = jpegtest::WriteJpeg(4, 2, 3, Rgb4x2(), 90);
    dir.Write("game/pak.zip",
              Build({Deflated("t/a.jpg", jpeg), Deflated("t/b.png", Png4x2()), Deflated("t/c.tga", jpeg),
                     Deflated("t/d.jpg", Tga4x2()), Deflated("t/e.png", Tga4x2())}));
    GameFiles files({dir.Path() + "/game"});
    struct Case {
        const char* name;
        std::string block;
        uint32_t format;
    };
    const Case cases[] = {
        {"t/a.jpg", JpegBlock(jpeg), GL_RGB}, {"t/b.png", Rgb4x2Block(), GL_RGB}, {"t/c.tga", JpegBlock(jpeg), GL_RGB},
        {"t/d.jpg", Rgb4x2Block(), GL_RGB},   {"T/E.PNG", Rgb4x2Block(), GL_RGB},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t w = 0, h = 0, f = 0, size = 0;
        ASSERT_TRUE(Image::LoadInfo(c.name, w, h, f, size));
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(f, c.format);
        EXPECT_EQ(size, 24u);
        Tex2D t;
        ASSERT_TRUE(t.Load(c.name));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.pixels), 24), c.block);
        // A block of the caller's is filled the same way.
        uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
        ASSERT_EQ(Image::Load(c.name, w, h, f, block, false), 24u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 24), c.block);
        std::free(block);
    }
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ImageFiles, FilesThatCannotBeHadAreLoggedAsNotOpened) {
    // Two entries whose CRC-32 is wrong, beside a good one.
    Layout lay;
    std::string crc = Build({Deflated("t/bad.jpg", jpegtest::WriteJpeg(4, 2, 3, Rgb4x2())),
                             Deflated("t/bad.tga", Tga4x2()), Deflated("t/good.tga", Tga4x2())},
                            "", &lay);
    Set32(crc, lay.central[0] + 16, 0x12345678);
    Set32(crc, lay.central[1] + 16, 0x12345678);
    dir.Write("game/pak.zip", crc);
    const std::string pak = dir.Path() + "/game/pak.zip";
    GameFiles files({dir.Path() + "/game"});
    struct Case {
        const char* name;
        std::string log;
    };
    const Case cases[] = {
        {"t/none.tga",
         "\n[Targa::LoadInfo] Failed to open image file : t/none.tga"
         "\n[Tex2D::Load] cannot read image file \"t/none.tga\""},
        {"t/none.jpg",
         "\n[Image::LoadInfo] Failed to open image file : t/none.jpg"
         "\n[Tex2D::Load] cannot read image file \"t/none.jpg\""},
        {"t/bad.jpg", "\n[Archive::Extract] entry \"t/bad.jpg\" of \"" + pak +
                          "\" : CRC-32 mismatch"
                          "\n[Image::LoadInfo] Failed to open image file : t/bad.jpg"
                          "\n[Tex2D::Load] cannot read image file \"t/bad.jpg\""},
        {"t/bad.tga", "\n[Archive::Extract] entry \"t/bad.tga\" of \"" + pak +
                          "\" : CRC-32 mismatch"
                          "\n[Targa::LoadInfo] Failed to open image file : t/bad.tga"
                          "\n[Tex2D::Load] cannot read image file \"t/bad.tga\""},
        {"../t/good.tga",
         "\n[FileSystem::Read] name \"../t/good.tga\" refused : it has a \"..\" component"
         "\n[Targa::LoadInfo] Failed to open image file : ../t/good.tga"
         "\n[Tex2D::Load] cannot read image file \"../t/good.tga\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Tex2D t;
        EXPECT_FALSE(t.Load(c.name));
        EXPECT_EQ(log.Text(), c.log);
    }
    // The rest of the archive stays usable.
    Tex2D good;
    EXPECT_TRUE(good.Load("t/good.tga"));
    // Image::Load on its own says why too, in the TGA reader's words.
    LogCapture log;
    uint32_t w = 0, h = 0, f = 0;
    uint8_t* pixels = nullptr;
    EXPECT_EQ(Image::Load("t/none.tga", w, h, f, pixels, true), 0u);
    EXPECT_EQ(Image::Load("t/none.png", w, h, f, pixels, true), 0u);
    EXPECT_EQ(log.Text(),
              "\n[Targa::LoadInfo] Failed to open image file : t/none.tga"
              "\n[Targa::Load] cannot retrieve file info"
              "\n[Image::Load] Failed to open image file : t/none.png");
}

// A name from a script or the texture lump finds the picture the game data
// ship under another extension; other names are looked up as they are.
TEST_F(ImageFiles, APictureIsFoundUnderItsOtherExtensions) {
    dir.Write("game/pak.zip", Build({Deflated("t/a.jpg", "x"), Deflated("t/b.png", "x"), Deflated("t/c.tga", "x"),
                                     Deflated("t/c.png", "x"), Deflated("t/d.jpeg", "x"), Deflated("t/f.font", "x"),
                                     Deflated("t/g", "x")}));
    GameFiles files({dir.Path() + "/game"});
    struct Case {
        const char* asked;
        bool found;
        const char* file;
    };
    const Case cases[] = {
        {"t/a.tga", true, "t/a.jpg"},   {"t/a.png", true, "t/a.jpg"},  {"t/b.tga", true, "t/b.png"},
        {"t/c.png", true, "t/c.png"},   // the name itself first
        {"t/c.jpg", true, "t/c.tga"},   // then .tga, .jpg, .png
        {"t/d.tga", false, "t/d.tga"},  // .jpeg is read, but not looked for
        {"t/d.jpeg", true, "t/d.jpeg"}, {"t/f.tga", false, "t/f.tga"}, {"t/g", true, "t/g"},
        {"t/g.tga", false, "t/g.tga"},  {"t/h.tga", false, "t/h.tga"},
    };
    LogCapture log;
    for (const Case& c : cases) {
        std::string file;
        EXPECT_EQ(Image::FindFile(c.asked, file), c.found) << c.asked;
        EXPECT_EQ(file, c.file) << c.asked;
    }
    EXPECT_EQ(log.Text(), "");
}

}  // namespace
