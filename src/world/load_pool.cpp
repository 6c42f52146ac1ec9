// The World's pool and queue of load threads, and the contexts of groups of
// their own that compress volumes beside the load: made once, at the size
// of the setting when first needed, and remade only when the setting
// changes; what a load starts on them before it reads the map file; and the
// upload thread of a load.
#include <algorithm>

#include "core/job_queue.h"
#include "core/worker_pool.h"
#include "gfx/own_contexts.h"
#include "gfx/upload_thread.h"
#include "image/background_uploads.h"
#include "shader/script_index.h"
#include "world/world.h"

namespace {
unsigned LoadThreads(unsigned setting) { return setting ? setting : WorkerPool::DefaultWorkers(); }
// The queue threads from which the volumes are compressed beside the
// upload thread (VolumeContexts): about where the large benchmark map's
// levels, prepared on the queue, take as long as its volumes do on one
// thread.
constexpr unsigned kQueueForVolumeContexts = 8;
}  // namespace

WorkerPool& World::LoadPool() {
    const unsigned wanted = LoadThreads(loadWorkers);
    if (!loadPool || loadPool->Workers() != wanted) loadPool = std::make_unique<WorkerPool>(wanted);
    return *loadPool;
}

JobQueue& World::LoadQueue() {
    // The OpenGL thread takes queued jobs too while it waits for them. A
    // load's upload thread (there is one from two load threads on) wants a
    // core of its own: woken on a machine whose every core is busy, it would
    // wait for its turn, and its uploads are the longest path of the load.
    const unsigned threads = LoadThreads(loadWorkers);
    const unsigned wanted = threads - 1 - (threads > 2 ? 1 : 0);
    if (!loadQueue || loadQueue->Threads() != wanted) loadQueue = std::make_unique<JobQueue>(wanted);
    return *loadQueue;
}

void World::StartLoadThreads() {
    try {
        scriptIndex = std::make_unique<ScriptIndex>();
        scriptIndex->PrepareBeside(LoadQueue());
    } catch (...) {
        // Out of memory or threads: LoadTextures reads the scripts itself.
        scriptIndex.reset();
    }
}

OwnContexts* World::VolumeContexts() {
    // With few threads the queue is busy preparing the textures' levels,
    // and the volumes are better left to the upload thread, which would
    // wait otherwise; with many, the volumes' compression one after the
    // other on that thread is the longest path of the load.
    const unsigned threads = LoadQueue().Threads();
    const unsigned wanted = threads < kQueueForVolumeContexts ? 0 : std::min(threads / 2, 4u);
    if (wanted == 0) {
        ownContexts.reset();
        return nullptr;
    }
    if (!ownContexts || ownContexts->Most() != wanted) ownContexts = std::make_unique<OwnContexts>(wanted);
    return ownContexts.get();
}

void World::StartBackgroundUploads() {
    backgroundUploads.reset();
    std::unique_ptr<UploadThread> thread = LoadThreads(loadWorkers) >= 2 ? UploadThread::Start() : nullptr;
    if (thread)
        backgroundUploads = std::make_unique<BackgroundUploads>(LoadQueue(), std::move(thread), VolumeContexts());
}
