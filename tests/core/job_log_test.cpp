// JobLogs: entries made by jobs (into their JobLog, or through the log
// functions under a redirect) reach the log in job order and in the log's
// own format, whichever worker ran which job and in whatever order they
// ended; a LogHold keeps entries to be written later in their place.
#include "core/job_log.h"

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "core/worker_pool.h"

namespace {

TEST(JobLogs, EntriesAreWrittenInJobOrderWhateverTheWorkers) {
    const std::string expected =
        "\n[Job::Run] job 0 failed"
        "\n[Job::Run] job 3 failed\nnote of 3"
        "\n[Job::Run] job 6 failed"
        "\n[Job::Run] job 9 failed";
    for (unsigned workers : {1u, 4u}) {
        WorkerPool pool(workers);
        JobLogs logs(10);
        // Which job ends first is up to the scheduler; the text must not be.
        // Jobs 0 and 6 write through the log functions, redirected on
        // their thread; 3 and 9 write their JobLog.
        pool.Run(10, [&](size_t i) {
            if (i % 3 != 0) return;
            if (i % 2 == 0) {
                JobLogRedirect redirect(logs[i]);
                LogFail("Job::Run", "job " + std::to_string(i) + " failed");
                return;
            }
            logs[i].Fail("Job::Run", "job " + std::to_string(i) + " failed");
            if (i == 3) logs[i].Entry("note of 3");
        });
        LogCapture cap;
        logs.Flush();
        EXPECT_EQ(cap.Text(), expected) << workers << " workers";
        // Flushed slots are empty: a second flush writes nothing.
        cap.Clear();
        logs.Flush();
        EXPECT_EQ(cap.Text(), "");
    }
}

TEST(JobLogs, FailMatchesLogFailAndResetEmptiesEverySlot) {
    JobLog one;
    EXPECT_FALSE(one.Fail("Tex2D::Prepare", "unsupported pixel format"));
    std::string direct;
    {
        LogCapture cap;
        LogFail("Tex2D::Prepare", "unsupported pixel format");
        direct = cap.Text();
    }
    EXPECT_EQ(one.Text(), direct);

    // Redirects nest, and end where they were opened.
    JobLog outer, inner;
    {
        LogCapture cap;
        {
            JobLogRedirect a(outer);
            LogEntry("to outer");
            {
                JobLogRedirect b(inner);
                LogFail("A::B", "to inner");
            }
            LogEntry("to outer again");
        }
        LogEntry("to the log");
        EXPECT_EQ(cap.Text(), "\nto the log");
    }
    EXPECT_EQ(outer.Text(), "\nto outer\nto outer again");
    EXPECT_EQ(inner.Text(), "\n[A::B] to inner");

    JobLogs logs(2);
    logs[1].Fail("A::B", "c");
    logs.Reset(3);
    EXPECT_EQ(logs.Size(), 3u);
    for (size_t i = 0; i < logs.Size(); ++i) EXPECT_TRUE(logs[i].Empty()) << i;
}

}  // namespace

// A hold keeps what the log is given, also what a JobLog flushes, until it
// is taken and written in its place; nested holds keep their own part, and
// a hold that ends writes what it still keeps.
TEST(LogHold, KeepsEntriesUntilTheyAreWrittenInTheirPlace) {
    LogCapture cap;
    std::string early;
    {
        LogHold outer;
        LogFail("Load::Early", "one");
        JobLog job;
        job.Entry("two");
        job.Flush();
        early = outer.Take();
        {
            LogHold inner;
            LogEntry("three");
        }
        LogEntry("four");
        EXPECT_EQ(cap.Text(), "");
    }
    EXPECT_EQ(early, "\n[Load::Early] one\ntwo");
    LogEntry("five");
    Log() << early;
    EXPECT_EQ(cap.Text(), "\nthree\nfour\nfive\n[Load::Early] one\ntwo");
}
