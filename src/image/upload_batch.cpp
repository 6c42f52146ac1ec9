#include "image/upload_batch.h"

#include <GL/gl.h>

#include "core/job_log.h"
#include "core/worker_pool.h"
#include "image/prepared_upload.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"

namespace {
UploadBatch* g_current = nullptr;
}  // namespace

UploadBatch::UploadBatch(WorkerPool& pool, float rgbScale, PixelBlock block)
    : pool_(pool), rgbScale_(rgbScale), block_(block), outer_(g_current) {
    g_current = this;
}

UploadBatch::~UploadBatch() {
    Flush();
    g_current = outer_;
}

UploadBatch* UploadBatch::Current() { return g_current; }

void UploadBatch::Add(Tex2D& texture, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter) {
    pending_.push_back({&texture, wrapS, wrapT, minFilter, magFilter});
    pendingBytes_ += static_cast<size_t>(texture.GetComponents()) * texture.width * texture.height;
    if (pendingBytes_ >= kFlushBytes) Flush();
}

void UploadBatch::Forget(const Tex2D& texture) {
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].texture != &texture) continue;
        pendingBytes_ -= static_cast<size_t>(texture.GetComponents()) * texture.width * texture.height;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void UploadBatch::Flush() {
    const size_t count = pending_.size();
    if (count == 0) return;
    // What needs the driver is asked here, on the OpenGL thread; the jobs
    // read only their own texture's pixels and write their own levels.
    std::vector<TexturePrepOptions> options(count);
    for (size_t i = 0; i < count; ++i) options[i] = PrepOptionsFor(*pending_[i].texture, rgbScale_);
    std::vector<PreparedTexture> prepared(count);
    JobLogs logs(count);
    pool_.Run(count, [&](size_t i) {
        const Tex2D& t = *pending_[i].texture;
        PrepareTexture(t.GetPixels(), t.width, t.height, t.format, t.type, options[i], prepared[i], logs[i]);
    });
    logs.Flush();
    for (size_t i = 0; i < count; ++i) {
        const Pending& p = pending_[i];
        Tex2D& t = *p.texture;
        t.Enable();
        t.Bind();
        t.SetFilters(p.minFilter, p.magFilter);
        t.TexParameteri(GL_TEXTURE_WRAP_S, p.wrapS);
        t.TexParameteri(GL_TEXTURE_WRAP_T, p.wrapT);
        ApplyPrepared(t, prepared[i], block_);
        t.Unbind();
        t.Disable();
        prepared[i].Clear();
    }
    pending_.clear();
    pendingBytes_ = 0;
}
