// A load's 2D textures, volumes and cube maps: levels prepared on the load
// queue, uploaded together at the flush.
#include "image/upload_batch.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/job_log.h"
#include "core/job_queue.h"
#include "image/background_uploads.h"
#include "image/prepared_upload.h"
#include "image/tex2d.h"
#include "image/tex3d.h"
#include "image/tex_cube.h"
#include "image/texture_prep.h"

// Unless background_ takes a volume or cube at once, each Add method records an entry in pending_,
// submits jobs that write their results into that entry's Job, and passes the pixel count to Hold,
// which flushes at the bound. Flush waits for the queue before it reads those results, then
// uploads the entries in the order they were added or hands them to background_. While an entry is
// pending, its texture's heldBy_ points to this batch; Flush and Forget set it back to null. Jobs
// read the textures' own pixel blocks, which must last until that wait.
UploadBatch::UploadBatch(JobQueue& queue, float rgbScale, PixelBlock block, BackgroundUploads* background)
    : queue_(queue), background_(background), rgbScale_(rgbScale), block_(block) {}

// Jobs hold raw pointers into the entries of pending_, so Flush has to wait for them before the
// members are destroyed.
UploadBatch::~UploadBatch() { Flush(); }

void UploadBatch::Add(Tex2D& texture, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter) {
    // What needs the driver is asked here, on the OpenGL thread; the job
    // reads only this texture's pixels and writes its own levels.
    const TexturePrepOptions options = PrepOptionsFor(texture, rgbScale_);
    pending_.push_back({{&texture, nullptr, wrapS, wrapT, 0, minFilter, magFilter}, std::make_unique<Pending::Job>()});
    texture.heldBy_ = this;
    Pending::Job* job = pending_.back().job.get();
    const uint8_t* pixels = texture.GetPixels();
    const uint32_t width = texture.width, height = texture.height, format = texture.format, type = texture.type;
    queue_.Submit([=] { PrepareTexture(pixels, width, height, format, type, options, job->levels, job->log); });
    // This comes last because Hold may flush at once, which destroys the entry that job points to.
    Hold(static_cast<size_t>(texture.GetComponents()) * texture.width * texture.height);
}

void UploadBatch::AddVolume(Tex3D& volume, int32_t wrapS, int32_t wrapT, int32_t wrapR, int32_t minFilter,
                            int32_t magFilter) {
    const UploadTarget target = {&volume, &volume, wrapS, wrapT, wrapR, minFilter, magFilter};
    if (background_) {
        // A volume handed over here never enters pending_, so this batch sets neither its heldBy_
        // nor pendingBytes_.
        background_->AddVolume(target, rgbScale_, block_);
        return;
    }
    pending_.push_back({target, std::make_unique<Pending::Job>()});
    volume.heldBy_ = this;
    Pending::Job* job = pending_.back().job.get();
    const float scale = rgbScale_;
    queue_.Submit([&volume, job, scale] { PrepareVolume(volume, scale, job->brightened); });
    Hold(size_t{volume.GetComponents()} * volume.width * volume.height * volume.depth);
}

void UploadBatch::AddCube(TexCube& cube, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter) {
    const TexturePrepOptions options = PrepOptionsFor(cube, rgbScale_);
    // A filter that reads level 0 alone (the sky box's) gets that level
    // alone, uncompressed (PrepareBaseLevel); beside an upload thread the
    // cube goes up as soon as its faces are made.
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    const UploadTarget target = {&cube, nullptr, wrapS, wrapT, 0, minFilter, magFilter};
    // When AddBaseCube returns false, the cube takes the pending route below.
    if (!mipmapped && background_ && background_->AddBaseCube(target, cube, options, block_)) return;
    pending_.push_back({{&cube, nullptr, wrapS, wrapT, 0, minFilter, magFilter}, std::make_unique<Pending::Job>()});
    cube.heldBy_ = this;
    Pending::Job* job = pending_.back().job.get();
    job->cube = &cube;
    job->faces = std::make_unique<PreparedTexture[]>(TexCube::kFaces);
    job->faceLogs = std::make_unique<JobLog[]>(TexCube::kFaces);
    const TexCube* source = &cube;
    const uint32_t side = cube.width, format = cube.format;
    for (int i = 0; i < TexCube::kFaces; ++i) {
        PreparedTexture* out = &job->faces[i];
        JobLog* log = &job->faceLogs[i];
        const uint8_t* pixels = cube.FacePixels(i);
        if (!mipmapped) {
            queue_.Submit([=] {
                if (!PrepareBaseLevel(pixels, side, side, format, source->GetType(), options, *out))
                    source->PrepareFace(i, options, *out, *log);
            });
            continue;
        }
        // PlanTexture gets *out on this thread before the band jobs share it; when it returns
        // false, one job makes the whole face.
        if (!PlanTexture(side, side, format, cube.GetType(), options, *out)) {
            queue_.Submit([=] { source->PrepareFace(i, options, *out, *log); });
            continue;
        }
        // A large face is made by several jobs: its level 0 in bands of
        // rows, the smaller levels by one more.
        for (uint32_t row = 0; row < side; row += kCubeBandRows) {
            // With side 300 the bands are rows 0 to 127, 128 to 255 and 256 to 299; the minimum
            // cuts the last one short.
            const uint32_t end = std::min(side, row + kCubeBandRows);
            queue_.Submit([=] { PrepareRows(pixels, side, row, end, format, options, *out); });
        }
        queue_.Submit([=] { PrepareSmallerLevels(pixels, side, side, format, options, *out, *log); });
    }
    Hold(size_t{cube.GetComponents()} * cube.width * cube.height * TexCube::kFaces);
}

void UploadBatch::Hold(size_t bytes) {
    pendingBytes_ += bytes;
    // Two 2048 x 2048 textures of 4 components count 16 MiB each, so the second reaches the 32 MiB
    // bound and flushes both.
    if (pendingBytes_ >= kFlushBytes) Flush();
}

void UploadBatch::Forget(Tex2D& texture) {
    texture.heldBy_ = nullptr;
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].target.texture != &texture) continue;
        // Its job reads the pixels the texture is about to free.
        queue_.Wait();
        // The product below must equal what the Add method gave to Hold, with the slices of a
        // volume or the faces of a cube; subtracting more could wrap the unsigned pendingBytes_
        // and make the next Hold flush.
        const uint32_t depth = pending_[i].target.volume ? pending_[i].target.volume->depth
                               : pending_[i].job->cube   ? TexCube::kFaces
                                                         : 1;
        pendingBytes_ -= static_cast<size_t>(texture.GetComponents()) * texture.width * texture.height * depth;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void UploadBatch::Flush() {
    if (pending_.empty()) return;
    queue_.Wait();
    for (Pending& p : pending_) {
        // Logs are written out here in the order of adding, whatever order the jobs ended in.
        p.job->log.Flush();
        for (int i = 0; p.job->faceLogs && i < TexCube::kFaces; ++i) p.job->faceLogs[i].Flush();
    }
    for (Pending& p : pending_) {
        p.target.texture->heldBy_ = nullptr;
        if (TexCube* cube = p.job->cube) {
            if (background_ && background_->AddCube(p.target, *cube, p.job->faces, block_)) continue;
            p.target.BindWithParameters();
            // The pixel block is freed only after a successful upload.
            if (cube->Upload(p.job->faces.get()) && block_ == PixelBlock::kRelease) ReleasePixels(*cube);
            cube->Unbind();
            continue;
        }
        if (!background_ || p.target.volume || !background_->AddPrepared(p.target, p.job->levels, block_))
            p.target.Upload(p.job->levels, p.job->brightened, rgbScale_, block_);
    }
    pending_.clear();
    pendingBytes_ = 0;
}
