// UploadBatch: the 2D textures of a load, uploaded together. Given a batch
// (load_context.h; one at a time, on the OpenGL thread), Texture::Create
// reads a Tex2D's image at once but leaves its upload to the batch: the levels of
// the texture (brightened, halved, compressed as the driver would do it:
// texture_prep.h) are prepared in the background on a job queue from the
// moment it is added, while the OpenGL thread goes on with the load. When
// the batch closes, or earlier once the pixels it holds pass a bound, the
// OpenGL thread waits for the preparations and uploads the levels in the
// order the textures were made, with the wrap modes and filters Create was
// given. A texture's pixel block is released once its levels are uploaded,
// unless the batch is told to keep it.
//
// The volumes of animated textures go the same way (AddVolume): their job
// rescales the slices that need it and brightens a copy of the slices, and
// the flush hands the driver that copy (the driver still compresses a
// volume itself: it takes no compressed volume data). Where the load has
// an upload thread (background_uploads.h), the volumes go to it at once,
// and so do the prepared levels at the flush.
//
// Cube maps (AddCube) go the same way too: jobs prepare the levels of the
// six faces (a large face's level 0 in bands of rows, side by side; under a
// filter that reads level 0 alone, as a sky box's does, that level alone,
// uncompressed, by a job per face), and the flush uploads them, or hands
// them to the upload thread.
//
// The result is what Create uploads itself, under the pixel-transfer scale
// the batch was opened with. A texture released before the batch uploads it
// leaves the batch (after its preparation has ended); the batch must close
// before the textures it holds are drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/job_log.h"
#include "image/prepared_upload.h"
#include "image/texture_prep.h"

class JobQueue;
class Tex2D;
class Tex3D;
class TexCube;
class BackgroundUploads;

class UploadBatch {
public:
    // Opens the batch: textures created with it are uploaded by it, their
    // levels brightened by rgbScale.
    // block: whether each texture keeps its pixel copy once uploaded.
    // background: where the uploads go, or null.
    UploadBatch(JobQueue& queue, float rgbScale, PixelBlock block = PixelBlock::kRelease,
                BackgroundUploads* background = nullptr);
    // Uploads what is left and closes the batch.
    ~UploadBatch();
    UploadBatch(const UploadBatch&) = delete;
    UploadBatch& operator=(const UploadBatch&) = delete;

    // Takes the upload of a loaded texture (Texture::Create's part after the
    // load).
    void Add(Tex2D& texture, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter);
    // The same for a loaded volume (TexAnim::Create's part after the load),
    // with its third wrap mode.
    void AddVolume(Tex3D& volume, int32_t wrapS, int32_t wrapT, int32_t wrapR, int32_t minFilter, int32_t magFilter);
    // The same for a loaded cube map (a sky box).
    void AddCube(TexCube& cube, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter);
    // Drops a texture that goes before its upload (Tex2D::Release).
    void Forget(Tex2D& texture);
    // Prepares and uploads every texture held so far.
    void Flush();

    // Pixels held before the batch flushes on its own: the prepared levels
    // of that much live beside the pixels until they are uploaded.
    static constexpr size_t kFlushBytes = size_t{32} << 20;
    // Rows of a cube map face's level 0 that one job compresses.
    static constexpr uint32_t kCubeBandRows = 128;

private:
    struct Pending {
        UploadTarget target;
        // What the texture's job writes, until the queue has been waited
        // for; on the heap, so that it stays put while pending_ grows.
        struct Job {
            PreparedTexture levels;
            JobLog log;
            std::vector<uint8_t> brightened;           // of a volume (PrepareVolume)
            TexCube* cube = nullptr;                   // the texture when it is a cube map
            std::unique_ptr<PreparedTexture[]> faces;  // of a cube map, each by a job of its own
            std::unique_ptr<JobLog[]> faceLogs;
        };
        std::unique_ptr<Job> job;
    };
    void Hold(size_t bytes);
    JobQueue& queue_;
    BackgroundUploads* background_;
    float rgbScale_;
    PixelBlock block_;
    std::vector<Pending> pending_;
    size_t pendingBytes_ = 0;
};
