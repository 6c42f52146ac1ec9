// UploadThread: the shared context, current on the queue's one thread from
// Start to the destructor.
#include "gfx/upload_thread.h"

#include <GL/gl.h>

#include <stdexcept>

#include "platform/platform.h"

UploadThread::UploadThread(plat::SharedContext* context)
    : context_(context), current_(false), queue_(1, JobQueue::Waiting::kOnly) {}

std::unique_ptr<UploadThread> UploadThread::Start() {
    const bool onThread = plat::SharedContextOnAnyThread();
    plat::SharedContext* context = onThread ? nullptr : plat::CreateSharedContext();
    if (!onThread && !context) return nullptr;
    std::unique_ptr<UploadThread> thread(new UploadThread(context));
    // Without its thread, jobs would run without a context.
    if (thread->queue_.Threads() != 1) return nullptr;  // the destructor deletes the context
    UploadThread* t = thread.get();
    thread->queue_.Submit([t] {
        // Made where it will be current, while the OpenGL thread goes on.
        if (!t->context_) t->context_ = plat::CreateSharedContext();
        t->current_ = t->context_ && plat::MakeSharedCurrent(t->context_);
    });
    if (onThread) return thread;
    thread->queue_.Wait();
    if (!thread->current_) return nullptr;
    return thread;
}

UploadThread::~UploadThread() {
    try {
        queue_.Wait();
    } catch (...) {}
    if (current_) {
        queue_.Submit([] { plat::MakeSharedCurrent(nullptr); });
        queue_.Wait();
    }
    plat::DeleteSharedContext(context_);
}

void UploadThread::Submit(std::function<void()> job) {
    queue_.Submit([this, job = std::move(job)] {
        // A context the thread could not make or have runs no job.
        if (!current_) throw std::runtime_error("the upload thread has no OpenGL context");
        struct Finish {
            ~Finish() { glFinish(); }
        } finish;
        job();
    });
}

void UploadThread::Wait() { queue_.Wait(); }
