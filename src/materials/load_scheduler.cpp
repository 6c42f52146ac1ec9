// The load's pool and queue of load threads, and the contexts of groups of
// their own that compress volumes beside the load: made once, at the size
// of the setting when first needed, and remade only when the setting
// changes; and the upload thread of a load.
#include "materials/load_scheduler.h"

#include <algorithm>

#include "core/job_queue.h"
#include "core/worker_pool.h"
#include "gfx/own_contexts.h"
#include "gfx/upload_thread.h"
#include "image/background_uploads.h"

namespace {
unsigned LoadThreads(unsigned setting) { return setting ? setting : WorkerPool::DefaultWorkers(); }
// The queue threads from which the volumes are compressed beside the
// upload thread (VolumeContexts): about where the large benchmark map's
// levels, prepared on the queue, take as long as its volumes do on one
// thread.
constexpr unsigned kQueueForVolumeContexts = 8;
}  // namespace

LoadScheduler::LoadScheduler() = default;

LoadScheduler::~LoadScheduler() = default;

WorkerPool& LoadScheduler::Pool() {
    const unsigned wanted = LoadThreads(workers_);
    if (!loadPool_ || loadPool_->Workers() != wanted) loadPool_ = std::make_unique<WorkerPool>(wanted);
    return *loadPool_;
}

JobQueue& LoadScheduler::Queue() {
    // The OpenGL thread takes queued jobs too while it waits for them. A
    // load's upload thread (there is one from two load threads on) wants a
    // core of its own: woken on a machine whose every core is busy, it would
    // wait for its turn, and its uploads are the longest path of the load.
    const unsigned threads = LoadThreads(workers_);
    const unsigned wanted = threads - 1 - (threads > 2 ? 1 : 0);
    if (!loadQueue_ || loadQueue_->Threads() != wanted) loadQueue_ = std::make_unique<JobQueue>(wanted);
    return *loadQueue_;
}

OwnContexts* LoadScheduler::VolumeContexts() {
    // With few threads the queue is busy preparing the textures' levels,
    // and the volumes are better left to the upload thread, which would
    // wait otherwise; with many, the volumes' compression one after the
    // other on that thread is the longest path of the load.
    const unsigned threads = Queue().Threads();
    const unsigned wanted = threads < kQueueForVolumeContexts ? 0 : std::min(threads / 2, 4u);
    if (wanted == 0) {
        ownContexts_.reset();
        return nullptr;
    }
    if (!ownContexts_ || ownContexts_->Most() != wanted) ownContexts_ = std::make_unique<OwnContexts>(wanted);
    return ownContexts_.get();
}

void LoadScheduler::DropVolumeContexts() { ownContexts_.reset(); }

void LoadScheduler::StartBackgroundUploads() {
    backgroundUploads_.reset();
    std::unique_ptr<UploadThread> thread = LoadThreads(workers_) >= 2 ? UploadThread::Start() : nullptr;
    if (thread) backgroundUploads_ = std::make_unique<BackgroundUploads>(Queue(), std::move(thread), VolumeContexts());
}

void LoadScheduler::EndBackgroundUploads() { backgroundUploads_.reset(); }
