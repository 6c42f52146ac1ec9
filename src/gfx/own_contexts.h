// OwnContexts: a few OpenGL contexts of groups of their own (plat::
// CreateOwnContext), lent to the load threads one at a time, so that uploads
// the driver does the work of (the compression of a volume) run side by side
// instead of one after the other in the main group. What a lent context
// makes reaches the main group as slice images (platform.h).
//
// The contexts are made when first asked for, on the thread that asks (the
// platform makes them on any thread), up to the number the pool was made
// for; a thread that asks while all of them are lent waits for one. Where
// the platform makes none, or making one fails, the pool lends nothing from
// then on and the callers upload as they would without it. Made and
// destroyed on the OpenGL thread while the main context lives; no lease may
// outlive it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace plat {
struct OwnContext;
}

class OwnContexts {
public:
    explicit OwnContexts(unsigned most);
    ~OwnContexts();
    OwnContexts(const OwnContexts&) = delete;
    OwnContexts& operator=(const OwnContexts&) = delete;

    unsigned Most() const { return most_; }

    // A context made current on the calling thread for the lease's life,
    // released from it when the lease ends; empty (context() null) when
    // none can be had.
    class Lease {
    public:
        Lease() = default;
        ~Lease();
        Lease(Lease&& other) noexcept : pool_(other.pool_), context_(other.context_) {
            other.pool_ = nullptr;
            other.context_ = nullptr;
        }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;

        plat::OwnContext* context() const { return context_; }

    private:
        friend class OwnContexts;
        Lease(OwnContexts* pool, plat::OwnContext* context) : pool_(pool), context_(context) {}
        OwnContexts* pool_ = nullptr;
        plat::OwnContext* context_ = nullptr;
    };
    Lease Acquire();

private:
    void Return(plat::OwnContext* context);

    const unsigned most_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<plat::OwnContext*> all_;   // every context made
    std::vector<plat::OwnContext*> free_;  // those not lent
    unsigned making_ = 0;                  // being made outside the lock
    bool failed_ = false;                  // lends nothing any more
};
