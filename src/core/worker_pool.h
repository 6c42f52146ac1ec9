// WorkerPool: a fixed set of threads that runs batches of independent jobs,
// so that the CPU work of a load (preparing texture levels, say) is spread
// over the cores while the OpenGL thread waits for the whole batch.
//
// Run(count, job) calls job(i) once for every i in [0, count) and returns
// when all calls have finished. The calling thread takes jobs too, so a pool
// of n workers starts n - 1 threads, and a pool of 1 runs every job inline,
// in index order, on the caller. Jobs must be independent: each writes only
// its own outputs (indexed by i) and none calls into OpenGL or writes the
// log (job_log.h collects their entries for the caller to write in order).
//
// A batch allocates nothing: the job is passed by reference, and the indices
// are handed out through one atomic counter. Run is meant for one thread at a
// time (the thread that owns the pool); a job that calls Run on the pool it
// runs in gets its inner batch run inline. When jobs throw, the other jobs
// still run and Run rethrows the first exception recorded after the batch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // workers: the size setting; 0 takes DefaultWorkers(). When the system
    // refuses threads, the pool keeps those it could start (Workers() tells).
    explicit WorkerPool(unsigned workers = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads that take jobs, the caller included.
    unsigned Workers() const { return workers_; }

    void Run(size_t count, const std::function<void(size_t)>& job);

    // The processors the calling thread may run on (its affinity: taskset,
    // a cpuset); else hardware_concurrency(), or 1 when that is unknown.
    static unsigned DefaultWorkers();

private:
    void ThreadMain();
    // Takes indices until none is left; records the first exception.
    void Drain();

    unsigned workers_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable start_;  // a batch is ready, or the pool stops
    std::condition_variable done_;   // the last thread left the batch
    unsigned long long batch_ = 0;   // number of the current batch (guarded by mutex_)
    unsigned busy_ = 0;              // threads still inside the batch (guarded by mutex_)
    bool stop_ = false;              // guarded by mutex_

    const std::function<void(size_t)>* job_ = nullptr;  // set before a batch starts
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    std::exception_ptr failure_;  // guarded by mutex_
};
