// JobQueue: threads that run jobs in the background, one job at a time each,
// while the thread that hands them out goes on with its own work (the
// OpenGL thread of a load, say, preparing textures on the queue while it
// parses the next shader).
//
// Submit hands over a job; Wait returns once every job handed over so far
// has run, the waiting thread taking queued jobs too. A queue of 0 threads
// (or one that could start none) runs each job inside Submit. Jobs must be
// independent: each writes only its own outputs, and none calls into
// OpenGL or writes the log (job_log.h collects their entries). When jobs
// throw, the others still run and Wait rethrows the first exception. Meant
// for one submitting thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class JobQueue {
public:
    explicit JobQueue(unsigned threads);
    // Waits for the jobs handed over (an exception of theirs is dropped),
    // then stops the threads.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

    void Submit(std::function<void()> job);
    void Wait();

private:
    void ThreadMain();
    // Runs one queued job with the lock released around it; false when
    // none is queued.
    bool RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable ready_;  // a job is queued, or the queue stops
    std::condition_variable done_;   // a job has ended
    std::deque<std::function<void()>> jobs_;
    size_t running_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};
