// The CPU preparation against what it replaces, byte for byte: the
// pixel-transfer scale against what the driver stores, ScaleImage against
// gluScaleImage, and the uncompressed prepared levels against every level
// gluBuild2DMipmaps leaves in the driver, for each pixel format, odd and
// non-power-of-two sizes, and the brightness scales of a load.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/job_log.h"
#include "core/log.h"
#include "image/rgb_scale_table.h"
#include "image/scale_image.h"
#include "image/texture.h"
#include "image/texture_prep.h"
#include "support/gl_context.h"
#include "image/gl_readback.h"

namespace {

using readback::Components;
using readback::FormatName;

// Each format serves as both the internal format and the pixel format of an upload, so the stored
// components are the ones given.
const uint32_t kFormats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};

class GluEquivalence : public ::testing::Test {
protected:
    // Errors left by earlier work are drained here, so the check in TearDown reports only what the
    // test itself raised.
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        while (glGetError() != GL_NO_ERROR) {}
    }
    // The RGB scale is state of the GL context and would carry over into the next test, so it goes
    // back to 1 even when a fatal assertion ended the body early.
    void TearDown() override {
        readback::SetRgbScale(1.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

// Every byte value through the driver's pixel transfer, for scales that
// round both ways, clamp, and (1.0) do nothing.
TEST_F(GluEquivalence, RgbScaleTableIsWhatTheDriverStores) {
    const float scales[] = {1.0f, 2.0f, 0.5f, 1.5f, 1.37f, 3.0f, 0.0f};
    for (uint32_t format : kFormats) {
        const int n = Components(format);
        // One row of 256 pixels: pixel v holds v in the even components and 255 - v in the odd
        // ones, so v = 10 gives 10, 245, 10, 245 in RGBA. Every component meets every byte value,
        // and neighbouring components differ, so a mix-up between them shows.
        std::vector<uint8_t> pixels(256 * size_t(n));
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < n; ++c) pixels[size_t(v) * n + c] = static_cast<uint8_t>(c % 2 ? 255 - v : v);
        for (float s : scales) {
            SCOPED_TRACE(FormatName(format) + " scale " + std::to_string(s));
            readback::ScopedTexture tex;
            PixelStoreGuard packed;
            readback::SetRgbScale(s);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 256, 1, 0, format, GL_UNSIGNED_BYTE,
                         pixels.data());
            // Pixel transfer also acts when a texture is read back. With the scale still set,
            // ReadLevels would get values scaled twice.
            readback::SetRgbScale(1.0f);
            const std::vector<readback::Level> stored = readback::ReadLevels(format);
            ASSERT_GE(stored.size(), 1u);
            // Apply works in place, so each scale starts from a fresh copy of the unscaled row.
            std::vector<uint8_t> want = pixels;
            const RgbScaleTable table(s);
            ASSERT_TRUE(table.Apply(format, want.data(), 256));
            EXPECT_EQ(table.Identity(), s == 1.0f);
            EXPECT_EQ(readback::FirstDifference(want, stored[0].pixels.data(), want.size(), n), "");
        }
    }
}

// 127 is the last value that doubles without clamping, to 254; 128 would give 256 and stops at
// 255. The second component of luminance-alpha is alpha and keeps its 10, and a format the table
// does not handle returns false with the pixel as it was.
TEST(RgbScaleTable, TwoDoublesAndClampsAndLeavesAlphaAlone) {
    const RgbScaleTable two(2.0f);
    EXPECT_EQ(two[100], 200);
    EXPECT_EQ(two[127], 254);
    EXPECT_EQ(two[128], 255);
    EXPECT_EQ(two[255], 255);
    uint8_t rgba[] = {100, 200, 30, 77};
    ASSERT_TRUE(two.Apply(GL_RGBA, rgba, 1));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{200, 255, 60, 77}));
    uint8_t la[] = {10, 10};
    ASSERT_TRUE(two.Apply(GL_LUMINANCE_ALPHA, la, 1));
    EXPECT_EQ(la[0], 20);
    EXPECT_EQ(la[1], 10);
    uint8_t bgr[] = {1, 2, 3};
    EXPECT_FALSE(two.Apply(GL_BGR, bgr, 1));
    EXPECT_EQ(bgr[0], 1);
}

struct ScaleCase {
    int wIn, hIn, wOut, hOut;
};

// The rescale of Tex1D / Tex2D Load: up to powers of two (the usual case),
// down, an exact halving, a side kept, lines and single pixels, and the
// doubling of an animation frame into a larger volume's slice.
TEST_F(GluEquivalence, ScaleImageIsGluScaleImage) {
    const ScaleCase cases[] = {
        {100, 60, 128, 64}, {64, 60, 64, 64},  {3, 5, 4, 8},        {1, 7, 1, 8},         {7, 1, 8, 1},
        {255, 3, 256, 4},   {5, 5, 4, 4},      {200, 100, 128, 64}, {64, 64, 32, 32},     {16, 16, 16, 16},
        {1, 1, 4, 4},       {33, 65, 64, 128}, {300, 2, 512, 2},    {128, 128, 256, 256},
    };
    // The seed runs on through all formats and sizes, so every combination gets a seed of its own
    // and a failure can be repeated.
    uint32_t seed = 1;
    for (uint32_t format : kFormats) {
        const int n = Components(format);
        for (const ScaleCase& c : cases) {
            SCOPED_TRACE(FormatName(format) + " " + std::to_string(c.wIn) + "x" + std::to_string(c.hIn) + " to " +
                         std::to_string(c.wOut) + "x" + std::to_string(c.hOut));
            const std::vector<uint8_t> in = readback::Picture(c.wIn, c.hIn, n, seed++);
            // The two buffers start with different contents, zeros and 0xCD. A byte that
            // ScaleImage never writes then shows up as a difference, unless GLU happens to produce
            // 0xCD there.
            std::vector<uint8_t> glu(size_t(c.wOut) * c.hOut * n), cpu(glu.size(), 0xCD);
            {
                // The pictures have no padding between rows. GL's default alignment of 4 would
                // step 12 bytes over the 9-byte row of a 3 pixel wide RGB picture and run past the
                // end of the vector.
                PixelStoreGuard packed;
                ASSERT_EQ(gluScaleImage(format, c.wIn, c.hIn, GL_UNSIGNED_BYTE, in.data(), c.wOut, c.hOut,
                                        GL_UNSIGNED_BYTE, glu.data()),
                          0);
            }
            ASSERT_TRUE(ScaleImage(n, c.wIn, c.hIn, in.data(), c.wOut, c.hOut, cpu.data()));
            EXPECT_EQ(readback::FirstDifference(glu, cpu.data(), glu.size(), n), "");
        }
    }
}

// Each call spoils one argument of an otherwise valid 1 x 1 copy: no components, five components,
// no input width, no output height, no input pixels. The output must still hold its 9 afterwards.
TEST(ScaleImage, RefusesWhatGluRefusesAndLeavesTheOutputAlone) {
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ScaleImage(0, 1, 1, in, 1, 1, out));
    EXPECT_FALSE(ScaleImage(5, 1, 1, in, 1, 1, out));
    EXPECT_FALSE(ScaleImage(1, 0, 1, in, 1, 1, out));
    EXPECT_FALSE(ScaleImage(1, 1, 1, in, 1, 0, out));
    EXPECT_FALSE(ScaleImage(1, 1, 1, nullptr, 1, 1, out));
    EXPECT_EQ(out[0], 9);
}

struct ChainCase {
    uint32_t w, h;
};

// Square and oblong powers of two, lines, 1 x 1, and sizes GLU resamples
// first: up (100 -> 128, 48 -> 64), down (95 -> 64), odd sides.
const ChainCase kChainCases[] = {
    {64, 64}, {256, 4}, {4, 256}, {1, 1}, {1, 16}, {16, 1},    {2, 2},     {128, 128}, {100, 60},
    {3, 5},   {95, 33}, {48, 24}, {1, 3}, {3, 1},  {255, 255}, {257, 129}, {6, 7},     {12, 80},
};

// Wider than the largest texture: GLU halves level 0 until the driver takes
// it, and resamples with boxes of more than two pixels.
const ChainCase kOversizeCases[] = {{40000, 23}, {33000, 5}, {17000, 1}, {3, 20000}};

// Sends each picture down two paths, through GLU into a texture that is read back and through
// PrepareTexture in memory, then compares level by level. A fatal assertion returns from this
// function only and skips the remaining combinations, so callers should do nothing after it that
// relies on success.
void ExpectPreparedLevelsAsGlu(const std::vector<ChainCase>& cases, const std::vector<float>& scales, uint32_t seed) {
    for (float scale : scales) {
        for (uint32_t format : kFormats) {
            const int n = Components(format);
            for (const ChainCase& c : cases) {
                SCOPED_TRACE(FormatName(format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " +
                             std::to_string(scale));
                const std::vector<uint8_t> in = readback::Picture(c.w, c.h, n, seed++);
                readback::ScopedTexture tex;
                {
                    PixelStoreGuard packed;
                    readback::SetRgbScale(scale);
                    // GLU filters the unscaled pixels and the driver scales each level as it is
                    // uploaded, so the order matters once values clamp. At scale 2, texels 200 and
                    // 0 average to 100 and are stored as 200; scaling first would give 255 and 0,
                    // which average to about 128.
                    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), c.w, c.h, format, GL_UNSIGNED_BYTE,
                                      in.data());
                    readback::SetRgbScale(1.0f);
                }
                const std::vector<readback::Level> stored = readback::ReadLevels(format);

                TexturePrepOptions options;
                options.rgbScale = scale;
                options.internalFormat = format;
                GLint maxSize = 0;
                // Both paths must shrink an oversize picture against the same limit, so the
                // preparation is given the one this driver reports.
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
                options.maxTextureSize = static_cast<uint32_t>(maxSize);
                PreparedTexture prepared;
                JobLog log;
                ASSERT_TRUE(PrepareTexture(in.data(), c.w, c.h, format, GL_UNSIGNED_BYTE, options, prepared, log));
                EXPECT_TRUE(log.Empty());
                EXPECT_FALSE(prepared.compressed);
                EXPECT_EQ(prepared.internalFormat, format);
                // The loop below indexes both lists by this count, so a mismatch has to stop here.
                // A 100 x 60 picture becomes 128 x 64 and needs 8 levels, from 128 down to 1 on
                // the longer side.
                ASSERT_EQ(prepared.levelCount, static_cast<int>(stored.size()));
                for (int i = 0; i < prepared.levelCount; ++i) {
                    SCOPED_TRACE("level " + std::to_string(i));
                    const PreparedLevel& l = prepared.levels[i];
                    ASSERT_EQ(l.width, static_cast<uint32_t>(stored[i].width));
                    ASSERT_EQ(l.height, static_cast<uint32_t>(stored[i].height));
                    // l.bytes is the length of the comparison that follows, so it must match the
                    // stored level before either buffer is read.
                    ASSERT_EQ(l.bytes, stored[i].pixels.size());
                    EXPECT_EQ(readback::FirstDifference(stored[i].pixels, prepared.LevelData(i), l.bytes, n), "");
                }
            }
        }
    }
}

TEST_F(GluEquivalence, UncompressedLevelsAreWhatGluBuild2DMipmapsStores) {
    // Two scales, four formats and 18 sizes use seeds 100 to 243, which stay clear of those of the
    // oversize test, starting at 500.
    ExpectPreparedLevelsAsGlu(std::vector<ChainCase>(std::begin(kChainCases), std::end(kChainCases)), {1.0f, 2.0f},
                              100);
}

TEST_F(GluEquivalence, ImagesLargerThanTheLargestTextureAreHalvedAsGluHalvesThem) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // GLU rounds 40000 to the power of two 32768. A driver that accepts that width would never
    // make it halve level 0, and the test would pass without reaching that path.
    ASSERT_LT(maxSize, 32768) << "the cases need a larger image";
    ExpectPreparedLevelsAsGlu(std::vector<ChainCase>(std::begin(kOversizeCases), std::end(kOversizeCases)), {2.0f},
                              500);
}

}  // namespace
