// UploadBatch: the 2D textures, volumes and cube maps of a load, their
// levels prepared on the load queue from the moment each is added and
// uploaded together when the batch closes (or once the pixels it holds pass
// a bound), in the order they were made, or handed to the load's upload
// thread. docs/architecture.md ("A load") describes the path.
//
// Rules: one batch at a time, made and closed on the OpenGL thread and
// handed down in the load's LoadContext; what it uploads is what
// Texture::Create uploads itself under the batch's pixel-transfer scale; a
// texture released before its upload leaves the batch; the batch must
// close before the textures it holds are drawn.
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
