// JobQueue: the queue, its threads and the wait for the jobs handed over.
#include "core/job_queue.h"

#include <utility>

JobQueue::JobQueue(unsigned threads, Waiting waiting) : waiting_(waiting) {
    try {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { ThreadMain(); });
    } catch (const std::exception&) {
        // No more threads to be had: the queue works with those it got.
    }
}

JobQueue::~JobQueue() {
    try {
        Wait();
    } catch (...) {}
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a thread that has just found nothing to do cannot miss the
        // wake-up before it sleeps.
        stop_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool JobQueue::RunOne(std::unique_lock<std::mutex>& lock) {
    if (jobs_.empty()) return false;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Counted before the lock is released; otherwise Wait could see an empty queue and no running
    // job while this one is starting.
    ++running_;
    lock.unlock();
    try {
        job();
    } catch (...) {
        lock.lock();
        if (!failure_) failure_ = std::current_exception();
        lock.unlock();
    }
    // Destroys the job's captures outside the lock and before the job counts as ended, so they are
    // gone when Wait returns.
    job = nullptr;
    lock.lock();
    --running_;
    done_.notify_all();
    return true;
}

void JobQueue::ThreadMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Jobs still queued when stop_ is set are run first.
        if (jobs_.empty()) return;  // stopping
        RunOne(lock);
    }
}

void JobQueue::Submit(std::function<void()> job) { Hand(std::move(job), false); }

void JobQueue::SubmitFirst(std::function<void()> job) { Hand(std::move(job), true); }

void JobQueue::Hand(std::function<void()> job, bool first) {
    // With no thread to take it, the job runs here; its exception is kept for Wait, not thrown to
    // the submitter.
    if (threads_.empty()) {
        try {
            job();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first)
            jobs_.push_front(std::move(job));
        else
            jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void JobQueue::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (waiting_ == Waiting::kTakesJobs)
        while (RunOne(lock)) {}
    // An empty queue is not enough: with 2 jobs still on threads, running_ is 2 and this sleeps
    // until both end.
    done_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
    if (failure_) {
        // Cleared as it is taken, so the next Wait reports only later failures.
        std::exception_ptr failure = std::exchange(failure_, nullptr);
        std::rethrow_exception(failure);
    }
}
