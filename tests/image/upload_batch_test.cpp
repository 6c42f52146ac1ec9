// The uploads of a load's batch, made on the OpenGL thread at the flush or
// beside the load on an upload thread: the driver holds what Create stores
// alone under the same pixel-transfer scale, for plain textures and for the
// volumes of animated textures (their slices rescaled and brightened on the
// load queue) and for cube maps (their faces' levels prepared there),
// compressed or not; pixel blocks are kept unbrightened or let go as told;
// a texture released before its upload leaves whatever holds it; and
// levels that would fail to upload are not taken by the thread.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/job_queue.h"
#include "core/log.h"
#include "gfx/upload_thread.h"
#include "image/background_uploads.h"
#include "image/prepared_upload.h"
#include "image/rgb_scale.h"
#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "image/upload_batch.h"
#include "tex_multi_support.h"

using namespace multitex;

namespace {

constexpr int32_t kStride = 64;

// What the driver holds of the texture bound to target: its internal format,
// its wrap mode along t (r for a volume), its texels and, when compressed,
// the stored blocks.
std::string State(GLenum target, GLenum format, size_t bytes) {
    GLint internal = 0, wrap = 0, compressed = 0, size = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glGetTexParameteriv(target, target == GL_TEXTURE_3D ? GL_TEXTURE_WRAP_R : GL_TEXTURE_WRAP_T, &wrap);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED, &compressed);
    std::string state = std::to_string(internal) + " " + std::to_string(wrap) + " " + std::to_string(compressed) +
                        "\n" + ReadBack(target, format, bytes);
    if (compressed) {
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        std::string blocks(static_cast<size_t>(size), '\0');
        glGetCompressedTexImage(target, 0, blocks.data());
        state += "\n" + blocks;
    }
    return state;
}

std::string Bytes(const uint8_t* p, size_t n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : ""; }

class UploadBatchTest : public MultiTexTest {};

TEST_F(UploadBatchTest, WhatItUploadsIsWhatCreateStoresAlone) {
    SetNpot(false);
    struct Case {
        const char* label;
        int components;
        float scale;
        bool compress;
        PixelBlock block;
    } cases[] = {
        {"RGB brightened, compressed", 3, 2.0f, true, PixelBlock::kRelease},
        {"RGB brightened, uncompressed, blocks kept", 3, 2.0f, false, PixelBlock::kKeep},
        {"RGBA at scale 1, compressed, blocks kept", 4, 1.0f, true, PixelBlock::kKeep},
        {"RGBA brightened, uncompressed", 4, 1.5f, false, PixelBlock::kRelease},
    };
    for (bool background : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (background ? ", on an upload thread" : ", at the flush"));
            GlExtensions::Get().gl_arb_texture_compression = c.compress;
            const int n = c.components;
            const GLenum format = n == 4 ? GL_RGBA : GL_RGB;
            // Two frames of the volume's 16 x 16 and two rescaled into it,
            // and a plain texture.
            const std::vector<Picture> frames = {Picture::Pattern(16, 16, n, 1), Picture::Pattern(8, 8, n, 2),
                                                 Picture::Pattern(16, 8, n, 3), Picture::Pattern(16, 16, n, 4)};
            std::vector<char> names = NameSlots(PutNumbered("slice", frames), kStride);
            Put("plain.tga", Picture::Pattern(32, 16, n, 5));
            const size_t volumeBytes = size_t{16} * 16 * 4 * n, plainBytes = size_t{32} * 16 * n;

            TexAnim anim;
            Tex2D plain;
            {
                RgbScale scale(c.scale);
                ASSERT_TRUE(
                    anim.Create(names.data(), 4, kStride, GL_REPEAT, GL_REPEAT, GL_CLAMP, GL_LINEAR, GL_LINEAR));
                ASSERT_TRUE(plain.Create("plain.tga", GL_REPEAT, GL_CLAMP, GL_LINEAR, GL_LINEAR));
            }
            glBindTexture(GL_TEXTURE_3D, anim.Volume()->name);
            const std::string volume = State(GL_TEXTURE_3D, format, volumeBytes);
            glBindTexture(GL_TEXTURE_2D, plain.name);
            const std::string flat = State(GL_TEXTURE_2D, format, plainBytes);
            const std::string volumePixels = Bytes(anim.Volume()->pixels, volumeBytes);
            const std::string plainPixels = Bytes(plain.pixels, plainBytes);

            JobQueue queue(2);
            TexAnim batchedAnim, dropped;
            Tex2D batchedPlain;
            {
                std::unique_ptr<BackgroundUploads> uploads;
                if (background) {
                    std::unique_ptr<UploadThread> thread = UploadThread::Start();
                    ASSERT_NE(thread, nullptr);
                    uploads = std::make_unique<BackgroundUploads>(queue, std::move(thread));
                }
                RgbScale scale(c.scale);
                {
                    UploadBatch batch(queue, c.scale, c.block, uploads.get());
                    const LoadContext load{&batch};
                    ASSERT_TRUE(batchedAnim.Create(names.data(), 4, kStride, GL_REPEAT, GL_REPEAT, GL_CLAMP, GL_LINEAR,
                                                   GL_LINEAR, load));
                    ASSERT_TRUE(dropped.Create(names.data(), 4, kStride, GL_REPEAT, GL_REPEAT, GL_CLAMP, GL_LINEAR,
                                               GL_LINEAR, load));
                    ASSERT_TRUE(batchedPlain.Create("plain.tga", GL_REPEAT, GL_CLAMP, GL_LINEAR, GL_LINEAR, load));
                    dropped.Release();  // leaves before its upload
                }
            }
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            ASSERT_NE(batchedAnim.Volume()->name, 0u);
            glBindTexture(GL_TEXTURE_3D, batchedAnim.Volume()->name);
            EXPECT_EQ(State(GL_TEXTURE_3D, format, volumeBytes), volume);
            glBindTexture(GL_TEXTURE_3D, 0);
            glBindTexture(GL_TEXTURE_2D, batchedPlain.name);
            EXPECT_EQ(State(GL_TEXTURE_2D, format, plainBytes), flat);
            glBindTexture(GL_TEXTURE_2D, 0);
            const bool kept = c.block == PixelBlock::kKeep;
            EXPECT_EQ(Bytes(batchedAnim.Volume()->pixels, volumeBytes), kept ? volumePixels : "");
            EXPECT_EQ(Bytes(batchedPlain.pixels, plainBytes), kept ? plainPixels : "");
        }
    }
}

// A plain texture released while the batch holds its upload, or, after the
// flush, while the upload thread does, leaves the one that holds it, and
// the others go up all the same; one released after the load touches
// neither (they are gone).
TEST_F(UploadBatchTest, AReleasedTextureLeavesWhatHoldsItsUpload) {
    SetNpot(false);
    Put("plain.tga", Picture::Pattern(16, 16, 3, 7));
    const size_t bytes = size_t{16} * 16 * 3;
    Tex2D alone;
    ASSERT_TRUE(alone.Create("plain.tga", GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
    glBindTexture(GL_TEXTURE_2D, alone.name);
    const std::string want = State(GL_TEXTURE_2D, GL_RGB, bytes);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "on an upload thread" : "at the flush");
        LogCapture log;
        JobQueue queue(2);
        Tex2D kept, beforeFlush, afterFlush;
        auto afterLoad = std::make_unique<Tex2D>();
        {
            std::unique_ptr<BackgroundUploads> uploads;
            if (background) {
                std::unique_ptr<UploadThread> thread = UploadThread::Start();
                ASSERT_NE(thread, nullptr);
                uploads = std::make_unique<BackgroundUploads>(queue, std::move(thread));
            }
            {
                UploadBatch batch(queue, 1.0f, PixelBlock::kKeep, uploads.get());
                const LoadContext load{&batch};
                for (Tex2D* t : {&kept, &beforeFlush, &afterFlush, afterLoad.get()})
                    ASSERT_TRUE(t->Create("plain.tga", GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, load));
                beforeFlush.Release();
            }
            afterFlush.Release();
        }
        afterLoad.reset();
        for (const Tex2D* t : {&beforeFlush, &afterFlush}) {
            EXPECT_EQ(t->pixels, nullptr);
            EXPECT_EQ(t->name, 0u);
        }
        ASSERT_NE(kept.name, 0u);
        glBindTexture(GL_TEXTURE_2D, kept.name);
        EXPECT_EQ(State(GL_TEXTURE_2D, GL_RGB, bytes), want);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(log.Text(), "");
    }
}

// Levels that ApplyPrepared would refuse stay with the caller, so that the
// OpenGL thread makes that upload and logs its refusal in the load's order.
TEST_F(UploadBatchTest, TheThreadTakesOnlyLevelsThatWouldUpload) {
    std::unique_ptr<UploadThread> thread = UploadThread::Start();
    ASSERT_NE(thread, nullptr);
    JobQueue queue(1);
    BackgroundUploads uploads(queue, std::move(thread));
    Put("plain.tga", Picture::Pattern(8, 8, 3, 1));
    Tex2D texture;
    ASSERT_TRUE(texture.Load("plain.tga"));
    const UploadTarget target = {&texture, nullptr, GL_REPEAT, GL_REPEAT, 0, GL_LINEAR, GL_LINEAR};
    PreparedTexture none;  // nothing prepared
    EXPECT_FALSE(uploads.AddPrepared(target, none, PixelBlock::kKeep));
    PreparedTexture levels;
    JobLog log;
    ASSERT_TRUE(
        PrepareTexture(texture.pixels, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, PrepOptionsFor(texture, 1.0f), levels, log));
    levels.format = GL_RGBA;  // not the texture's
    EXPECT_FALSE(uploads.AddPrepared(target, levels, PixelBlock::kKeep));
    EXPECT_EQ(levels.levelCount, 4);  // left to the caller
    levels.format = GL_RGB;
    EXPECT_TRUE(uploads.AddPrepared(target, levels, PixelBlock::kKeep));
    EXPECT_EQ(levels.levelCount, 0);  // taken over
    LogCapture cap;
    uploads.Finish();
    EXPECT_EQ(cap.Text(), "");
    glBindTexture(GL_TEXTURE_2D, texture.name);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_RGB, 8 * 8 * 3), Bytes(texture.pixels, 8 * 8 * 3));
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A cube map in a batch: its six faces' levels prepared on the queue and
// uploaded at the flush, or by the upload thread. Under a filter that reads smaller levels, every
// level as the driver stores gluBuild2DMipmaps' levels of the same pixels
// under the same scale (uncompressed), or as Apply stores them alone
// (compressed, level 0 of a large face in bands); under one that reads
// level 0 alone (the sky box's), that level alone, uncompressed whether or
// not compression is on, texel for texel the pixels brightened. Its pixel
// block is let go either way.
TEST_F(UploadBatchTest, CubeMapFacesArePreparedOnTheQueue) {
    constexpr uint32_t kTargets[6] = {0x8515, 0x8516, 0x8517, 0x8518, 0x8519, 0x851A};
    // Every level of every face (down to the first that is not there), and
    // the stored blocks when compressed.
    auto cubeState = [](GLuint name, int levels) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        std::string state;
        for (GLenum face = 0x8515; face <= 0x851A; ++face)
            for (int level = 0; level < levels; ++level) {
                GLint w = 0, internal = 0, compressed = 0, size = 0;
                glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &w);
                glGetTexLevelParameteriv(face, level, GL_TEXTURE_INTERNAL_FORMAT, &internal);
                glGetTexLevelParameteriv(face, level, GL_TEXTURE_COMPRESSED, &compressed);
                std::string texels(size_t(w) * w * 3, '\0');
                GLint pack = 4;
                glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glGetTexImage(face, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
                glPixelStorei(GL_PACK_ALIGNMENT, pack);
                state += std::to_string(w) + " " + std::to_string(internal) + "\n" + texels;
                if (compressed) {
                    glGetTexLevelParameteriv(face, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
                    std::string blocks(static_cast<size_t>(size), '\0');
                    glGetCompressedTexImage(face, level, blocks.data());
                    state += "\n" + blocks;
                }
            }
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return state;
    };
    // Level 0's width and texels of every face.
    auto baseTexels = [](GLuint name) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        std::string state;
        PixelStoreGuard packed;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (GLenum face = 0x8515; face <= 0x851A; ++face) {
            GLint w = 0;
            glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &w);
            std::string texels(size_t(w) * w * 3, '\0');
            glGetTexImage(face, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
            state += std::to_string(w) + "\n" + texels;
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return state;
    };
    // 16 x 16 faces are prepared by one job each, as are the faces whose
    // level 0 goes alone; 300 x 300 ones (512 x 512 without NPOT) by
    // several when compressed, each a band of level 0's rows.
    struct Case {
        uint16_t side;
        bool compress;
        bool mipmapped;
    } cases[] = {{16, false, true}, {16, true, true},    {300, false, true}, {16, false, false},
                 {16, true, false}, {300, false, false}, {300, true, false}};
    for (const Case& c : cases) {
        const bool compress = c.compress;
        SCOPED_TRACE(std::to_string(c.side) + (compress ? " compressed" : " uncompressed") +
                     (c.mipmapped ? ", mipmapped" : ", level 0 alone"));
        SetNpot(c.side == 16);
        std::vector<Picture> faces;
        for (int i = 0; i < 6; ++i) faces.push_back(Picture::Pattern(c.side, c.side, 3, 20 + i));
        std::vector<char> names = NameSlots(PutNumbered("face", faces), TexCube::kNameSize);
        auto slots = reinterpret_cast<const char(*)[TexCube::kNameSize]>(names.data());
        GlExtensions::Get().gl_arb_texture_compression = compress;
        GlExtensions::Get().gl_ext_texture_compression_s3tc = compress;
        const float scale = 1.5f;
        TexCube alone;
        ASSERT_TRUE(alone.Load(slots, kTargets));
        if (c.side > 16) {
            ASSERT_GT(alone.width, UploadBatch::kCubeBandRows);
        }
        // Apply's levels when compressed and mipmapped; gluBuild2DMipmaps'
        // otherwise, whose level 0 is the pixels brightened.
        const bool applied = compress && c.mipmapped;
        GLuint reference = 0;
        {
            RgbScale brighten(scale);
            alone.Enable();
            alone.Bind();
            if (applied) {
                ASSERT_TRUE(alone.Apply());
                reference = alone.name;
            } else {
                glGenTextures(1, &reference);
                glBindTexture(GL_TEXTURE_CUBE_MAP, reference);
                PixelStoreGuard packed;
                for (int i = 0; i < 6; ++i)
                    gluBuild2DMipmaps(kTargets[i], GL_RGB, static_cast<GLint>(alone.width),
                                      static_cast<GLint>(alone.height), GL_RGB, GL_UNSIGNED_BYTE, alone.FacePixels(i));
            }
            alone.Unbind();
        }

        for (const bool background : {false, true}) {
            SCOPED_TRACE(background ? "on the upload thread" : "at the flush");
            JobQueue queue(2);
            TexCube batched;
            {
                std::unique_ptr<BackgroundUploads> uploads;
                if (background) {
                    std::unique_ptr<UploadThread> thread = UploadThread::Start();
                    ASSERT_NE(thread, nullptr);
                    uploads = std::make_unique<BackgroundUploads>(queue, std::move(thread));
                }
                RgbScale brighten(scale);
                UploadBatch batch(queue, scale, PixelBlock::kRelease, uploads.get());
                ASSERT_TRUE(batched.Load(slots, kTargets));
                batch.AddCube(batched, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                              c.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR);
                EXPECT_FALSE(batched.IsReady());  // until the flush
            }
            EXPECT_TRUE(batched.IsReady());
            EXPECT_EQ(batched.pixels, nullptr);
            ASSERT_NE(batched.name, 0u);
            if (c.mipmapped) {
                EXPECT_EQ(cubeState(batched.name, 11), cubeState(reference, 11));
            } else {
                EXPECT_EQ(baseTexels(batched.name), baseTexels(reference));
                glBindTexture(GL_TEXTURE_CUBE_MAP, batched.name);
                for (GLenum face = 0x8515; face <= 0x851A; ++face) {
                    GLint internal = 0, compressed = -1, second = -1;
                    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
                    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_COMPRESSED, &compressed);
                    glGetTexLevelParameteriv(face, 1, GL_TEXTURE_WIDTH, &second);
                    EXPECT_EQ(internal, GL_RGBA8) << face;
                    EXPECT_EQ(compressed, 0) << face;
                    EXPECT_EQ(second, 0) << face;
                }
                glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            }
        }
        if (!applied) glDeleteTextures(1, &reference);
    }
}

}  // namespace
