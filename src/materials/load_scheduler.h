// LoadScheduler: the threads that work for a load, in one place. The pool
// of load threads and the queue of the same number less the OpenGL thread
// are made at the first load that needs them and then kept, at the size of
// the setting (0: one per core), remade only when it changes. With two load
// threads or more, a load's texture uploads also go to an upload thread of
// its own, from the texture lump to its end (StartBackgroundUploads; none
// with one load thread, or where the platform cannot share a context); the
// queue then leaves it a core, from three load threads on.
#pragma once

#include <memory>

class WorkerPool;         // core/worker_pool.h
class JobQueue;           // core/job_queue.h
class OwnContexts;        // gfx/own_contexts.h
class BackgroundUploads;  // image/background_uploads.h

class LoadScheduler {
public:
    LoadScheduler();
    ~LoadScheduler();
    LoadScheduler(const LoadScheduler&) = delete;
    LoadScheduler& operator=(const LoadScheduler&) = delete;

    // Threads that work for a load (0: one per core).
    void SetWorkers(unsigned workers) { workers_ = workers; }
    unsigned Workers() const { return workers_; }

    WorkerPool& Pool();
    JobQueue& Queue();
    // The queue as it is, without making or resizing it; null before the
    // first Queue().
    JobQueue* MadeQueue() const { return loadQueue_.get(); }
    // Contexts of groups of their own in which the queue's threads have the
    // driver compress the slices of a load's volumes side by side (one for
    // two queue threads, up to four; none with fewer than eight queue
    // threads, where the upload thread compresses them), made when first
    // needed and then kept, like the threads.
    OwnContexts* VolumeContexts();
    // Drops the contexts, to be made anew when next needed.
    void DropVolumeContexts();

    // The upload thread of a load, from the texture lump on; null when the
    // load has none.
    void StartBackgroundUploads();
    BackgroundUploads* Uploads() const { return backgroundUploads_.get(); }
    // Waits for what was handed to the upload thread, and ends it.
    void EndBackgroundUploads();

private:
    unsigned workers_ = 0;
    std::unique_ptr<WorkerPool> loadPool_;
    std::unique_ptr<JobQueue> loadQueue_;
    std::unique_ptr<OwnContexts> ownContexts_;
    std::unique_ptr<BackgroundUploads> backgroundUploads_;
};
