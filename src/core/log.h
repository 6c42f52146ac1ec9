// The log file log.txt: the system's one diagnostic output.
//
// Log() returns the stream, opening log.txt in the working directory and
// writing the banner and header on first use. An entry is written as a line
// feed followed by its text ("\n[Class::Method] message"); the next entry's
// line feed ends it. The file is written without a buffer: each entry is in
// the file as soon as it is written, also when the process is killed later.
// At process exit the log is closed with an end of line and the separator.
//
// Tests read what was written through LogCapture, which records every byte
// written to the log while it is alive, whether or not the file could be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

std::ostream& Log();

// End of line: a line feed and a flush.
std::ostream& LogEndl(std::ostream& os);
// The separator line: 123 underscores, no line feed.
std::ostream& LogSeparator(std::ostream& os);
// "Month, Day 28 at 09:05" (two-digit hour and minute).
std::ostream& LogDate(std::ostream& os);
// "9:05" (unpadded hour, two-digit minute).
std::ostream& LogTime(std::ostream& os);

// Writes "\n" + text as one entry.
void LogEntry(std::string_view text);
// Writes "\n[" + operation + "] " + message and returns false, so that a
// failure path is one line: return LogFail("Tex2D::Apply", "invalid texture");
bool LogFail(std::string_view operation, std::string_view message);
// Both write control characters of their texts as \xNN (core/text.h), so
// that an entry is one line whatever a file put in it.

// While it lives, the entries written on its thread are counted by kind (the
// entry's text with its digits left out, so that "error at line 7" and
// "error at line 8" are one kind) and at most perKind entries of each kind
// are written; when it ends, one entry per kind that had more says how many
// were left out: "[Log] 999900 more entries like \"...\" of \"scripts/x.shader\"
// left out". A reader of one file (a script) holds one, so that no file can
// flood the log. Quotas nest; the innermost counts.
//
// Within a LogQuotas on the same thread, the quotas of one source share
// their counts, and the entries of what was left out are written when the
// LogQuotas ends: a load parses many definitions from one script, each with
// a quota of its own, and the file's limit holds for the whole load.
class LogQuota {
public:
    static constexpr size_t kPerKind = 100;

    explicit LogQuota(std::string source, size_t perKind = kPerKind);
    ~LogQuota();
    LogQuota(const LogQuota&) = delete;
    LogQuota& operator=(const LogQuota&) = delete;

    // Whether an entry of this text may be written (counts it).
    bool Admit(std::string_view text);

private:
    friend class LogQuotas;
    struct Kind {
        std::string example;  // the first entry left out
        size_t count = 0;
    };
    // The counts of one source.
    struct Counts {
        std::string source;
        size_t perKind;
        std::vector<std::pair<std::string, Kind>> kinds;  // few: a flat list
        bool Admit(std::string_view text);
        // The entries of what was left out.
        void Report() const;
    };
    std::vector<Counts> own_;  // one, when no LogQuotas holds the source
    Counts* counts_;
    LogQuota* previous_;
};

// The shared counts of the quotas made on its thread while it lives, one
// per source, reported in the order their sources were first met.
class LogQuotas {
public:
    LogQuotas();
    ~LogQuotas();
    LogQuotas(const LogQuotas&) = delete;
    LogQuotas& operator=(const LogQuotas&) = delete;

private:
    friend class LogQuota;
    LogQuota::Counts& For(std::string source, size_t perKind);
    std::vector<std::unique_ptr<LogQuota::Counts>> sources_;
    LogQuotas* previous_;
};

// The separator text itself (123 underscores), for tests.
extern const char* const kLogSeparator;

// Build date in the form "Dec 18 2026" (month abbreviation, day, year).
std::string BuildDate();

// Records everything written to the log while it exists. Nested captures
// each see the bytes written during their own lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const { return text_; }
    // True when the log holds the entry "\n" + entry, ended by the next entry
    // or by the end of the text.
    bool HasEntry(std::string_view entry) const;
    void Clear() { text_.clear(); }

private:
    friend class LogBuf;
    std::string text_;
    LogCapture* previous_;
};

// While it lives, what is written to the log is kept aside instead of
// written, so that the log's owner can write the entries of a piece of
// work done early where that work would have come (Take, then Log() <<).
// Holds are strictly nested; what a hold still keeps when it ends is
// written then. Only the log's thread writes the log (see job_log.h).
class LogHold {
public:
    LogHold();
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // What was kept so far, handed over; the hold goes on.
    std::string Take();

private:
    friend class LogBuf;
    std::string text_;
    LogHold* previous_;
};

// Local clock used by the log writers. Tests may replace it.
struct LocalClock {
    int month;    // 0 = January
    int weekday;  // 0 = Sunday
    int day;      // day of the month
    int hour;
    int minute;
};
using LocalClockFn = LocalClock (*)();
void SetLocalClockForTests(LocalClockFn fn);  // nullptr restores the real clock
LocalClock CurrentLocalClock();
