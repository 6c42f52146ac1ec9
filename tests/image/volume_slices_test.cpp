// Volumes whose slices the driver compresses in contexts of their own: the
// volume copied together from the slices' images holds what the driver makes
// of the same pixels in one glTexImage3D, what cannot go that way says so
// and leaves nothing behind, and the pool lends its contexts one thread at a
// time and nothing once the platform refuses them.
#include "image/volume_slices.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gfx/gl_extensions.h"
#include "gfx/own_contexts.h"
#include "image/tex3d.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/gl_context.h"
#include "gl_readback.h"

namespace {

class VolumeSlicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        plat::headless::Reset();
    }
    void TearDown() override { plat::headless::Reset(); }
};

// A volume of the given sizes and pixel format with its own pixel block.
void Fill(Tex3D& volume, uint32_t w, uint32_t h, uint32_t d, uint32_t format, uint32_t internalFormat, uint32_t seed) {
    const int n = format == GL_RGBA ? 4 : 3;
    volume.width = w;
    volume.height = h;
    volume.depth = d;
    volume.format = format;
    volume.type = GL_UNSIGNED_BYTE;
    volume.internalFormat = internalFormat;
    const std::vector<uint8_t> picture = readback::Picture(w, h * d, n, seed);
    volume.pixels = static_cast<uint8_t*>(std::malloc(picture.size()));
    ASSERT_NE(volume.pixels, nullptr);
    std::memcpy(volume.pixels, picture.data(), picture.size());
}

// What the driver holds for level 0 of the volume named name.
struct Held {
    GLint width = 0, height = 0, depth = 0, internalFormat = 0, compressed = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Held&) const = default;
};

Held Read(GLuint name) {
    Held h;
    glBindTexture(GL_TEXTURE_3D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &h.width);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h.height);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &h.depth);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &h.internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_COMPRESSED, &h.compressed);
    if (h.compressed) {
        GLint size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        h.bytes.resize(static_cast<size_t>(size));
        auto getCompressed =
            reinterpret_cast<PFNGLGETCOMPRESSEDTEXIMAGEPROC>(plat::GetProcAddress("glGetCompressedTexImage"));
        if (getCompressed && size > 0) getCompressed(GL_TEXTURE_3D, 0, h.bytes.data());
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    return h;
}

// The volume uploaded in one glTexImage3D, as without contexts of their own.
GLuint UploadWhole(Tex3D& volume) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_3D, name);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    EXPECT_TRUE(volume.Upload(volume.GetPixels()));
    glBindTexture(GL_TEXTURE_3D, 0);
    return name;
}

// The slices compressed on a thread of their own, as a load thread does.
bool CompressElsewhere(OwnContexts& pool, const Tex3D& volume, const std::vector<uint8_t>& brightened, float rgbScale,
                       SliceImages& out) {
    bool ok = false;
    std::thread worker([&] {
        const OwnContexts::Lease lease = pool.Acquire();
        if (lease.context()) ok = CompressSlices(lease.context(), volume, brightened, rgbScale, out);
    });
    worker.join();
    return ok;
}

TEST_F(VolumeSlicesTest, TheVolumeCopiedFromItsSlicesIsWhatTheDriverMakesOfTheWhole) {
    struct Case {
        uint32_t w, h, d, format, internalFormat;
    };
    const Case cases[] = {
        {256, 256, 2, GL_RGB, GL_COMPRESSED_RGB_ARB},  // an animation's two frames
        {16, 8, 4, GL_RGBA, GL_COMPRESSED_RGBA_ARB},   // with alpha
        {8, 8, 16, GL_RGB, GL_COMPRESSED_RGB_ARB},     // the most frames a stage has
        {4, 2, 2, GL_RGB, GL_COMPRESSED_RGB_ARB},      // slices smaller than a block
    };
    OwnContexts pool(2);
    uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d));
        Tex3D volume;
        Fill(volume, c.w, c.h, c.d, c.format, c.internalFormat, seed++);
        const GLuint whole = UploadWhole(volume);

        SliceImages images;
        ASSERT_TRUE(CompressElsewhere(pool, volume, {}, 1.0f, images));
        EXPECT_EQ(images.Count(), c.d);
        glGenTextures(1, &volume.name);
        glBindTexture(GL_TEXTURE_3D, volume.name);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        EXPECT_TRUE(ApplyVolumeSlices(volume, images, PixelBlock::kKeep));
        glBindTexture(GL_TEXTURE_3D, 0);

        const Held expected = Read(whole), got = Read(volume.name);
        EXPECT_EQ(expected.compressed, 1);
        EXPECT_FALSE(expected.bytes.empty());
        EXPECT_TRUE(got == expected);
        EXPECT_NE(volume.pixels, nullptr);  // kept as asked
        glDeleteTextures(1, &whole);
    }
}

TEST_F(VolumeSlicesTest, WhatCannotGoThroughSlicesSaysSoAndKeepsNothing) {
    using plat::headless::Step;
    struct Case {
        const char* what;
        uint32_t internalFormat;
        float rgbScale;
        bool brightened;
        int failedImages;
    };
    const Case cases[] = {
        {"a format the driver does not compress", GL_RGB8, 1.0f, false, 0},
        {"brightening left to the driver", GL_COMPRESSED_RGB_ARB, 2.0f, false, 0},
        {"an image that cannot be had", GL_COMPRESSED_RGB_ARB, 2.0f, true, 1},
    };
    OwnContexts pool(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tex3D volume;
        Fill(volume, 8, 8, 2, GL_RGB, c.internalFormat, 3);
        std::vector<uint8_t> brightened;
        if (c.brightened) brightened.assign(volume.pixels, volume.pixels + 8 * 8 * 2 * 3);
        if (c.failedImages) plat::headless::FailNext(Step::SliceImage, c.failedImages);
        SliceImages images;
        EXPECT_FALSE(CompressElsewhere(pool, volume, brightened, c.rgbScale, images));
        EXPECT_TRUE(images.Empty());
        // The same volume goes through once nothing stands in the way.
        if (c.failedImages) {
            EXPECT_TRUE(CompressElsewhere(pool, volume, brightened, c.rgbScale, images));
            EXPECT_EQ(images.Count(), 2u);
        }
    }
    // Without an image for every slice, nothing is copied and the pixels stay.
    Tex3D volume;
    Fill(volume, 8, 8, 2, GL_RGB, GL_COMPRESSED_RGB_ARB, 4);
    SliceImages none;
    EXPECT_FALSE(ApplyVolumeSlices(volume, none, PixelBlock::kRelease));
    EXPECT_NE(volume.pixels, nullptr);
}

TEST_F(VolumeSlicesTest, ThePoolLendsEachContextToOneThreadAtATime) {
    OwnContexts pool(1);
    std::atomic<bool> held{false};
    std::atomic<plat::OwnContext*> second{nullptr};
    plat::OwnContext* first = nullptr;
    plat::OwnContext* secondWhileHeld = nullptr;
    bool current = false;
    std::thread a([&] {
        const OwnContexts::Lease lease = pool.Acquire();
        first = lease.context();
        current = plat::AnyContextCurrent();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        secondWhileHeld = second.load();
    });
    std::thread b([&] {
        while (!held) std::this_thread::yield();
        const OwnContexts::Lease lease = pool.Acquire();  // waits for a's lease to end
        second = lease.context();
    });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(current);
    EXPECT_EQ(secondWhileHeld, nullptr);
    EXPECT_EQ(second.load(), first);
}

TEST_F(VolumeSlicesTest, APoolThePlatformRefusesLendsNothingFromThenOn) {
    OwnContexts pool(2);
    plat::headless::FailNext(plat::headless::Step::OwnContext, 1);
    for (int i = 0; i < 2; ++i) {
        std::thread worker([&] {
            const OwnContexts::Lease lease = pool.Acquire();
            EXPECT_EQ(lease.context(), nullptr);
            EXPECT_FALSE(plat::AnyContextCurrent());
        });
        worker.join();
    }
}

}  // namespace
