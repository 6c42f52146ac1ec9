// UploadThread: the shared context, current on the queue's one thread from
// Start to the destructor.
#include "gfx/upload_thread.h"

#include <GL/gl.h>

#include "platform/platform.h"

UploadThread::UploadThread(plat::SharedContext* context)
    : context_(context), queue_(1, JobQueue::Waiting::kOnly) {}

std::unique_ptr<UploadThread> UploadThread::Start() {
    plat::SharedContext* context = plat::CreateSharedContext();
    if (!context) return nullptr;
    std::unique_ptr<UploadThread> thread(new UploadThread(context));
    // Without its thread, or with the context refused there, jobs would
    // run without a context.
    bool current = false;
    if (thread->queue_.Threads() == 1) {
        thread->queue_.Submit([&current, context] { current = plat::MakeSharedCurrent(context); });
        thread->queue_.Wait();
    }
    if (!current) return nullptr;  // the destructor deletes the context
    return thread;
}

UploadThread::~UploadThread() {
    try {
        queue_.Wait();
    } catch (...) {}
    if (queue_.Threads() == 1) {
        queue_.Submit([] { plat::MakeSharedCurrent(nullptr); });
        queue_.Wait();
    }
    plat::DeleteSharedContext(context_);
}

void UploadThread::Submit(std::function<void()> job) {
    queue_.Submit([job = std::move(job)] {
        struct Finish {
            ~Finish() { glFinish(); }
        } finish;
        job();
    });
}

void UploadThread::Wait() { queue_.Wait(); }
