// JobLog / JobLogs: per-job entries in the log's format, written in job order.
#include "core/job_log.h"

#include "core/text.h"

#include "core/log.h"

// Escaped as LogFail and LogEntry escape: an entry is one line.
bool JobLog::Fail(std::string_view operation, std::string_view message) {
    text_.append("\n[")
        .append(HasControl(operation) ? Escaped(operation) : std::string(operation))
        .append("] ")
        .append(HasControl(message) ? Escaped(message) : std::string(message));
    return false;
}

void JobLog::Entry(std::string_view text) {
    text_.append("\n").append(HasControl(text) ? Escaped(text) : std::string(text));
}

namespace {
thread_local JobLog* t_redirect = nullptr;
}  // namespace

JobLogRedirect::JobLogRedirect(JobLog& log) : previous_(t_redirect) { t_redirect = &log; }
JobLogRedirect::~JobLogRedirect() { t_redirect = previous_; }
JobLog* JobLogRedirect::Current() { return t_redirect; }

void JobLogs::Reset(size_t jobs) {
    // Slots that survive the resize would otherwise carry unflushed entries into the new batch.
    for (JobLog& log : logs_) log.Clear();
    logs_.resize(jobs);
}

void JobLog::Flush() {
    if (text_.empty()) return;
    Log() << text_;
    text_.clear();
}

void JobLogs::Flush() {
    for (JobLog& log : logs_) log.Flush();
}
