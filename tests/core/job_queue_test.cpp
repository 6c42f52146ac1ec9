// JobQueue: every job handed over runs once, in the background or inside
// Submit when the queue has no threads; Wait returns only after all of them
// and rethrows the first failure once; the destructor lets queued jobs run.
#include "core/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
