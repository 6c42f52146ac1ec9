// The brightening of light maps: every component by one factor, a texel
// whose largest component would pass 255 scaled as a whole, alpha never;
// and the levels PrepareTexture makes with it, uncompressed and compressed,
// the caller's pixels untouched.
#include "image/hue_scale.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/job_log.h"
#include "gfx/gl_extensions.h"
#include "image/gl_readback.h"
#include "image/prepared_upload.h"
#include "image/texture_prep.h"
#include "support/gl_context.h"

namespace {

// A texel is scaled by the full factor unless its largest component would overflow. For (100, 200,
// 30) at 2, 200 would become 400, so the factor drops to 255 / 200 = 1.275 and gives 127.5, 255
// and 38.25, rounded to (128, 255, 38). Clamping each component alone would give (200, 255, 60),
// another hue.
TEST(HueScale, ScalesEachTexelAsAWhole) {
    struct Case {
        const char* what;
        uint32_t format;
        float scale;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"below full brightness: doubled", GL_RGB, 2.0f, {10, 20, 127}, {20, 40, 254}},
        {"largest would pass 255: scaled by 255 / 200", GL_RGB, 2.0f, {100, 200, 30}, {128, 255, 38}},
        {"already full: kept", GL_RGB, 2.0f, {255, 128, 0}, {255, 128, 0}},
        {"black stays black", GL_RGB, 2.0f, {0, 0, 0}, {0, 0, 0}},
        {"alpha untouched", GL_RGBA, 2.0f, {200, 50, 0, 77, 1, 2, 3, 200}, {255, 64, 0, 77, 2, 4, 6, 200}},
        {"luminance clamps alone", GL_LUMINANCE_ALPHA, 2.0f, {200, 9, 60, 9}, {255, 9, 120, 9}},
        {"a scale of 1 keeps every byte", GL_RGB, 1.0f, {100, 200, 30}, {100, 200, 30}},
        {"darker", GL_RGB, 0.5f, {100, 200, 31}, {50, 100, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> p = c.in;
        // Bytes per texel, which turns the length of the case into the texel count Apply expects.
        // The RGBA case holds two texels, and the second still gets the full factor of 2 although
        // the first was held back.
        const size_t stride = c.format == GL_RGBA ? 4 : c.format == GL_LUMINANCE_ALPHA ? 2 : 3;
        ASSERT_TRUE(HueScale(c.scale).Apply(c.format, p.data(), p.size() / stride));
        EXPECT_EQ(p, c.out);
    }
    // An unsupported format is refused before any byte changes.
    std::vector<uint8_t> bgr = {100, 200, 30};
    EXPECT_FALSE(HueScale(2.0f).Apply(GL_BGR, bgr.data(), 1));
    EXPECT_EQ(bgr, (std::vector<uint8_t>{100, 200, 30}));
}

TEST(HueScale, PreparedLevelsKeepTheHueCompressedOrNot) {
    ASSERT_TRUE(EnsureGlContext());
    // A driver without S3TC fails the test instead of skipping it, since the compressed half could
    // not be checked.
    ASSERT_TRUE(GlExtensions::Get().gl_ext_texture_compression_s3tc) << "the driver has no S3TC";
    // An 8 x 8 page of one bright colour: every level is that colour
    // brightened, (255, 128, 32).
    std::vector<uint8_t> page;
    // 200 limits the factor to 1.275, so 100 becomes 127.5 and 25 becomes 31.875, rounded to 128
    // and 32.
    for (int i = 0; i < 64; ++i) page.insert(page.end(), {200, 100, 25});
    const std::vector<uint8_t> stored = page;
    for (bool dxt : {false, true}) {
        SCOPED_TRACE(dxt ? "compressed" : "uncompressed");
        TexturePrepOptions options;
        options.rgbScale = 2.0f;
        options.keepHue = true;
        options.dxt = dxt;
        options.internalFormat = dxt ? GL_COMPRESSED_RGB_ARB : GL_RGB;
        PreparedTexture prepared;
        JobLog log;
        ASSERT_TRUE(PrepareTexture(page.data(), 8, 8, GL_RGB, GL_UNSIGNED_BYTE, options, prepared, log));
        EXPECT_EQ(prepared.compressed, dxt);
        EXPECT_EQ(page, stored);  // read, never written

        readback::ScopedTexture tex;
        ASSERT_TRUE(UploadPrepared(GL_TEXTURE_2D, prepared));
        const std::vector<readback::Level> levels = readback::ReadLevels(GL_RGB);
        // 8 x 8 halves through 4 x 4 and 2 x 2 to 1 x 1. The last two are smaller than a DXT
        // block.
        ASSERT_EQ(levels.size(), 4u);
        // DXT1 keeps 5 bits of red and blue, 6 of green.
        const int tolerance = dxt ? 4 : 0;
        for (size_t l = 0; l < levels.size(); ++l) {
            const std::vector<uint8_t>& p = levels[l].pixels;
            ASSERT_GE(p.size(), 3u);
            EXPECT_NEAR(p[0], 255, tolerance) << "level " << l;
            // In six bits 128 is stored as 32 and expands to 130; in five bits 32 is stored as 4
            // and expands to 33. Both lie within the tolerance of 4.
            EXPECT_NEAR(p[1], 128, tolerance) << "level " << l;
            EXPECT_NEAR(p[2], 32, tolerance) << "level " << l;
        }
    }
}

}  // namespace
