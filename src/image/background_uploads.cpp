// A load's uploads on the upload thread, in the load's order, and their
// jobs' log entries written back in that order at Finish.
#include "image/background_uploads.h"

#include <GL/gl.h>

#include <utility>

#include "core/job_log.h"
#include "core/job_queue.h"
#include "gfx/own_contexts.h"
#include "gfx/upload_thread.h"
#include "image/tex2d.h"
#include "image/tex3d.h"
#include "image/tex_cube.h"
#include "platform/platform.h"

BackgroundUploads::BackgroundUploads(JobQueue& queue, std::unique_ptr<UploadThread> thread, OwnContexts* own)
    : queue_(queue), thread_(std::move(thread)), own_(own) {}

BackgroundUploads::~BackgroundUploads() { Finish(); }

void BackgroundUploads::AddVolume(const UploadTarget& target, float rgbScale, PixelBlock block) {
    // The name is had here, so that names follow the order of the load.
    if (target.texture->name == 0) glGenTextures(1, &target.texture->name);
    pending_.push_back(std::make_unique<Pending>(target, block, rgbScale));
    target.texture->sentTo_ = this;
    Pending& p = *pending_.back();
    // The volumes' uploads are the longest part of the thread's work: it
    // begins the first at once, while the queue prepares the next ones.
    queue_.SubmitFirst([&p, own = own_] { Prepare(p, own); });
    Submit(p);
}

bool BackgroundUploads::AddPrepared(const UploadTarget& target, PreparedTexture& levels, PixelBlock block) {
    if (!CanApplyPrepared(*target.texture, levels)) return false;
    if (target.texture->name == 0) glGenTextures(1, &target.texture->name);
    pending_.push_back(std::make_unique<Pending>(target, block, 1.0f));
    target.texture->sentTo_ = this;
    std::swap(pending_.back()->levels, levels);
    Submit(*pending_.back());
    return true;
}

void BackgroundUploads::Prepare(Pending& p, OwnContexts* own) {
    std::call_once(p.prepared, [&p, own] {
        PrepareVolume(*p.target.volume, p.rgbScale, p.brightened);
        // Not where a context is current already (the OpenGL thread
        // taking queued jobs while it waits): that one must stay.
        if (!own || plat::AnyContextCurrent()) return;
        const OwnContexts::Lease lease = own->Acquire();
        if (lease.context()) CompressSlices(lease.context(), *p.target.volume, p.brightened, p.rgbScale, p.slices);
    });
}

bool BackgroundUploads::AddCube(const UploadTarget& target, TexCube& cube, std::unique_ptr<PreparedTexture[]>& faces,
                                PixelBlock block) {
    if (!faces || !cube.CanUpload(faces.get())) return false;
    if (cube.name == 0) glGenTextures(1, &cube.name);
    pending_.push_back(std::make_unique<Pending>(target, block, 1.0f));
    Pending& p = *pending_.back();
    p.cube = &cube;
    p.faces = std::move(faces);
    Submit(p);
    return true;
}

bool BackgroundUploads::AddBaseCube(const UploadTarget& target, TexCube& cube, const TexturePrepOptions& options,
                                    PixelBlock block) {
    if (!cube.IsValid()) return false;
    if (cube.name == 0) glGenTextures(1, &cube.name);
    pending_.push_back(std::make_unique<Pending>(target, block, 1.0f));
    Pending& p = *pending_.back();
    p.cube = &cube;
    p.faces = std::make_unique<PreparedTexture[]>(TexCube::kFaces);
    p.faceLogs = std::make_unique<JobLog[]>(TexCube::kFaces);
    p.facesLeft = std::make_unique<std::latch>(TexCube::kFaces);
    for (int i = 0; i < TexCube::kFaces; ++i)
        queue_.SubmitFirst([&p, i, options] {
            // Counted whatever happens: the thread waits for the six.
            try {
                const TexCube& c = *p.cube;
                if (!PrepareBaseLevel(c.FacePixels(i), c.width, c.height, c.format, c.GetType(), options, p.faces[i]))
                    c.PrepareFace(i, options, p.faces[i], p.faceLogs[i]);
            } catch (...) {
                p.faces[i].Clear();
            }
            p.facesLeft->count_down();
        });
    Submit(p);
    return true;
}

void BackgroundUploads::Upload(Pending& p) {
    if (p.cube) {
        if (p.facesLeft) p.facesLeft->wait();
        p.target.BindWithParameters();
        if (p.cube->Upload(p.faces.get()) && p.block == PixelBlock::kRelease) ReleasePixels(*p.cube);
        p.cube->Unbind();
        p.faces.reset();
        p.uploaded = true;
        return;
    }
    if (p.target.volume) Prepare(p, nullptr);
    p.target.Upload(p.levels, p.brightened, p.rgbScale, p.block, &p.slices);
    // What was made for the upload goes with it.
    p.slices.Clear();
    std::vector<uint8_t>().swap(p.brightened);
    p.levels = PreparedTexture{};
    p.uploaded = true;
}

void BackgroundUploads::Submit(Pending& p) {
    thread_->Submit([&p] {
        JobLogRedirect redirect(p.log);
        Upload(p);
    });
}

bool BackgroundUploads::Forget(Tex2D& texture) {
    texture.sentTo_ = nullptr;
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i]->target.texture != &texture) continue;
        // Its job reads the pixels the texture is about to free.
        Wait();
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void BackgroundUploads::Wait() {
    try {
        // The volumes' preparations hand their uploads over first.
        queue_.Wait();
    } catch (...) {
        // A preparation that failed has handed nothing over: Finish uploads.
    }
    try {
        thread_->Wait();
    } catch (...) {
        // A job that failed has not uploaded its texture: Finish does.
    }
}

void BackgroundUploads::Finish() {
    if (pending_.empty()) return;
    Wait();
    for (const std::unique_ptr<Pending>& p : pending_) {
        for (int i = 0; p->faceLogs && i < TexCube::kFaces; ++i) p->faceLogs[i].Flush();
        p->log.Flush();
        if (!p->uploaded) Upload(*p);
        p->target.texture->sentTo_ = nullptr;
    }
    pending_.clear();
}
