// JobQueue: every job handed over runs once, in the background or inside
// Submit when the queue has no threads; Wait returns only after all of them
// and rethrows the first failure once; the destructor lets queued jobs run;
// a job handed over first overtakes the queued ones; a queue told so runs
// its jobs only on its own threads, also jobs handed over by other threads.
#include "core/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <vector>

namespace {

TEST(JobQueue, EveryJobRunsOnceBeforeWaitReturns) {
    for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        JobQueue queue(threads);
        EXPECT_EQ(queue.Threads(), threads);
        std::vector<int> runs(500, 0);
        // Two rounds: the queue is used again after a wait.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < runs.size(); ++i) queue.Submit([&runs, i] { ++runs[i]; });
            queue.Wait();
            for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], round + 1) << i;
        }
        queue.Wait();  // nothing queued: returns at once
    }
}

TEST(JobQueue, WaitRethrowsTheFirstFailureOnceAndTheOtherJobsStillRun) {
    for (unsigned threads : {0u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        JobQueue queue(threads);
        std::atomic<int> ran{0};
        for (int i = 0; i < 50; ++i)
            queue.Submit([&ran, i] {
                ++ran;
                if (i % 10 == 3) throw std::runtime_error("job failed");
            });
        EXPECT_THROW(queue.Wait(), std::runtime_error);
        EXPECT_EQ(ran.load(), 50);
        EXPECT_NO_THROW(queue.Wait());
    }
}

TEST(JobQueue, DestroyingItLetsTheQueuedJobsRun) {
    std::atomic<int> ran{0};
    {
        JobQueue queue(2);
        for (int i = 0; i < 200; ++i) queue.Submit([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 200);
}

// One thread, held by a first job until everything is queued, and a waiter
// that takes no jobs: the order of the runs is the order of the queue.
TEST(JobQueue, AJobHandedOverFirstOvertakesTheQueuedOnes) {
    JobQueue queue(1, JobQueue::Waiting::kOnly);
    std::mutex mutex;
    std::condition_variable go;
    bool queued = false;
    std::vector<int> order;
    queue.Submit([&] {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return queued; });
    });
    for (int i = 1; i <= 3; ++i) queue.Submit([&order, i] { order.push_back(i); });
    queue.SubmitFirst([&order] { order.push_back(0); });
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued = true;
    }
    go.notify_one();
    queue.Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(JobQueue, AQueueThatOnlyWaitsRunsEveryJobOnItsOwnThread) {
    JobQueue queue(1, JobQueue::Waiting::kOnly);
    std::mutex mutex;
    std::vector<std::thread::id> where;
    auto job = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        where.push_back(std::this_thread::get_id());
    };
    for (int i = 0; i < 100; ++i) queue.Submit(job);
    // Handed over by another thread, as the jobs of another queue do.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) queue.Submit(job);
    });
    other.join();
    queue.Wait();
    ASSERT_EQ(where.size(), 200u);
    for (const std::thread::id& id : where) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, where[0]);
    }
}

}  // namespace
