// Texture preparation end to end on the driver of the headless back-end: a
// texture loaded from a file and uploaded from prepared levels holds what
// today's Apply leaves (with and without power-of-two support, brightened or
// not), compressed levels reach the driver byte for byte and lose no more
// than the driver's own compression, the formats that stay uncompressed do,
// failures are logged where they belong, the pixel block can go after the
// upload, and a worker pool prepares the same bytes with 1 or N workers.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/job_log.h"
#include "core/log.h"
#include "core/worker_pool.h"
#include "gfx/gl_extensions.h"
#include "image/dxt_blocks.h"
#include "image/prepared_upload.h"
#include "image/rgb_scale.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "image/gl_readback.h"

namespace {

using readback::Components;
using readback::FormatName;

// Extension flags and the compressed-upload entry point as a test sets them,
// the driver's values back afterwards.
class DriverFlags {
public:
    DriverFlags() : saved_(GlExtensions::Get()), compressed_(glx::CompressedTexImage2D) {}
    ~DriverFlags() {
        GlExtensions::Get() = saved_;
        glx::CompressedTexImage2D = compressed_;
    }
    GlExtensions* operator->() { return &GlExtensions::Get(); }

private:
    GlExtensions saved_;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressed_;
};

class TexturePrep : public ::testing::Test {
protected:
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        flags_ = std::make_unique<DriverFlags>();
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override {
        readback::SetRgbScale(1.0f);
        flags_.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    DriverFlags& flags() { return *flags_; }

private:
    std::unique_ptr<DriverFlags> flags_;
};

// A TGA file of the picture (raw colour or grey; 16-bit grey-alpha files
// are not a kind the reader takes, so LA pictures are made in memory).
std::string PictureTga(uint32_t format, uint16_t w, uint16_t h, const std::vector<uint8_t>& block) {
    TgaHeader t;
    t.width = w;
    t.height = h;
    std::string data(block.size(), '\0');
    const int n = Components(format);
    for (size_t p = 0; p < block.size() / n; ++p) {
        // Files hold BGR(A); memory holds RGB(A).
        for (int c = 0; c < n; ++c) data[p * n + c] = static_cast<char>(block[p * n + (n >= 3 && c < 3 ? 2 - c : c)]);
    }
    t.type = n == 1 ? 3 : 2;
    t.depth = static_cast<uint8_t>(8 * n);
    return Tga(t, data);
}

// The texture bound to GL_TEXTURE_2D, as levels of the pixel format.
std::vector<readback::Level> Stored(const Tex2D& t) {
    glBindTexture(GL_TEXTURE_2D, t.name);
    std::vector<readback::Level> levels = readback::ReadLevels(t.format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return levels;
}

void ExpectSameLevels(const std::vector<readback::Level>& want, const std::vector<readback::Level>& got, int n) {
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        ASSERT_EQ(want[i].width, got[i].width);
        ASSERT_EQ(want[i].height, got[i].height);
        EXPECT_EQ(readback::FirstDifference(want[i].pixels, got[i].pixels.data(), want[i].pixels.size(), n), "");
    }
}

float CurrentRedScale() {
    float v = 0;
    glGetFloatv(GL_RED_SCALE, &v);
    return v;
}

struct LoadCase {
    uint32_t format;
    uint16_t w, h;
    bool npot;
    float scale;
};

// Today's path (Load, then Apply while the scale is in force) against the
// new one (Load, prepare, ApplyPrepared under the same scale), on two
// textures loaded from one file; uncompressed, so both read back exactly.
TEST_F(TexturePrep, UploadFromPreparedLevelsStoresWhatApplyStores) {
    flags()->gl_arb_texture_compression = false;
    flags()->gl_ext_texture_compression_s3tc = false;
    const LoadCase cases[] = {
        {GL_RGB, 128, 128, true, 2.0f},   {GL_RGB, 100, 60, false, 2.0f}, {GL_RGB, 100, 60, true, 2.0f},
        {GL_RGBA, 64, 60, false, 2.0f},   {GL_RGBA, 33, 7, true, 1.0f},   {GL_LUMINANCE, 5, 3, false, 2.0f},
        {GL_LUMINANCE, 1, 1, true, 2.0f}, {GL_RGB, 1, 9, false, 1.0f},    {GL_RGBA, 256, 2, true, 2.0f},
    };
    uint32_t seed = 7;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(FormatName(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                     (c.npot ? " npot" : " pot only") + " scale " + std::to_string(c.scale));
        flags()->gl_arb_texture_non_power_of_two = c.npot;
        TempDir dir;
        dir.Write("t.tga", PictureTga(c.format, c.w, c.h, readback::Picture(c.w, c.h, Components(c.format), seed++)));
        Tex2D today, prepared;
        ASSERT_TRUE(today.Load("t.tga"));
        ASSERT_TRUE(prepared.Load("t.tga"));

        RgbScale scale(c.scale);
        today.Bind();
        ASSERT_TRUE(today.Apply());
        today.Unbind();

        PreparedTexture levels;
        JobLog log;
        const TexturePrepOptions options = PrepOptionsFor(prepared, c.scale);
        ASSERT_TRUE(PrepareTexture(prepared.pixels, prepared.width, prepared.height, prepared.format, prepared.type,
                                   options, levels, log));
        prepared.Bind();
        ASSERT_TRUE(ApplyPrepared(prepared, levels, PixelBlock::kKeep));
        prepared.Unbind();
        EXPECT_EQ(CurrentRedScale(), c.scale);  // the caller's scale is back

        ExpectSameLevels(Stored(today), Stored(prepared), Components(c.format));
    }
}

struct CompressCase {
    uint32_t format;
    uint32_t internalFormat;
    uint32_t w, h;
};

// Compressed levels are stored as they were made (the driver does not
// compress again), in the DXT format the generic formats stand for on this
// driver, with the level sizes of gluBuild2DMipmaps.
TEST_F(TexturePrep, CompressedLevelsReachTheDriverAsTheyAre) {
    const CompressCase cases[] = {
        {GL_RGB, GL_COMPRESSED_RGB_ARB, 64, 64},   {GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 256, 4},
        {GL_RGBA, GL_COMPRESSED_RGBA_ARB, 64, 64}, {GL_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 2, 2},
        {GL_RGB, GL_COMPRESSED_RGB_ARB, 100, 60},  {GL_RGBA, GL_COMPRESSED_RGBA_ARB, 3, 5},
        {GL_RGB, GL_COMPRESSED_RGB_ARB, 1, 1},     {GL_RGBA, GL_COMPRESSED_RGBA_ARB, 1, 32},
    };
    ASSERT_TRUE(GlExtensions::Get().gl_ext_texture_compression_s3tc) << "the driver has no S3TC";
    uint32_t seed = 40;
    for (const CompressCase& c : cases) {
        SCOPED_TRACE(FormatName(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const int n = Components(c.format);
        const std::vector<uint8_t> in = readback::Picture(c.w, c.h, n, seed++);
        TexturePrepOptions options;
        options.rgbScale = 2.0f;
        options.internalFormat = c.internalFormat;
        options.dxt = true;
        PreparedTexture prepared;
        JobLog log;
        ASSERT_TRUE(PrepareTexture(in.data(), c.w, c.h, c.format, GL_UNSIGNED_BYTE, options, prepared, log));
        ASSERT_TRUE(prepared.compressed);
        const uint32_t dxt =
            n == 3 ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : static_cast<uint32_t>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        EXPECT_EQ(prepared.internalFormat, dxt);

        // The level sizes gluBuild2DMipmaps gives the same picture.
        readback::ScopedTexture reference;
        {
            PixelStoreGuard packed;
            gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(c.format), c.w, c.h, c.format, GL_UNSIGNED_BYTE,
                              in.data());
        }
        const std::vector<readback::Level> sizes = readback::ReadLevels(c.format);

        readback::ScopedTexture tex;
        readback::SetRgbScale(2.0f);  // compressed data goes up as it is
        ASSERT_TRUE(UploadPrepared(GL_TEXTURE_2D, prepared));
        readback::SetRgbScale(1.0f);
        ASSERT_EQ(prepared.levelCount, static_cast<int>(sizes.size()));
        for (int i = 0; i < prepared.levelCount; ++i) {
            SCOPED_TRACE("level " + std::to_string(i));
            GLint compressed = 0, internal = 0, w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_COMPRESSED, &compressed);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_INTERNAL_FORMAT, &internal);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_HEIGHT, &h);
            EXPECT_EQ(compressed, GL_TRUE);
            EXPECT_EQ(static_cast<uint32_t>(internal), dxt);
            EXPECT_EQ(w, sizes[i].width);
            EXPECT_EQ(h, sizes[i].height);
            const PreparedLevel& l = prepared.levels[i];
            EXPECT_EQ(l.bytes, DxtBytes(n == 3 ? DxtFormat::kDxt1 : DxtFormat::kDxt5, l.width, l.height));
            const std::vector<uint8_t> stored = readback::ReadCompressed(i);
            ASSERT_EQ(stored.size(), l.bytes);
            EXPECT_EQ(std::memcmp(stored.data(), prepared.LevelData(i), l.bytes), 0);
        }
    }
}

// Mean and largest difference of decoded levels against the exact levels.
struct Error {
    double mean = 0;
    int max = 0;
};

Error Against(const std::vector<readback::Level>& decoded, const PreparedTexture& exact) {
    Error e;
    size_t count = 0;
    double sum = 0;
    for (size_t i = 0; i < decoded.size() && static_cast<int>(i) < exact.levelCount; ++i) {
        const uint8_t* want = exact.LevelData(static_cast<int>(i));
        for (size_t k = 0; k < decoded[i].pixels.size(); ++k) {
            const int d = std::abs(int{decoded[i].pixels[k]} - int{want[k]});
            sum += d;
            e.max = std::max(e.max, d);
            ++count;
        }
    }
    e.mean = count ? sum / count : 0;
    return e;
}

// Against the exact brightened levels (what the driver would compress),
// the blocks made here lose no more than the driver's own compression of
// the same upload, on a picture of soft ramps with a little noise, with the
// fast fit (the default) and the better one.
TEST_F(TexturePrep, CompressionLosesNoMoreThanTheDrivers) {
    for (auto [format, quality] :
         {std::pair{GL_RGB, DxtQuality::kFast}, std::pair{GL_RGBA, DxtQuality::kFast},
          std::pair{GL_RGB, DxtQuality::kBalanced}, std::pair{GL_RGBA, DxtQuality::kBalanced}}) {
        SCOPED_TRACE(FormatName(format) + (quality == DxtQuality::kFast ? " fast" : " balanced"));
        const int n = Components(format);
        const uint32_t size = 128;
        std::vector<uint8_t> in(size_t{size} * size * n);
        uint32_t x = 99;
        for (uint32_t p = 0; p < size * size; ++p) {
            x = x * 1664525u + 1013904223u;
            const uint32_t u = p % size, v = p / size;
            const int noise = static_cast<int>(x >> 29) - 4;
            const int values[4] = {static_cast<int>(u), static_cast<int>(v), static_cast<int>((u + v) / 2),
                                   static_cast<int>(255 - u)};
            for (int c = 0; c < n; ++c)
                in[size_t{p} * n + c] = static_cast<uint8_t>(std::clamp(values[c] + noise, 0, 255));
        }
        const uint32_t generic = format == GL_RGB ? GL_COMPRESSED_RGB_ARB : GL_COMPRESSED_RGBA_ARB;
        TexturePrepOptions options;
        options.rgbScale = 2.0f;
        options.internalFormat = format;
        PreparedTexture exact, blocks;
        JobLog log;
        ASSERT_TRUE(PrepareTexture(in.data(), size, size, format, GL_UNSIGNED_BYTE, options, exact, log));
        options.internalFormat = generic;
        options.dxt = true;
        options.quality = quality;
        ASSERT_TRUE(PrepareTexture(in.data(), size, size, format, GL_UNSIGNED_BYTE, options, blocks, log));

        Error driver, ours;
        {
            readback::ScopedTexture tex;
            PixelStoreGuard packed;
            readback::SetRgbScale(2.0f);
            gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(generic), size, size, format, GL_UNSIGNED_BYTE,
                              in.data());
            readback::SetRgbScale(1.0f);
            driver = Against(readback::ReadLevels(format), exact);
        }
        {
            readback::ScopedTexture tex;
            ASSERT_TRUE(UploadPrepared(GL_TEXTURE_2D, blocks));
            ours = Against(readback::ReadLevels(format), exact);
        }
        EXPECT_GT(driver.mean, 0.0) << "the driver did not compress";
        EXPECT_LE(ours.mean, driver.mean) << "driver max " << driver.max << ", ours " << ours.max;
        EXPECT_LE(ours.max, driver.max + 2);
    }
}

struct StayCase {
    uint32_t format;
    uint32_t internalFormat;
    bool dxt;
};

// Grey pictures, textures that ask for no compression, and drivers without
// DXT uploads keep uncompressed levels and the internal format asked for
// (with only the generic formats, the driver still compresses).
TEST_F(TexturePrep, WhatCannotBeCompressedHereStaysUncompressed) {
    const StayCase cases[] = {
        {GL_LUMINANCE, GL_LUMINANCE, true},
        {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, true},
        {GL_RGB, GL_RGB, true},
        {GL_RGB, GL_COMPRESSED_RGB_ARB, false},
        {GL_RGBA, GL_COMPRESSED_RGBA_ARB, false},
        {GL_RGBA, GL_COMPRESSED_RGB_ARB, true},  // no DXT1 for a picture with alpha
    };
    for (const StayCase& c : cases) {
        SCOPED_TRACE(FormatName(c.format) + " asking " + std::to_string(c.internalFormat));
        const int n = Components(c.format);
        const std::vector<uint8_t> in = readback::Picture(16, 8, n, 3);
        TexturePrepOptions options;
        options.internalFormat = c.internalFormat;
        options.dxt = c.dxt;
        PreparedTexture prepared;
        JobLog log;
        ASSERT_TRUE(PrepareTexture(in.data(), 16, 8, c.format, GL_UNSIGNED_BYTE, options, prepared, log));
        EXPECT_FALSE(prepared.compressed);
        EXPECT_EQ(prepared.internalFormat, c.internalFormat);
        EXPECT_EQ(prepared.levels[0].bytes, 16u * 8u * n);
        EXPECT_EQ(std::memcmp(prepared.LevelData(0), in.data(), in.size()), 0);  // scale 1.0: as loaded
    }
}

// PrepOptionsFor reads the driver: the texture's internal format, DXT
// uploads only with S3TC and the entry point, the largest texture.
TEST_F(TexturePrep, OptionsFollowTheDriver) {
    Tex2D t;
    t.format = GL_RGB;
    struct Case {
        bool arb, s3tc, entry;
        uint32_t internal;
        bool dxt;
    } cases[] = {
        {true, true, true, GL_COMPRESSED_RGB_ARB, true},
        {false, true, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, true},
        {true, false, true, GL_COMPRESSED_RGB_ARB, false},
        {true, true, false, GL_COMPRESSED_RGB_ARB, false},
        {false, false, true, GL_RGB, false},
    };
    const PFNGLCOMPRESSEDTEXIMAGE2DPROC entry = glx::CompressedTexImage2D;
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        flags()->gl_arb_texture_compression = c.arb;
        flags()->gl_ext_texture_compression_s3tc = c.s3tc;
        glx::CompressedTexImage2D = c.entry ? entry : nullptr;
        const TexturePrepOptions o = PrepOptionsFor(t, 1.5f);
        EXPECT_EQ(o.internalFormat, c.internal) << c.arb << c.s3tc << c.entry;
        EXPECT_EQ(o.dxt, c.dxt) << c.arb << c.s3tc << c.entry;
        EXPECT_EQ(o.rgbScale, 1.5f);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        EXPECT_EQ(o.maxTextureSize, static_cast<uint32_t>(maxSize));
    }
}

struct FailCase {
    const char* what;
    bool pixels;
    uint32_t w, h, format, type;
    const char* entry;
};

TEST_F(TexturePrep, BadInputIsLoggedToTheJobAndLeavesNothingPrepared) {
    const FailCase cases[] = {
        {"no pixels", false, 4, 4, GL_RGB, GL_UNSIGNED_BYTE, "\n[TexturePrep::Prepare] invalid texture"},
        {"no width", true, 0, 4, GL_RGB, GL_UNSIGNED_BYTE, "\n[TexturePrep::Prepare] invalid texture"},
        {"no height", true, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, "\n[TexturePrep::Prepare] invalid texture"},
        {"no format", true, 4, 4, 0, GL_UNSIGNED_BYTE, "\n[TexturePrep::Prepare] invalid texture"},
        {"other format", true, 4, 4, GL_BGR, GL_UNSIGNED_BYTE, "\n[TexturePrep::Prepare] invalid texture"},
        {"other type", true, 4, 4, GL_RGB, GL_FLOAT, "\n[TexturePrep::Prepare] only byte components can be prepared"},
    };
    const std::vector<uint8_t> block(4 * 4 * 4, 9);
    PreparedTexture prepared;
    JobLog log;
    TexturePrepOptions options;
    ASSERT_TRUE(PrepareTexture(block.data(), 4, 4, GL_RGB, GL_UNSIGNED_BYTE, options, prepared, log));
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture cap;
        EXPECT_FALSE(
            PrepareTexture(c.pixels ? block.data() : nullptr, c.w, c.h, c.format, c.type, options, prepared, log));
        EXPECT_EQ(log.Text(), c.entry);
        EXPECT_EQ(cap.Text(), "");  // nothing reaches the shared log from a job
        EXPECT_EQ(prepared.levelCount, 0);
        EXPECT_TRUE(prepared.data.empty());
        log.Clear();
    }
}

TEST_F(TexturePrep, ApplyPreparedRefusesWhatApplyRefusesAndLevelsItCannotUse) {
    const std::vector<uint8_t> in = readback::Picture(8, 8, 3, 1);
    TexturePrepOptions options;
    options.internalFormat = GL_COMPRESSED_RGB_ARB;
    options.dxt = true;
    PreparedTexture compressed, empty, grey;
    JobLog log;
    ASSERT_TRUE(PrepareTexture(in.data(), 8, 8, GL_RGB, GL_UNSIGNED_BYTE, options, compressed, log));
    ASSERT_TRUE(PrepareTexture(in.data(), 8, 8, GL_LUMINANCE, GL_UNSIGNED_BYTE, options, grey, log));

    Tex2D invalid;  // Empty
    Tex2D t;
    t.format = GL_RGB;
    t.width = t.height = 8;
    t.pixels = static_cast<uint8_t*>(std::malloc(in.size()));
    std::memcpy(t.pixels, in.data(), in.size());
    struct Case {
        const char* what;
        Tex2D* texture;
        const PreparedTexture* levels;
        bool entry;
        const char* log;
    } cases[] = {
        {"empty texture", &invalid, &compressed, true, "\n[Tex2D::Apply] invalid texture"},
        {"nothing prepared", &t, &empty, true, "\n[Tex2D::Apply] texture not prepared"},
        {"levels of another format", &t, &grey, true, "\n[Tex2D::Apply] texture not prepared"},
        {"no compressed uploads", &t, &compressed, false, "\n[Tex2D::Apply] texture not prepared"},
    };
    const PFNGLCOMPRESSEDTEXIMAGE2DPROC entry = glx::CompressedTexImage2D;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glx::CompressedTexImage2D = c.entry ? entry : nullptr;
        LogCapture cap;
        EXPECT_FALSE(ApplyPrepared(*c.texture, *c.levels, PixelBlock::kRelease));
        EXPECT_EQ(cap.Text(), c.log);
        GLint w = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 0);  // nothing went up (texture 0 is bound)
    }
    EXPECT_NE(t.pixels, nullptr);  // a failed upload keeps the block
}

TEST_F(TexturePrep, ThePixelBlockGoesOnlyWhenAskedAndTheTextureStillDraws) {
    for (PixelBlock block : {PixelBlock::kKeep, PixelBlock::kRelease}) {
        const bool release = block == PixelBlock::kRelease;
        SCOPED_TRACE(release ? "release" : "keep");
        const std::vector<uint8_t> in = readback::Picture(4, 4, 3, 5);
        Tex2D t;
        t.format = GL_RGB;
        t.width = t.height = 4;
        t.pixels = static_cast<uint8_t*>(std::malloc(in.size()));
        std::memcpy(t.pixels, in.data(), in.size());
        TexturePrepOptions options;
        options.internalFormat = GL_RGB;
        PreparedTexture prepared;
        JobLog log;
        ASSERT_TRUE(PrepareTexture(t.pixels, 4, 4, GL_RGB, GL_UNSIGNED_BYTE, options, prepared, log));
        t.Bind();
        ASSERT_TRUE(ApplyPrepared(t, prepared, block));
        t.Unbind();
        EXPECT_EQ(t.pixels == nullptr, release);
        EXPECT_EQ(t.IsValid(), !release);
        EXPECT_NE(t.name, 0u);
        EXPECT_EQ(t.width, 4u);
        EXPECT_EQ(t.format, static_cast<uint32_t>(GL_RGB));
        const std::vector<readback::Level> stored = Stored(t);
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0].pixels, in);
        LogCapture cap;
        if (release) {
            EXPECT_FALSE(t.Apply());  // nothing left to upload again
            EXPECT_EQ(cap.Text(), "\n[Tex2D::Apply] invalid texture");
        }
    }
}

// A load's batch: textures of every format and odd sizes, some of them
// broken, prepared by pools of 1 and N workers: the same levels and the same
// log text, in texture order.
TEST_F(TexturePrep, PoolsOfAnySizePrepareTheSameBytesAndLogInOrder) {
    struct Input {
        uint32_t format, w, h, internal;
        bool broken;
    };
    const Input inputs[] = {
        {GL_RGB, 128, 128, GL_COMPRESSED_RGB_ARB, false},      {GL_RGBA, 64, 32, GL_COMPRESSED_RGBA_ARB, false},
        {GL_LUMINANCE, 100, 60, GL_LUMINANCE, false},          {GL_RGB, 0, 0, GL_RGB, true},
        {GL_LUMINANCE_ALPHA, 7, 3, GL_LUMINANCE_ALPHA, false}, {GL_RGB, 95, 33, GL_RGB, false},
        {GL_RGBA, 1, 1, GL_COMPRESSED_RGBA_ARB, false},        {GL_RGB, 4, 4, GL_RGB, true},
        {GL_RGB, 256, 256, GL_COMPRESSED_RGB_ARB, false},      {GL_RGBA, 48, 200, GL_RGBA, false},
    };
    const size_t count = std::size(inputs);
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t i = 0; i < count; ++i)
        pictures.push_back(
            readback::Picture(inputs[i].w, inputs[i].h, Components(inputs[i].format), static_cast<uint32_t>(i)));
    const std::string expectedLog = "\n[TexturePrep::Prepare] invalid texture\n[TexturePrep::Prepare] invalid texture";

    std::vector<PreparedTexture> reference;
    for (unsigned workers : {1u, 3u, 16u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        WorkerPool pool(workers);
        std::vector<PreparedTexture> out(count);
        JobLogs logs(count);
        pool.Run(count, [&](size_t i) {
            const Input& in = inputs[i];
            TexturePrepOptions options;
            options.rgbScale = 2.0f;
            options.internalFormat = in.internal;
            options.dxt = true;
            options.maxTextureSize = 16384;
            PrepareTexture(in.broken ? nullptr : pictures[i].data(), in.w, in.h, in.format, GL_UNSIGNED_BYTE, options,
                           out[i], logs[i]);
        });
        LogCapture cap;
        logs.Flush();
        EXPECT_EQ(cap.Text(), expectedLog);
        if (reference.empty()) {
            reference = std::move(out);
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("texture " + std::to_string(i));
            EXPECT_EQ(out[i].levelCount, reference[i].levelCount);
            EXPECT_EQ(out[i].compressed, reference[i].compressed);
            EXPECT_EQ(out[i].internalFormat, reference[i].internalFormat);
            EXPECT_TRUE(out[i].data == reference[i].data);
        }
    }
    EXPECT_TRUE(reference[0].compressed);
    EXPECT_EQ(reference[3].levelCount, 0);
}

// Level 0 alone, widened to RGBA: grey spread over red, green and blue, a
// missing alpha opaque, colours brightened as the pixel transfer does (alpha
// never), or with their hue kept; nothing where level 0 would need
// resampling or the components are not bytes.
TEST_F(TexturePrep, BaseLevelAloneIsWidenedToRgbaAndBrightened) {
    struct Case {
        const char* what;
        uint32_t format;
        std::vector<uint8_t> texel;  // one texel, repeated
        bool keepHue;
        std::vector<uint8_t> want;
    } cases[] = {
        {"grey", GL_LUMINANCE, {100}, false, {200, 200, 200, 255}},
        {"grey with alpha", GL_LUMINANCE_ALPHA, {100, 60}, false, {200, 200, 200, 60}},
        {"RGB clamped", GL_RGB, {10, 100, 200}, false, {20, 200, 255, 255}},
        {"RGB with its hue kept", GL_RGB, {10, 100, 200}, true, {13, 128, 255, 255}},
        {"RGBA", GL_RGBA, {10, 20, 30, 40}, false, {20, 40, 60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr uint32_t kSide = 8;
        std::vector<uint8_t> pixels;
        for (uint32_t i = 0; i < kSide * kSide; ++i) pixels.insert(pixels.end(), c.texel.begin(), c.texel.end());
        TexturePrepOptions options;
        options.rgbScale = 2.0f;
        options.keepHue = c.keepHue;
        options.dxt = true;
        options.internalFormat = GL_COMPRESSED_RGB_ARB;
        PreparedTexture out;
        ASSERT_TRUE(PrepareBaseLevel(pixels.data(), kSide, kSide, c.format, GL_UNSIGNED_BYTE, options, out));
        EXPECT_EQ(out.levelCount, 1);
        EXPECT_FALSE(out.compressed);
        EXPECT_EQ(out.format, static_cast<uint32_t>(GL_RGBA));
        EXPECT_EQ(out.internalFormat, static_cast<uint32_t>(GL_RGBA8));
        EXPECT_EQ(out.levels[0].width, kSide);
        EXPECT_EQ(out.levels[0].height, kSide);
        ASSERT_EQ(out.levels[0].bytes, size_t{kSide} * kSide * 4);
        size_t bad = 0;
        for (size_t i = 0; i < out.levels[0].bytes; ++i) bad += out.LevelData(0)[i] != c.want[i % 4];
        EXPECT_EQ(bad, 0u);
    }
    std::vector<uint8_t> pixels(size_t{6} * 6 * 3, 1);
    TexturePrepOptions plain;
    PreparedTexture out;
    EXPECT_FALSE(
        PrepareBaseLevel(pixels.data(), 6, 6, GL_RGB, GL_UNSIGNED_BYTE, plain, out));  // resampled to a power of two
    EXPECT_EQ(out.levelCount, 0);
    EXPECT_FALSE(PrepareBaseLevel(pixels.data(), 2, 2, GL_RGB, GL_FLOAT, plain, out));
    EXPECT_FALSE(PrepareBaseLevel(pixels.data(), 2, 2, GL_BGR, GL_UNSIGNED_BYTE, plain, out));
}

}  // namespace
