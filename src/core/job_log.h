// JobLog and JobLogs: log entries made by jobs on worker threads, kept apart
// per job and written to the log by the thread that ran the batch, in job
// order, once the batch is over.
//
// The log itself stays single-threaded (one stream, the test captures, the
// entry text compared byte for byte): a mutex there would keep the bytes
// whole but leave the order of entries to the scheduler, while a load must
// log the same text whatever the number of workers. So a job writes into its
// own JobLog, in the log's entry format, and nothing is shared between jobs.
//
//   JobLogs logs(count);
//   pool.Run(count, [&](size_t i) { if (!Work(i)) logs[i].Fail("Tex2D::Prepare", "..."); });
//   logs.Flush();
//
// Code that writes the log itself (LogEntry, LogFail) can run in a job under
// a JobLogRedirect: what it writes on that thread goes to the job's JobLog.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class JobLog {
public:
    // Keeps "\n[" + operation + "] " + message, as LogFail writes it, and
    // returns false.
    bool Fail(std::string_view operation, std::string_view message);
    // Keeps "\n" + text, as LogEntry writes it.
    void Entry(std::string_view text);

    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }
    void Clear() { text_.clear(); }
    // Writes the entries to the log and empties it. Call it on the thread
    // that owns the log.
    void Flush();

private:
    std::string text_;
};

// While it lives, LogEntry and LogFail called on this thread append to log
// instead of writing the log. Redirects nest; each thread has its own.
class JobLogRedirect {
public:
    explicit JobLogRedirect(JobLog& log);
    ~JobLogRedirect();
    JobLogRedirect(const JobLogRedirect&) = delete;
    JobLogRedirect& operator=(const JobLogRedirect&) = delete;

    // The JobLog this thread writes to, or null for the log itself.
    static JobLog* Current();

private:
    JobLog* previous_;
};

class JobLogs {
public:
    explicit JobLogs(size_t jobs = 0) : logs_(jobs) {}

    // The batch set-up: jobs empty slots (the strings of earlier batches keep
    // their memory).
    void Reset(size_t jobs);
    size_t Size() const { return logs_.size(); }
    JobLog& operator[](size_t job) { return logs_[job]; }
    const JobLog& operator[](size_t job) const { return logs_[job]; }

    // Writes every slot's entries to the log, slot by slot in job order, and
    // empties the slots. Call it on the thread that owns the log, after the
    // batch.
    void Flush();

private:
    std::vector<JobLog> logs_;
};
