// Tex1D / Tex2D: power-of-two rescaling, the choice of internal format and
// the Empty / Loaded / Uploaded lifecycle, on the real driver of the
// headless back-end. Extension flags are switched to cover older drivers.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/tex1d.h"
#include "image/tex2d.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"

namespace {

// Sets extension flags for one test and puts the driver's values back.
class ExtensionFlags {
public:
    // Copies the whole flag set by value, so the destructor restores every flag, whichever ones
    // the test changed.
    ExtensionFlags() : saved_(GlExtensions::Get()) {}
    ~ExtensionFlags() { GlExtensions::Get() = saved_; }
    // Hands out the live global set, not the saved copy, so a write such as ext->flag = true is
    // seen by the next code that reads GlExtensions::Get().
    GlExtensions* operator->() { return &GlExtensions::Get(); }

private:
    GlExtensions saved_;
};

// Every byte has the same value, so row order and channel order cannot affect a comparison. The
// size is computed in size_t, e.g. 100 x 60 at 24 bits gives 18000 bytes; depth must be a multiple
// of 8, because the division drops any remainder.
std::string SolidTga(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t value) {
    TgaHeader t;
    t.type = type;
    t.width = w;
    t.height = h;
    t.depth = depth;
    return Tga(t, std::string(size_t{w} * h * (depth / 8), static_cast<char>(value)));
}

class TextureTest : public ::testing::Test {
protected:
    // If no context can be made, the fatal assertion keeps the test body from running. Unpack
    // alignment 1 matches the tightly packed blocks used here: a row of two RGB pixels is 6 bytes,
    // which an alignment of 4 would step over as 8. The loop drains errors left by earlier tests,
    // since TearDown would otherwise blame them on this one.
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        while (glGetError() != GL_NO_ERROR) {}
    }
    // Runs after the locals of the test body are destroyed but before the fixture members are, so
    // the extension flags still hold the test's values here.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
    // Tests write through this object and then load by bare file name, so relative names must
    // resolve to this directory while a test runs.
    TempDir dir;
    ExtensionFlags ext;
};

TEST(NextPowerOfTwo, SmallestPowerStrictlyAbove) {
    // The result is strictly above the input: 64 gives 128, so a caller that wants to keep a power
    // of two has to check IsPowerOfTwo first. For 0x80000000 the next power, 2^32, does not fit in
    // 32 bits and the result is 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 1}, {1, 2}, {2, 4}, {3, 4}, {60, 64}, {64, 128}, {100, 128}, {65535, 65536}, {0x80000000u, 0},
    };
    for (auto [size, next] : cases) EXPECT_EQ(Tex1D::NextPowerOfTwo(size), next) << size;
    // Zero counts as a power of two, so this check alone does not rule out an empty size.
    for (uint32_t p : {0u, 1u, 2u, 64u, 0x80000000u}) EXPECT_TRUE(Tex1D::IsPowerOfTwo(p)) << p;
    for (uint32_t n : {3u, 60u, 100u, 0xFFFFFFFFu}) EXPECT_FALSE(Tex1D::IsPowerOfTwo(n)) << n;
}

struct FormatCase {
    uint32_t pixelFormat;
    bool arb, s3tc;
    uint32_t internal;
};

TEST(TexInternalFormat, ChosenFromComponentsAndDriver) {
    ExtensionFlags ext;
    // The ARB flag wins when both are set, S3TC is the fallback, and with neither the pixel format
    // itself is returned. The luminance formats stay uncompressed even with both flags on.
    const FormatCase cases[] = {
        {GL_RGBA, true, true, GL_COMPRESSED_RGBA_ARB},
        {GL_RGBA, false, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {GL_RGBA, false, false, GL_RGBA},
        {GL_RGB, true, false, GL_COMPRESSED_RGB_ARB},
        {GL_RGB, false, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {GL_RGB, false, false, GL_RGB},
        {GL_LUMINANCE, true, true, GL_LUMINANCE},
        {GL_LUMINANCE_ALPHA, true, true, GL_LUMINANCE_ALPHA},
    };
    for (const FormatCase& c : cases) {
        ext->gl_arb_texture_compression = c.arb;
        ext->gl_ext_texture_compression_s3tc = c.s3tc;
        // A fresh object for each case, because the internalFormat set at the end of one pass
        // would override the choice in the next.
        Tex2D t;
        t.format = c.pixelFormat;
        EXPECT_EQ(t.GetInternalFormat(), c.internal) << std::hex << c.pixelFormat << " " << c.arb << c.s3tc;
        t.internalFormat = GL_RGB5;  // a format set by the owner wins
        EXPECT_EQ(t.GetInternalFormat(), static_cast<uint32_t>(GL_RGB5));
    }
}

struct RescaleCase {
    uint16_t w, h;
    bool npot;
    uint32_t outW, outH;
};

TEST_F(TextureTest, RescalesToPowersOfTwoOnlyWithoutNpotSupport) {
    // Each side is treated on its own: 100 x 60 grows to 128 x 64, while in 64 x 60 only the
    // height changes. With the flag on, the size stays as it is in the file.
    const RescaleCase cases[] = {
        {100, 60, false, 128, 64},
        {100, 60, true, 100, 60},
        {64, 60, false, 64, 64},  // a power-of-two side is kept
        {256, 256, false, 256, 256},
    };
    for (const RescaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.npot ? " npot" : ""));
        // Must be set before Load, which is where the rescaling takes place.
        ext->gl_arb_texture_non_power_of_two = c.npot;
        dir.Write("img.tga", SolidTga(2, c.w, c.h, 24, 200));
        Tex2D t;
        LogCapture cap;
        ASSERT_TRUE(t.Load("img.tga"));
        EXPECT_EQ(cap.Text(), "");
        EXPECT_EQ(t.width, c.outW);
        EXPECT_EQ(t.height, c.outH);
        EXPECT_EQ(t.format, static_cast<uint32_t>(GL_RGB));
        EXPECT_TRUE(t.IsValid());
        // A solid picture stays solid through the rescaling.
        const size_t bytes = size_t{c.outW} * c.outH * 3;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(t.pixels), bytes), std::string(bytes, static_cast<char>(200)));
    }
}

TEST_F(TextureTest, NpotImageIsInvalidForADriverWithoutNpot) {
    Tex2D t;
    t.width = 100;
    t.height = 60;
    t.format = GL_LUMINANCE;
    t.pixels = static_cast<uint8_t*>(std::malloc(100 * 60));
    ext->gl_arb_texture_non_power_of_two = true;
    EXPECT_TRUE(t.IsValid());
    // The flag is read at each call and not remembered by the texture, so the same object turns
    // from valid to invalid.
    ext->gl_arb_texture_non_power_of_two = false;
    EXPECT_FALSE(t.IsValid());
    LogCapture cap;
    EXPECT_FALSE(t.Apply());
    EXPECT_EQ(cap.Text(), "\n[Tex2D::Apply] invalid texture");
}

TEST_F(TextureTest, NarrowImageRescalesWithinItsBlock) {
    // One-byte rows: with the default alignment of 4 the scaling would read
    // and write four bytes per row.
    ext->gl_arb_texture_non_power_of_two = false;
    // Both alignments are set to 4 so that the checks after the load can tell whether Load put
    // them back.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    TgaHeader h;
    h.type = 3;
    h.width = 1;
    h.height = 3;
    h.depth = 8;
    dir.Write("thin.tga", Tga(h, Bytes({50, 50, 50})));
    Tex2D t;
    ASSERT_TRUE(t.Load("thin.tga"));
    EXPECT_EQ(t.width, 1u);
    EXPECT_EQ(t.height, 4u);
    // Width 1 is already a power of two and only the height grows, from 3 to 4. The block is thus
    // 4 bytes, all 50 (0x32), with no row padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.pixels), 4), std::string(4, '\x32'));
    GLint pack = 0, unpack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(pack, 4);  // the caller's settings are back
    EXPECT_EQ(unpack, 4);
    // Returns to the fixture's unpack setting. Pack alignment stays at 4, so tests that read
    // texels back set it to 1 themselves.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

TEST_F(TextureTest, CreateUploadsThePicture) {
    // 2 x 2 grey picture, top-origin file: memory rows bottom-up.
    TgaHeader h;
    h.type = 3;
    h.width = 2;
    h.height = 2;
    h.depth = 8;
    h.descriptor = 0x20;
    // The file holds the top row 30, 40 first. The loader puts the bottom row first, giving 10,
    // 20, 30, 40 in memory and in the texture.
    dir.Write("g.tga", Tga(h, Bytes({30, 40, 10, 20})));
    Tex2D t;
    ASSERT_TRUE(t.Create("g.tga", GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
    ASSERT_NE(t.name, 0u);
    // Luminance is not compressed, which is what allows the exact texel comparison below.
    EXPECT_EQ(t.GetInternalFormat(), static_cast<uint32_t>(GL_LUMINANCE));
    EXPECT_NE(t.pixels, nullptr);  // kept after the upload

    // Create leaves the target unbound and disabled.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Create has unbound the texture, and the queries below act on whatever is bound to the
    // target.
    glBindTexture(GL_TEXTURE_2D, t.name);
    GLint w = 0, level1 = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(level1, 1);  // the mipmap chain is built
    EXPECT_EQ(wrap, GL_REPEAT);
    uint8_t texels[4] = {};
    // With a pack alignment of 4, the second 2-byte row would start at offset 4 and run past the
    // 4-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texels), 4), Bytes({10, 20, 30, 40}));
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, CreateWithMissingFileTouchesNoTexture) {
    Tex2D t;
    LogCapture cap;
    EXPECT_FALSE(t.Create("missing.tga", GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
    // A zero name shows that the load comes first and that its failure stops Create before a
    // texture name is made.
    EXPECT_EQ(t.name, 0u);
    EXPECT_EQ(cap.Text(),
              "\n[Targa::LoadInfo] Failed to open image file : missing.tga"
              "\n[Tex2D::Load] cannot read image file \"missing.tga\"");
}

TEST_F(TextureTest, ApplyOnEmptyLogsAndFails) {
    Tex2D t2;
    Tex1D t1;
    LogCapture cap;
    EXPECT_FALSE(t2.Apply());
    EXPECT_FALSE(t1.Apply());
    EXPECT_EQ(cap.Text(), "\n[Tex2D::Apply] invalid texture\n[Tex1D::Apply] invalid texture");
}

TEST_F(TextureTest, SecondLoadFailsAndLeavesEmpty) {
    dir.Write("a.tga", SolidTga(2, 4, 4, 32, 9));
    Tex2D t;
    t.Bind();
    // Kept apart because the failed load sets t.name to 0, and the old name is still needed to
    // check that the texture was deleted.
    const uint32_t boundName = t.name;
    ASSERT_TRUE(t.Load("a.tga"));
    EXPECT_EQ(t.name, boundName);  // a name made before the load survives it
    LogCapture cap;
    // The reader refuses because pixels still points to the first picture. The failure then clears
    // the whole object, including the first picture and the GL name, so a caller that wants to
    // reload must call Release first.
    EXPECT_FALSE(t.Load("a.tga"));
    EXPECT_EQ(cap.Text(),
              "\n[Targa::Load] (alloc flag set) pixels MUST be NULL to read \"a.tga\""
              "\n[Tex2D::Load] cannot read data from image file \"a.tga\"");
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.name, 0u);
    EXPECT_EQ(t.width, 0u);
    EXPECT_EQ(t.height, 0u);
    EXPECT_EQ(t.format, 0u);
    EXPECT_FALSE(glIsTexture(boundName));
    t.Release();  // releasing an Empty object again is harmless
    t.Unbind();
}

TEST_F(TextureTest, BindMakesOneNameAndReleaseDeletesIt) {
    Tex2D t;
    t.Bind();
    const uint32_t first = t.name;
    ASSERT_NE(first, 0u);
    t.Bind();
    EXPECT_EQ(t.name, first);
    // A name counts as a texture for glIsTexture only once it has been bound, so this shows that
    // Bind does more than generate one.
    EXPECT_TRUE(glIsTexture(first));
    t.Release();
    EXPECT_EQ(t.name, 0u);
    EXPECT_FALSE(glIsTexture(first));
    t.Bind();
    // Only checked for non-zero, since GL may hand out the number just deleted again.
    EXPECT_NE(t.name, 0u);
    EXPECT_TRUE(glIsTexture(t.name));
    t.Unbind();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTest, OwnerFilledBlockUploads) {
    // The light-map path: fields set by the owner, then Bind and Apply.
    Tex2D t;
    t.width = 2;
    t.height = 2;
    t.format = GL_RGB;
    // An explicit uncompressed format bypasses the choice by driver flags, so the 12 bytes can be
    // compared exactly after the round trip.
    t.internalFormat = GL_RGB8;
    t.pixels = static_cast<uint8_t*>(std::malloc(12));
    std::memcpy(t.pixels, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).data(), 12);
    t.Enable();
    // Has to come before Apply, which uploads into the currently bound texture.
    t.Bind();
    ASSERT_TRUE(t.Apply());
    uint8_t texels[12] = {};
    // Rows are 6 bytes; an alignment of 4 would place the second at offset 8 and write up to byte
    // 14 of a 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texels), 12), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    t.Unbind();
}

TEST_F(TextureTest, OneDimensionalLoad) {
    ext->gl_arb_texture_non_power_of_two = false;
    dir.Write("row.tga", SolidTga(3, 100, 1, 8, 77));
    // Width 4 is already a power of two, so the height of 2 is the only reason to refuse this
    // picture.
    dir.Write("tall.tga", SolidTga(3, 4, 2, 8, 77));
    Tex1D t;
    ASSERT_TRUE(t.Load("row.tga"));
    EXPECT_EQ(t.width, 128u);
    EXPECT_EQ(t.GetTarget(), static_cast<uint32_t>(GL_TEXTURE_1D));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.pixels), 128), std::string(128, '\x4D'));
    EXPECT_TRUE(t.IsValid());
    t.Enable();
    t.Bind();
    EXPECT_TRUE(t.Apply());
    t.Unbind();
    // The next Load starts from an Empty object, so the zero checks at the end show that a refused
    // picture leaves no fields behind.
    t.Release();

    LogCapture cap;
    EXPECT_FALSE(t.Load("tall.tga"));
    EXPECT_EQ(cap.Text(), "\n[Tex1D::Load] Height must be 1 pixel \"tall.tga\"");
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.width, 0u);
    EXPECT_EQ(t.format, 0u);
}

TEST_F(TextureTest, NullNameIsRefused) {
    Tex2D t2;
    Tex1D t1;
    LogCapture cap;
    EXPECT_FALSE(t2.Load(nullptr));
    EXPECT_FALSE(t1.Load(nullptr));
    EXPECT_EQ(cap.Text(), "\n[Tex2D::Load] fname is NULL\n[Tex1D::Load] fname is NULL");
}

TEST_F(TextureTest, CommonOperationsUseTheTarget) {
    Tex2D t;
    t.format = GL_RGBA;
    EXPECT_EQ(t.GetComponents(), 4u);
    EXPECT_EQ(t.GetKind(), 0u);
    t.SetUnit(0);
    t.Enable();
    t.Bind();
    // These calls act on the bound texture, hence the Bind before them. The values differ from the
    // GL defaults (mipmapped minification, linear magnification, repeat), so the queries below
    // cannot pass unless the calls reached GL_TEXTURE_2D.
    t.SetFilters(GL_NEAREST, GL_NEAREST);
    t.TexParameteri(GL_TEXTURE_WRAP_T, GL_CLAMP);
    GLint min = 0, mag = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(min, GL_NEAREST);
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP);
    t.Unbind();
    t.format = 0;  // Release with no pixels: Empty again
    t.Release();
}

}  // namespace
