// UploadThread: a thread of its own that holds a second OpenGL context
// sharing the main one's objects (plat::CreateSharedContext), so that a
// load can hand the driver its uploads, with the work the driver does on
// the CPU inside them (the compression of a volume, for which it takes no
// compressed data), while the OpenGL thread goes on with the load.
//
// Jobs run one after the other on that thread, in the order handed over,
// with the shared context current; its own state (enables, pixel store,
// pixel transfer) starts at OpenGL's defaults. Wait returns once every job
// has run and the driver has finished it (glFinish), so the main context
// sees the textures they made from then on. One thread is enough: the
// driver lets one upload of a context group run at a time. As with
// JobQueue, jobs write the log only through a JobLog, and an exception of
// theirs is rethrown by Wait.
#pragma once

#include <functional>
#include <memory>

#include "core/job_queue.h"

namespace plat {
struct SharedContext;
}

class UploadThread {
public:
    // On the OpenGL thread, with the main context current. Null when the
    // platform cannot share a context, or the thread cannot have it. Where
    // the platform makes shared contexts on any thread, the thread makes
    // its own and Start does not wait for it: if it fails there, every job
    // fails (Wait rethrows) without running, and the caller does the work.
    static std::unique_ptr<UploadThread> Start();
    // Waits for the jobs (an exception of theirs is dropped), lets the
    // context go and deletes it.
    ~UploadThread();
    UploadThread(const UploadThread&) = delete;
    UploadThread& operator=(const UploadThread&) = delete;

    void Submit(std::function<void()> job);
    void Wait();

private:
    explicit UploadThread(plat::SharedContext* context);

    // Made by the constructor or by the thread's first job; after that job
    // read and written only on the thread, and by the destructor once the
    // queue has waited.
    plat::SharedContext* context_;
    bool current_;
    JobQueue queue_;
};
