// WorkerPool: the threads, the hand-out of job indices and the wait for the
// end of a batch.
#include "core/worker_pool.h"

#include <sched.h>

namespace {

// The pool whose job the current thread is running, so that a nested Run
// runs inline instead of waiting for threads that are busy with its caller.
thread_local const WorkerPool* t_serving = nullptr;

class Serving {
public:
    explicit Serving(const WorkerPool* pool) : previous_(t_serving) { t_serving = pool; }
    ~Serving() { t_serving = previous_; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

private:
    const WorkerPool* previous_;
};

}  // namespace

unsigned WorkerPool::DefaultWorkers() {
    // The processors this thread may run on: fewer than the machine has
    // under taskset or a container's cpuset, where more threads than those
    // would only take turns.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int n = CPU_COUNT(&allowed);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

WorkerPool::WorkerPool(unsigned workers) : workers_(workers ? workers : DefaultWorkers()) {
    try {
        threads_.reserve(workers_ - 1);
        for (unsigned i = 1; i < workers_; ++i) threads_.emplace_back([this] { ThreadMain(); });
    } catch (const std::exception&) {
        // No more threads to be had (a process limit): the pool works with
        // those it got, down to the caller alone.
    }
    workers_ = static_cast<unsigned>(threads_.size()) + 1;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::Drain() {
    Serving serving(this);
    for (;;) {
        const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_) return;
        try {
            (*job_)(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

void WorkerPool::ThreadMain() {
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stop_ || batch_ != seen; });
            if (stop_) return;
            seen = batch_;
        }
        Drain();
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) done_.notify_one();
    }
}

void WorkerPool::Run(size_t count, const std::function<void(size_t)>& job) {
    if (count == 0) return;
    if (threads_.empty() || count == 1 || t_serving == this) {
        // Inline, in index order, with the same outcome as a spread batch:
        // every job runs, and the first exception comes out at the end.
        Serving serving(this);
        std::exception_ptr failure;
        for (size_t i = 0; i < count; ++i) {
            try {
                job(i);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
    // The threads read job_, count_ and next_ only after they have seen the
    // new batch number under the mutex, which orders these writes before.
    job_ = &job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = nullptr;
        busy_ = static_cast<unsigned>(threads_.size());
        ++batch_;
    }
    start_.notify_all();
    Drain();
    std::exception_ptr failure;
    {
        // Every thread leaves the batch (busy_ reaches 0) before the next
        // one can start, so none still holds the job when Run returns.
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        failure = failure_;
        failure_ = nullptr;
    }
    job_ = nullptr;
    if (failure) std::rethrow_exception(failure);
}
