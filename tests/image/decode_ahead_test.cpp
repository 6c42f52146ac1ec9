// Image files decoded ahead on a worker pool give Image::Load and
// Image::Read what they give without the look ahead, log entries included
// and in their place; wrong hints, files that fail to decode, names behind
// the window and bytes that differ from those read ahead all fall back to
// the plain decoding.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/worker_pool.h"
#include "image/decode_ahead.h"
#include "image/image.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "support/game_files.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"

namespace {

std::string Pixels(int w, int h, int seed) {
    std::string p;
    for (int i = 0; i < w * h * 3; ++i) p.push_back(static_cast<char>((i * 37 + seed * 11) & 0xFF));
    return p;
}

std::string RawTga(int w, int h, int seed) {
    TgaHeader header;
    header.width = static_cast<uint16_t>(w);
    header.height = static_cast<uint16_t>(h);
    return Tga(header, Pixels(w, h, seed));
}

// What one load of a name gives: the pixels, the figures and the log.
struct Loaded {
    uint32_t size = 0, width = 0, height = 0, format = 0;
    std::string pixels, read, log;
    bool operator==(const Loaded&) const = default;
};

// alloc false: into a block of the caller's, as the multi-image loaders do.
Loaded LoadOnce(const char* name, bool alloc, DecodeAhead* ahead = nullptr) {
    Loaded out;
    LogCapture log;
    const Image::File file = Image::Read(name, ahead);
    out.read.assign(file.bytes.begin(), file.bytes.end());
    uint8_t* pixels = alloc ? nullptr : static_cast<uint8_t*>(std::malloc(1 << 16));
    out.size = Image::Load(name, file, out.width, out.height, out.format, pixels, alloc, ahead);
    if (pixels) out.pixels.assign(reinterpret_cast<const char*>(pixels), out.size);
    std::free(pixels);
    out.log = log.Text();
    return out;
}

class DecodeAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("game/t/raw.tga", RawTga(8, 4, 1));
        dir.Write("game/t/photo.jpg", jpegtest::WriteJpeg(8, 8, 3, Pixels(8, 8, 2), 90));
        pngtest::PngImageDesc png;
        png.width = 4;
        png.height = 4;
        png.rows = Pixels(4, 4, 3);
        dir.Write("game/t/plain.png", pngtest::WritePng(png));
        // A JPEG cut short after its header decodes to nothing, logged.
        const std::string jpeg = jpegtest::WriteJpeg(16, 16, 3, Pixels(16, 16, 4), 90);
        dir.Write("game/t/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
        // A TGA whose pixels are missing: its header reads, its pixels do not.
        TgaHeader header;
        header.width = 8;
        header.height = 8;
        dir.Write("game/t/short.tga", Tga(header, "abc"));
    }

    std::vector<std::string> Names() const {
        return {"t/raw.tga", "t/photo.jpg", "t/plain.png", "t/cut.jpg", "t/short.tga"};
    }

    TempDir dir;
    WorkerPool pool{4};
};

TEST_F(DecodeAheadTest, LoadsGiveWhatTheyGiveWithoutIt) {
    GameFiles files({dir.Path() + "/game"});
    // Every window size: all files in one window, a window per file.
    for (size_t window : {DecodeAhead::kWindowBytes, size_t{1}}) {
        for (bool alloc : {true, false}) {
            SCOPED_TRACE(std::to_string(window) + (alloc ? " alloc" : " caller's block"));
            std::vector<Loaded> expected;
            for (const std::string& n : Names()) expected.push_back(LoadOnce(n.c_str(), alloc));
            ASSERT_FALSE(expected[3].log.empty());  // the cut JPEG is logged
            ASSERT_EQ(expected[3].size, 0u);
            ASSERT_EQ(expected[4].size, 0u);

            DecodeAhead ahead(pool, window);
            for (const std::string& n : Names()) ahead.Hint(n);
            ahead.Hint("t/never-loaded.tga");  // a wrong hint
            ahead.Hint("t/raw.tga");           // hinted twice
            for (size_t i = 0; i < Names().size(); ++i) {
                SCOPED_TRACE(Names()[i]);
                EXPECT_EQ(LoadOnce(Names()[i].c_str(), alloc, &ahead), expected[i]);
            }
            // The three that decode came from the pool. The cut JPEG failed
            // there and was decoded again where it was loaded; the TGA
            // without its pixels fails at its header, which is not decoded
            // ahead at all.
            EXPECT_EQ(ahead.Taken(), 3u);
            EXPECT_EQ(ahead.Decoded(), 4u);
        }
    }
}

TEST_F(DecodeAheadTest, WhatIsNotReadAheadIsDecodedWhereItIsLoaded) {
    GameFiles files({dir.Path() + "/game"});
    const Loaded raw = LoadOnce("t/raw.tga", true), png = LoadOnce("t/plain.png", true);
    const Loaded jpeg = LoadOnce("t/photo.jpg", true);

    DecodeAhead ahead(pool, 1);
    ahead.Hint("t/raw.tga");
    ahead.Hint("t/plain.png");
    // Out of order: the window moves to the PNG, so the TGA behind it is
    // decoded where it is loaded; a name never hinted is too.
    EXPECT_EQ(LoadOnce("t/plain.png", true, &ahead), png);
    EXPECT_EQ(LoadOnce("t/raw.tga", true, &ahead), raw);
    EXPECT_EQ(LoadOnce("t/photo.jpg", true, &ahead), jpeg);
    EXPECT_EQ(ahead.Taken(), 1u);

    // Bytes other than those read ahead are decoded as they are.
    DecodeAhead again(pool);
    again.Hint("t/raw.tga");
    Image::File other;
    other.found = true;
    const std::string replaced = RawTga(2, 2, 9);
    other.bytes.assign(replaced.begin(), replaced.end());
    uint32_t w = 0, h = 0, f = 0;
    uint8_t* pixels = nullptr;
    EXPECT_EQ(Image::Load("t/raw.tga", other, w, h, f, pixels, true, &again), 12u);
    EXPECT_EQ(w, 2u);
    std::free(pixels);
    EXPECT_EQ(again.Taken(), 0u);
}

// A cut ends the first window: the first load waits for the files before
// it alone, and the next window is read when a name beyond it is loaded.
TEST_F(DecodeAheadTest, ACutEndsAWindow) {
    GameFiles files({dir.Path() + "/game"});
    const Loaded raw = LoadOnce("t/raw.tga", true), png = LoadOnce("t/plain.png", true);
    const Loaded jpeg = LoadOnce("t/photo.jpg", true);
    DecodeAhead ahead(pool);
    ahead.Cut();  // nothing hinted yet: no window ends there
    ahead.Hint("t/raw.tga");
    ahead.Cut();
    ahead.Cut();  // twice at one place: one cut
    ahead.Hint("t/plain.png");
    ahead.Hint("t/photo.jpg");
    EXPECT_EQ(LoadOnce("t/raw.tga", true, &ahead), raw);
    EXPECT_EQ(ahead.Decoded(), 1u);
    EXPECT_EQ(LoadOnce("t/plain.png", true, &ahead), png);
    EXPECT_EQ(LoadOnce("t/photo.jpg", true, &ahead), jpeg);
    EXPECT_EQ(ahead.Decoded(), 3u);
    EXPECT_EQ(ahead.Taken(), 3u);
}

// Another thread handed it finds nothing there: the window and the file
// system's look-ups are the opening thread's.
TEST_F(DecodeAheadTest, OnlyTheOpeningThreadTakesFromIt) {
    GameFiles files({dir.Path() + "/game"});
    DecodeAhead ahead(pool);
    ahead.Hint("t/raw.tga");
    bool read = true, measured = true, taken = true;
    std::thread([&] {
        Image::File file;
        read = ahead.Read("t/raw.tga", file);
        uint32_t w = 0, h = 0, f = 0, size = 0;
        measured = ahead.Measure("t/raw.tga", w, h, f);
        uint8_t* pixels = nullptr;
        taken = ahead.Take("t/raw.tga", w, h, f, pixels, true, size);
    }).join();
    EXPECT_FALSE(read);
    EXPECT_FALSE(measured);
    EXPECT_FALSE(taken);
    EXPECT_EQ(ahead.Decoded(), 0u);
    uint32_t w = 0, h = 0, f = 0, size = 0;
    uint8_t* pixels = nullptr;
    EXPECT_TRUE(ahead.Take("t/raw.tga", w, h, f, pixels, true, size));
    EXPECT_EQ(size, 8u * 4u * 3u);
    std::free(pixels);
}

}  // namespace
