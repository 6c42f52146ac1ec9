// The TGA reader against small files written by the tests: every depth, raw
// and run-length data, both row orders, and files that are truncated or lie
// in their headers. Each case checks the exact pixel bytes or the exact log.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "image/image.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"

namespace {

// Drives the TGA reader, the choice of file type by name and the component count of pixel formats
// through the public image calls. Most TGA cases are rows of one table: each row holds the file's
// bytes and what must come back, and one parameterised test writes the file, loads it and compares
// the result, size and log text. The later tests cover what the table cannot, such as reading the
// header alone, a buffer owned by the caller, and file names. Log captures open only around the
// calls under test, since their whole text is compared.
struct LoadCase {
    const char* what;
    // Built as a header plus data by the Tga helper, or cut by hand for a broken header.
    std::string file;  // bytes of "t.tga"; empty: no file at all
    uint32_t width, height, format;
    // Bottom row first, with red before blue in the colour cases of 24 and 32 bits. When it is
    // empty, the width, height and format of the row are not compared.
    std::string pixels;  // expected block; empty: the load must fail
    // Compared as a whole, so an empty string demands a load that logs nothing.
    std::string log;     // expected log text of the load
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of LoadCase. Without it, a failing case would be shown as a dump of raw object
// bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what << " (";
    if (c.file.empty())
        *os << "no file";
    else
        *os << "a " << c.file.size() << "-byte file";
    if (c.pixels.empty())
        *os << ", fails)";
    else
        *os << ", " << c.width << " x " << c.height << " in format 0x" << std::hex << c.format << std::dec << ")";
}

// The types used here are 2 for raw colour, 3 for raw grey, 10 for run-length colour and 11 for
// run-length grey. Bit 0x20 of the descriptor marks a file whose top row comes first. Fields that
// are not parameters keep the defaults of TgaHeader, and With changes those.
TgaHeader H(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor = 0) {
    TgaHeader t;
    t.type = type;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.descriptor = descriptor;
    return t;
}

// Works on its own copy and returns it, so it can wrap H inside a table row. The change is a plain
// function pointer, which means that only lambdas without captures fit.
TgaHeader With(TgaHeader t, void (*change)(TgaHeader&)) {
    change(t);
    return t;
}

// Load adds this entry after the one LoadInfo wrote itself, so a header refused by LoadInfo gives
// two entries in this order. It must stay above the table, whose rows append it while they are
// being initialised from top to bottom.
const std::string kInfoFailed = "\n[Targa::Load] cannot retrieve file info";

// In a run-length packet the top bit marks a run and the low seven bits hold the count less one.
// So 0x83 repeats one pixel 4 times and 0x01 is followed by 2 raw pixels: together the 6 pixels of
// a 3 x 2 image, with the run crossing into the second row. The 65535 x 65535 cases differ by
// depth: at 8 bits the size is 4294836225, which still fits in 32 bits, so the load goes on and
// fails for lack of data; at 32 bits it is four times that and LoadInfo refuses it.
const LoadCase kLoadCases[] = {
    // Raw data.
    {"raw 24 bits, bottom-up: B and R exchanged", Tga(H(2, 2, 2, 24), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
     2, 2, GL_RGB, Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), ""},
    {"raw 24 bits, top-origin: same block as bottom-up",
     Tga(H(2, 2, 2, 24, 0x20), Bytes({7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6})), 2, 2, GL_RGB,
     Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), ""},
    {"raw 32 bits, other descriptor bits ignored", Tga(H(2, 2, 1, 32, 0x08), Bytes({1, 2, 3, 4, 5, 6, 7, 8})), 2, 1,
     GL_RGBA, Bytes({3, 2, 1, 4, 7, 6, 5, 8}), ""},
    {"raw 8 bits grey", Tga(H(3, 3, 1, 8), Bytes({10, 20, 30})), 3, 1, GL_LUMINANCE, Bytes({10, 20, 30}), ""},
    {"raw 8 bits, top-origin, four rows", Tga(H(3, 1, 4, 8, 0x20), Bytes({0, 1, 2, 3})), 1, 4, GL_LUMINANCE,
     Bytes({3, 2, 1, 0}), ""},
    {"raw 8 bits, top-origin, odd row count", Tga(H(3, 1, 3, 8, 0x20), Bytes({0, 1, 2})), 1, 3, GL_LUMINANCE,
     Bytes({2, 1, 0}), ""},
    {"raw 16 bits in a colour file keep their order", Tga(H(2, 2, 1, 16), Bytes({1, 2, 3, 4})), 2, 1,
     GL_LUMINANCE_ALPHA, Bytes({1, 2, 3, 4}), ""},
    {"raw 24 bits in a grey-scale file are not exchanged", Tga(H(3, 1, 1, 24), Bytes({1, 2, 3})), 1, 1, GL_RGB,
     Bytes({1, 2, 3}), ""},
    {"trailing bytes after the pixels are ignored", Tga(H(3, 1, 1, 8), Bytes({5, 6, 7})), 1, 1, GL_LUMINANCE,
     Bytes({5}), ""},

    // Run-length data.
    {"run-length 24 bits: a run then raw pixels, crossing a row",
     Tga(H(10, 3, 2, 24), Bytes({0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})), 3, 2, GL_RGB,
     Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}), ""},
    {"run-length 8 bits grey", Tga(H(11, 4, 1, 8), Bytes({0x81, 9, 0x01, 7, 8})), 4, 1, GL_LUMINANCE,
     Bytes({9, 9, 7, 8}), ""},
    {"run-length 32 bits, top-origin", Tga(H(10, 1, 2, 32, 0x20), Bytes({0x01, 1, 2, 3, 4, 5, 6, 7, 8})), 1, 2, GL_RGBA,
     Bytes({7, 6, 5, 8, 3, 2, 1, 4}), ""},
    {"run-length 16 bits keep their order", Tga(H(10, 2, 1, 16), Bytes({0x81, 5, 6})), 2, 1, GL_LUMINANCE_ALPHA,
     Bytes({5, 6, 5, 6}), ""},
    {"run-length, a full 128-pixel run", Tga(H(11, 128, 1, 8), Bytes({0xFF, 42})), 128, 1, GL_LUMINANCE,
     std::string(128, '\x2A'), ""},

    // Data that ends too early or says too much.
    {"raw data cut short", Tga(H(2, 2, 2, 24), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9})), 0, 0, 0, "",
     "\n[Targa::Load] Failed to load raw data"},
    {"raw 65535 x 65535 claimed by a tiny file", Tga(H(3, 65535, 65535, 8), Bytes({1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::Load] Failed to load raw data"},
    {"run-length without any packet", Tga(H(10, 2, 1, 24), ""), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a token"},
    {"run-length ends between packets", Tga(H(11, 4, 1, 8), Bytes({0x81, 5})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a token"},
    {"run-length ends inside raw pixels", Tga(H(10, 4, 1, 24), Bytes({0x03, 1, 2, 3, 4, 5, 6})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a packet of pixels"},
    {"run-length ends inside a run pixel", Tga(H(10, 2, 1, 24), Bytes({0x81, 1, 2})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a pixel"},
    {"run packet longer than the image", Tga(H(10, 2, 1, 24), Bytes({0x83, 1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a pixel"},
    {"run packet one pixel longer than the image", Tga(H(10, 2, 1, 24), Bytes({0x82, 1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a pixel"},
    {"raw packet longer than the image", Tga(H(11, 2, 1, 8), Bytes({0x02, 1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a packet of pixels"},
    {"run-length 65535 x 65535 claimed by a tiny file", Tga(H(11, 65535, 65535, 8), Bytes({0xFF, 0})), 0, 0, 0, "",
     "\n[Targa::Load] RLE Load : Failed to load a token"},

    // Headers that are refused.
    {"image type 0", Tga(H(0, 1, 1, 8), Bytes({1})), 0, 0, 0, "",
     "\n[Targa::Load] Unhandled file format for \"t.tga\""},
    {"colour-mapped file", Tga(With(H(1, 1, 1, 8), [](TgaHeader& t) { t.colorMapType = 1; }), Bytes({1})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Unhandled image file format : t.tga" + kInfoFailed},
    {"image ID present", Tga(With(H(2, 1, 1, 24), [](TgaHeader& t) { t.idLength = 3; }), Bytes({1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Unhandled image file format : t.tga" + kInfoFailed},
    {"colour-map first index set",
     Tga(With(H(2, 1, 1, 24), [](TgaHeader& t) { t.colorMapFirst = 1; }), Bytes({1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Unhandled image file format : t.tga" + kInfoFailed},
    {"colour-map length set", Tga(With(H(2, 1, 1, 24), [](TgaHeader& t) { t.colorMapLength = 256; }), Bytes({1, 2, 3})),
     0, 0, 0, "", "\n[Targa::LoadInfo] Unhandled image file format : t.tga" + kInfoFailed},
    {"x origin", Tga(With(H(2, 1, 1, 24), [](TgaHeader& t) { t.xOrigin = 4; }), Bytes({1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Invalid image offset(s) in image file : t.tga" + kInfoFailed},
    {"y origin", Tga(With(H(2, 1, 1, 24), [](TgaHeader& t) { t.yOrigin = 4; }), Bytes({1, 2, 3})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Invalid image offset(s) in image file : t.tga" + kInfoFailed},
    {"15 bits per pixel", Tga(H(2, 1, 1, 15), Bytes({1, 2})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Unhandled color format for t.tga (ONLY 8, 24 or 32 Bits TRUE COLOR are supported)" +
         kInfoFailed},
    {"width 0", Tga(H(2, 0, 4, 24), ""), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Invalid computed image size for file t.tga" + kInfoFailed},
    {"height 0", Tga(H(2, 4, 0, 24), ""), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Invalid computed image size for file t.tga" + kInfoFailed},
    {"byte size beyond 32 bits", Tga(H(2, 65535, 65535, 32), Bytes({1, 2, 3, 4})), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Invalid computed image size for file t.tga" + kInfoFailed},
    {"header cut short", TgaHeader().Bytes().substr(0, 10), 0, 0, 0, "",
     "\n[Targa::LoadInfo] Failed to read header from image file : t.tga" + kInfoFailed},
    {"no file", "", 0, 0, 0, "", "\n[Targa::LoadInfo] Failed to open image file : t.tga" + kInfoFailed},
};

class TargaLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override { Log(); }  // the log header is written before any capture
    // GoogleTest builds a new fixture object for each row, so each has its own directory and the
    // "no file" row cannot meet a t.tga left by another.
    TempDir dir;
};

TEST_P(TargaLoad, GivesExactPixelsOrExactLog) {
    const LoadCase& c = GetParam();
    // Skipping the write, instead of writing zero bytes, is what makes the open itself fail; an
    // existing but short file fails later, at the header read.
    if (!c.file.empty()) dir.Write("t.tga", c.file);

    // Opened after the file is written, so that it holds the output of the load and nothing else.
    LogCapture cap;
    uint32_t width = 0, height = 0, format = 0;
    // Has to be null, because the last argument of Load asks it to allocate the block;
    // PointerMisuseIsRefused shows the refusal otherwise.
    uint8_t* pixels = nullptr;
    const uint32_t size = Image::Load("t.tga", width, height, format, pixels, true);

    EXPECT_EQ(cap.Text(), c.log);
    // A failed load must return 0 and leave the pointer null, so there is nothing to free on this
    // path.
    if (c.pixels.empty()) {
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(pixels, nullptr);
        return;
    }
    // This and the next check stop the test when they fail, since the comparison below reads size
    // bytes through the pointer.
    ASSERT_EQ(size, c.pixels.size());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(format, c.format);
    // The length is passed explicitly because pixel bytes may be zero, which would end a C string
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), size), c.pixels);
    // The block that Load allocated belongs to the caller and is released with free, not delete.
    std::free(pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, TargaLoad, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& param) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become underscores: "x origin" turns into "x_origin".
                             // The names must also be unique, so two descriptions may not differ
                             // in punctuation alone.
                             std::string n;
                             for (const char* p = param.param.what; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Type 10 is run-length data, so the size reported is that of the decoded block, worked out from
// the header: 300 x 200 x 4 = 240000 bytes.
TEST(TargaInfo, ReportsSizesWithoutReadingPixels) {
    // A plain TEST has no SetUp, so the log header is brought out here, ahead of the capture.
    Log();
    TempDir dir;
    // The header alone is enough: LoadInfo does not look at the pixel data.
    dir.Write("big.tga", H(10, 300, 200, 32).Bytes());
    uint32_t width = 0, height = 0, format = 0, size = 0;
    LogCapture cap;
    ASSERT_TRUE(Image::LoadInfo("big.tga", width, height, format, size));
    EXPECT_EQ(cap.Text(), "");
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 200u);
    EXPECT_EQ(format, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(size, 300u * 200u * 4u);
}

// With the last argument false, Load fills a block supplied by the caller. Success leaves that
// block with the caller, which is why the same buffer can go into the second load; failure takes
// it away.
TEST(TargaLoadBuffer, CallerBufferIsFilledOrFreed) {
    Log();
    TempDir dir;
    dir.Write("ok.tga", Tga(H(3, 2, 1, 8), Bytes({7, 9})));
    // The header promises two pixels but only one byte follows, so the load fails after the header
    // has been accepted.
    dir.Write("bad.tga", Tga(H(3, 2, 1, 8), Bytes({7})));
    uint32_t width = 0, height = 0, format = 0;

    // Two bytes are exactly the 2 x 1 grey image. The block comes from malloc because Load may
    // release it.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(2));
    EXPECT_EQ(Image::Load("ok.tga", width, height, format, buffer, false), 2u);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1], 9);

    // After a failure the caller's block is gone and its pointer null.
    EXPECT_EQ(Image::Load("bad.tga", width, height, format, buffer, false), 0u);
    // No free follows: the failing load has already released the block.
    EXPECT_EQ(buffer, nullptr);
}

// The flag and the pointer have to agree: null when Load allocates, not null when the caller
// supplies the block. Both mismatches return 0 and log their own message, although the file itself
// is good.
TEST(TargaLoadBuffer, PointerMisuseIsRefused) {
    Log();
    TempDir dir;
    dir.Write("ok.tga", Tga(H(3, 1, 1, 8), Bytes({7})));
    uint32_t width = 0, height = 0, format = 0;
    {
        LogCapture cap;
        uint8_t* held = static_cast<uint8_t*>(std::malloc(1));
        EXPECT_EQ(Image::Load("ok.tga", width, height, format, held, true), 0u);
        // The pointer that was passed in comes back null even though the request was refused.
        EXPECT_EQ(held, nullptr);
        EXPECT_EQ(cap.Text(), "\n[Targa::Load] (alloc flag set) pixels MUST be NULL to read \"ok.tga\"");
    }
    {
        LogCapture cap;
        uint8_t* none = nullptr;
        EXPECT_EQ(Image::Load("ok.tga", width, height, format, none, false), 0u);
        EXPECT_EQ(cap.Text(), "\n[Targa::Load] pixels is NULL, cannot read \"ok.tga\"");
    }
}

struct NameCase {
    std::string name;
    ImageFileType type;
    // Only a flag, because the expected message ends with the name itself and is put together in
    // the loop.
    bool logsTooLong;
};

// The type follows from the last extension in any letter case, so "x.jpg.tga" is a Targa file,
// while the dot in "dir.tga/file" belongs to a directory and does not count. The two long names
// sit on either side of the limit: 1019 + 5 = 1024 characters are accepted, 1019 + 6 = 1025 give
// Unknown and a log entry despite the ending.
TEST(ImageFileType, ByExtension) {
    const std::string dir1019(1019, 'a');  // + ".tga" = 1023
    const NameCase cases[] = {
        {"textures/wall.tga", ImageFileType::Targa, false},
        {"WALL.TGA", ImageFileType::Targa, false},
        {"a.Tga", ImageFileType::Targa, false},
        {"font/default.font", ImageFileType::Targa, false},
        {"x.FONT", ImageFileType::Targa, false},
        {"textures/wall.jpg", ImageFileType::Jpeg, false},
        {"x.JPEG", ImageFileType::Jpeg, false},
        {"x.Png", ImageFileType::Png, false},
        {"x.jpg.tga", ImageFileType::Targa, false},
        {"x.jpe", ImageFileType::Unknown, false},
        {"x.tga.bak", ImageFileType::Unknown, false},
        {"x.bmp", ImageFileType::Unknown, false},
        {"noextension", ImageFileType::Unknown, false},
        {"dir.tga/file", ImageFileType::Unknown, false},
        {"", ImageFileType::Unknown, false},
        {dir1019 + "a.tga", ImageFileType::Targa, false},    // 1024 characters
        {dir1019 + "aa.tga", ImageFileType::Unknown, true},  // 1025 characters
    };
    for (const NameCase& c : cases) {
        // Long names are traced by their length, which keeps a thousand letters out of the failure
        // output.
        SCOPED_TRACE(c.name.size() > 40 ? std::to_string(c.name.size()) + " characters" : c.name);
        // A new capture for each name, so an entry from one cannot show up in the check of the
        // next.
        LogCapture cap;
        EXPECT_EQ(Image::GetFileType(c.name.c_str()), c.type);
        EXPECT_EQ(cap.Text(), c.logsTooLong
                                  ? "\n[Image::GetFileType] Buffer too short to contain the image filename : " + c.name
                                  : "");
    }
}

// The two entries of the log come one from each call. Load refuses the name itself, without the
// extra LoadInfo entry that a bad TGA header produces.
TEST(ImageFileType, UnknownFilesAreRefusedByBothEntries) {
    LogCapture cap;
    uint32_t width = 0, height = 0, format = 0, size = 0;
    uint8_t* pixels = nullptr;
    EXPECT_FALSE(Image::LoadInfo("x.bmp", width, height, format, size));
    EXPECT_EQ(Image::Load("x.bmp", width, height, format, pixels, true), 0u);
    EXPECT_EQ(cap.Text(),
              "\n[Image::LoadInfo] Unhandled image file format : x.bmp"
              "\n[Image::Load] Unhandled image file format : x.bmp");
}

// GetFormat takes either a plain count from 1 to 4 or a GL format and gives the number of
// components.
TEST(GetFormat, ComponentsOfCountsAndFormats) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 1},
        {GL_ALPHA, 1},
        {GL_LUMINANCE, 1},
        {GL_INTENSITY, 1},
        {2, 2},
        {GL_LUMINANCE_ALPHA, 2},
        {3, 3},
        {GL_RGB, 3},
        {GL_BGR_EXT, 3},
        {4, 4},
        {GL_RGBA, 4},
        {GL_BGRA_EXT, 4},
    };
    // One capture spans the whole loop, so none of the accepted values may log anything.
    LogCapture cap;
    for (auto [format, components] : cases) EXPECT_EQ(GetFormat(format), components) << format;
    EXPECT_EQ(cap.Text(), "");
    // 0 and 5 lie just outside the counts. GL_RED is a real GL format with one component, yet it
    // is refused like them.
    for (uint32_t bad : {0u, 5u, static_cast<uint32_t>(GL_RED)}) {
        LogCapture one;
        EXPECT_EQ(GetFormat(bad), 0u);
        EXPECT_EQ(one.Text(), "\n[GetFormat] invalid number of colors");
    }
}

}  // namespace
