// WorkerPool: every index of a batch runs exactly once whatever the number of
// workers, the jobs really overlap with more than one worker, exceptions come
// out after the whole batch, nested batches do not deadlock, and batches
// allocate nothing.
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/alloc_counter.h"

namespace {

// A result that depends on the index only, so that any worker computes it
// the same: what jobs writing disjoint outputs give.
uint64_t Mix(size_t i) {
    uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    for (int r = 0; r < 50; ++r) x ^= (x << 13) ^ (x >> 7) ^ (x << 17);
    return x;
}

TEST(WorkerPool, EveryIndexRunsOnceWithTheSameResultsForAnyNumberOfWorkers) {
    const unsigned workerCases[] = {1, 2, 3, 8, 33};
    const size_t countCases[] = {0, 1, 2, 7, 1000};
    for (size_t count : countCases) {
        std::vector<uint64_t> expected(count);
        for (size_t i = 0; i < count; ++i) expected[i] = Mix(i);
        for (unsigned workers : workerCases) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(count) + " jobs");
            WorkerPool pool(workers);
            EXPECT_EQ(pool.Workers(), workers);
            std::vector<uint64_t> out(count, 0);
            std::unique_ptr<std::atomic<int>[]> calls(new std::atomic<int>[count + 1]);
            for (size_t i = 0; i <= count; ++i) calls[i] = 0;
            pool.Run(count, [&](size_t i) {
                ASSERT_LT(i, count);
                calls[i].fetch_add(1);
                out[i] = Mix(i);
            });
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(WorkerPool, ZeroTakesTheMachineSize) {
    WorkerPool pool(0);
    EXPECT_EQ(pool.Workers(), WorkerPool::DefaultWorkers());
    EXPECT_GE(WorkerPool::DefaultWorkers(), 1u);
}

// Under taskset or a cpuset the machine has more processors than the
// process may use; the default follows what it may use.
TEST(WorkerPool, DefaultFollowsTheProcessorsTheThreadMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const int allowed = CPU_COUNT(&before);
    EXPECT_EQ(WorkerPool::DefaultWorkers(), static_cast<unsigned>(allowed));
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned restricted = WorkerPool::DefaultWorkers();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(restricted, 1u);
}

TEST(WorkerPool, OneWorkerRunsInlineInIndexOrder) {
    WorkerPool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> order;
    bool elsewhere = false;
    pool.Run(5, [&](size_t i) {
        order.push_back(i);
        elsewhere |= std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

// Two jobs that each wait for the other: they can only both finish when they
// run at the same time. The wait is bounded, so a pool that runs them one
// after the other fails instead of hanging.
TEST(WorkerPool, JobsOverlapWithSeveralWorkers) {
    for (unsigned workers : {2u, 4u}) {
        WorkerPool pool(workers);
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
        std::atomic<int> met{0};
        pool.Run(2, [&](size_t) {
            std::unique_lock<std::mutex> lock(m);
            ++arrived;
            cv.notify_all();
            if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == 2; })) met.fetch_add(1);
        });
        EXPECT_EQ(met.load(), 2) << workers << " workers";
    }
}

TEST(WorkerPool, AJobsExceptionComesOutAfterTheWholeBatch) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        WorkerPool pool(workers);
        std::atomic<int> ran{0};
        try {
            pool.Run(50, [&](size_t i) {
                ran.fetch_add(1);
                if (i == 3 || i == 40) throw std::runtime_error("job " + std::to_string(i));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_TRUE(what == "job 3" || what == "job 40") << what;
        }
        EXPECT_EQ(ran.load(), 50);
        // The pool is still whole.
        std::atomic<int> again{0};
        pool.Run(10, [&](size_t) { again.fetch_add(1); });
        EXPECT_EQ(again.load(), 10);
    }
}

TEST(WorkerPool, ABatchStartedFromAJobRunsInlineWithoutDeadlock) {
    WorkerPool pool(4);
    std::vector<std::atomic<int>> cells(8 * 8);
    pool.Run(8, [&](size_t outer) {
        const std::thread::id self = std::this_thread::get_id();
        bool moved = false;
        pool.Run(8, [&](size_t inner) {
            moved |= std::this_thread::get_id() != self;
            cells[outer * 8 + inner].fetch_add(1);
        });
        EXPECT_FALSE(moved);
    });
    for (const std::atomic<int>& c : cells) EXPECT_EQ(c.load(), 1);
}

// Many short batches in a row: a lost wake-up or a thread left in the
// previous batch shows as a wrong sum (or a hang).
TEST(WorkerPool, BackToBackBatchesEachSeeTheirOwnJob) {
    WorkerPool pool(6);
    for (size_t batch = 0; batch < 2000; ++batch) {
        const size_t count = 1 + batch % 9;
        std::atomic<size_t> sum{0};
        pool.Run(count, [&](size_t i) { sum.fetch_add(batch * 100 + i); });
        ASSERT_EQ(sum.load(), batch * 100 * count + count * (count - 1) / 2) << batch;
    }
}

TEST(WorkerPool, BatchesAllocateNothing) {
    for (unsigned workers : {1u, 5u}) {
        WorkerPool pool(workers);
        std::vector<uint64_t> out(256);
        const auto job = [&](size_t i) { out[i] = Mix(i); };
        pool.Run(out.size(), job);  // threads settled
        const long before = AllocationCount();
        for (int r = 0; r < 20; ++r) pool.Run(out.size(), job);
        EXPECT_EQ(AllocationCount() - before, 0) << workers << " workers";
    }
}

}  // namespace
