// JobQueue: threads that run jobs in the background, one job at a time each,
// while the thread that hands them out goes on with its own work (the
// OpenGL thread of a load, say, preparing textures on the queue while it
// parses the next shader).
//
// Submit hands over a job; Wait returns once every job handed over so far
// has run, the waiting thread taking queued jobs too unless told not to. A
// queue of 0 threads (or one that could start none) runs each job inside
// Submit. Jobs must be independent: each writes only its own outputs, and
// none calls into OpenGL or writes the log (job_log.h collects their
// entries), unless the queue's own threads are made for it. When jobs throw,
// the others still run and Wait rethrows the first exception. One thread
// waits; jobs may be handed over from any thread (a job of another queue,
// say), and Wait covers those handed over before it returns.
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
    // Whether Wait takes queued jobs itself (the usual way) or only waits:
    // jobs that must run on the queue's own threads (a thread that holds an
    // OpenGL context of its own, say) need the latter.
    enum class Waiting { kTakesJobs, kOnly };

    explicit JobQueue(unsigned threads, Waiting waiting = Waiting::kTakesJobs);
    // Waits for the jobs handed over (an exception of theirs is dropped),
    // then stops the threads.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

    void Submit(std::function<void()> job);
    // Submit, ahead of the jobs queued so far: for a job whose result a
    // thread of its own is waiting for.
    void SubmitFirst(std::function<void()> job);
    void Wait();

private:
    void Hand(std::function<void()> job, bool first);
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
    Waiting waiting_;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};
