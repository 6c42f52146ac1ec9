// OwnContexts: making, lending and taking back the contexts.
#include "gfx/own_contexts.h"

#include "platform/platform.h"

OwnContexts::OwnContexts(unsigned most) : most_(most) {
    // Room for all of them, so that lending and taking back never allocate.
    all_.reserve(most);
    free_.reserve(most);
}

OwnContexts::~OwnContexts() {
    for (plat::OwnContext* c : all_) plat::DeleteOwnContext(c);
}

OwnContexts::Lease OwnContexts::Acquire() {
    plat::OwnContext* context = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (failed_) return Lease();
            if (!free_.empty()) {
                context = free_.back();
                free_.pop_back();
                break;
            }
            // Contexts still being made count too: with most_ 2, one in all_ and one in making_, 1
            // + 1 < 2 is false, so a third thread waits.
            if (all_.size() + making_ < most_) {
                // Made outside the lock: the driver takes its time.
                ++making_;
                lock.unlock();
                context = plat::CreateOwnContext();
                lock.lock();
                --making_;
                if (!context) {
                    failed_ = true;
                    // Every waiter has to wake, as there may be no lent context whose return would
                    // wake it; each then sees failed_ and leaves with an empty lease.
                    returned_.notify_all();
                    return Lease();
                }
                all_.push_back(context);
                break;
            }
            returned_.wait(lock);
        }
    }
    if (!plat::MakeOwnCurrent(context)) {
        plat::MakeOwnCurrent(nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        // It stays in all_, so the destructor still deletes it, while failed_ keeps it from being
        // lent again.
        free_.push_back(context);
        returned_.notify_all();
        return Lease();
    }
    return Lease(this, context);
}

void OwnContexts::Return(plat::OwnContext* context) {
    // Let go before it enters free_: another thread may take it at once, and a context can be
    // current on only one thread.
    plat::MakeOwnCurrent(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(context);
    returned_.notify_one();
}

OwnContexts::Lease::~Lease() {
    // A moved-from or empty lease holds null pointers and gives nothing back.
    if (pool_ && context_) pool_->Return(context_);
}
