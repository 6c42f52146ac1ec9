// The log stream: a stream buffer that writes to log.txt (when it could be
// opened) and to the active LogCapture of the tests.
#include "core/log.h"
#include "core/job_log.h"
#include "core/text.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

const char* const kLogSeparator =
    "__________________________________________________________________________________________________________________"
    "_________";

namespace {

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "Febuary", "March",     "April",   "May",      "June",
                                   "July",    "August",  "September", "October", "November", "December"};

LogCapture* g_capture = nullptr;
LogHold* g_hold = nullptr;
LocalClockFn g_clock = nullptr;
// Set once the log has been closed at exit: objects destroyed after it (the
// globals of the application) may still write, and then write nowhere.
bool g_closed = false;

}  // namespace

class LogBuf : public std::streambuf {
public:
    LogBuf() {
        // Unbuffered: every piece of an entry reaches the file as it is
        // written, so a log read while the viewer runs, or after it was
        // killed, holds every entry made so far. A run writes a few dozen
        // entries, and a sound map none per frame: the writes cost nothing.
        file_.rdbuf()->pubsetbuf(nullptr, 0);
        file_.open("log.txt", std::ios::out | std::ios::trunc);
    }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        char c = traits_type::to_char_type(ch);
        xsputn(&c, 1);
        return ch;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (g_hold) {
            g_hold->text_.append(s, static_cast<size_t>(n));
            return n;
        }
        for (LogCapture* cap = g_capture; cap; cap = cap->previous_) cap->text_.append(s, static_cast<size_t>(n));
        if (file_.is_open()) file_.rdbuf()->sputn(s, n);
        return n;
    }
    int sync() override {
        if (file_.is_open()) file_.flush();
        return 0;
    }

private:
    std::ofstream file_;
};

namespace {

class LogStream : public std::ostream {
public:
    LogStream() : std::ostream(nullptr) { rdbuf(&buf_); }
    ~LogStream() override {
        *this << '\n' << kLogSeparator;
        flush();
        g_closed = true;
    }

private:
    LogBuf buf_;
};

void WriteHeader(std::ostream& os) {
    static const char* const kBanner[] = {
        R"(               ___                            _              )",
        R"(              / _ \ _ __ __   __ __ _  _ __  | |_  __ _      )",
        R"(             | | | | '__|\ \ / // _` || '_ \ | __|/ _` |     )",
        R"(             | |_| | |    \ V /| (_| || | | || |_| (_| |     )",
        R"(              \___/|_|     \_/  \__,_||_| |_| \__|\__,_|     )",
    };
    os << LogEndl;
    for (const char* line : kBanner) os << line << LogEndl;
    os << LogEndl;
    os << "Build Date : " << BuildDate().c_str() << LogEndl << LogEndl;
    os << "Authors" << LogEndl;
    os << "\t- Coding : Quorlan [ https://orvanta.example.org/quorlan ]" << LogEndl;
    os << "\t- Design : Dessaly [ https://orvanta.example.org/dessaly ]" << LogEndl;
    os << LogSeparator << LogEndl << LogEndl;
    os << "Log date : " << LogDate << LogEndl;
    os << LogSeparator << LogEndl;
}

}  // namespace

std::ostream& Log() {
    if (g_closed) {
        // No buffer: every write fails quietly. Never destroyed, since exit
        // is already under way.
        static std::ostream* closed = new std::ostream(nullptr);
        return *closed;
    }
    // Function-local static: created on first use, destroyed (and closed with
    // its trailing separator) at process exit.
    static LogStream* stream = [] {
        static LogStream s;
        WriteHeader(s);
        return &s;
    }();
    return *stream;
}

std::ostream& LogEndl(std::ostream& os) {
    os.put('\n');
    os.flush();
    return os;
}

std::ostream& LogSeparator(std::ostream& os) { return os << kLogSeparator; }

LocalClock CurrentLocalClock() {
    if (g_clock) return g_clock();
    std::time_t now = std::time(nullptr);
    // The log is written from one thread at a time, so the shared result of
    // the standard call is safe here.
    const std::tm* local = std::localtime(&now);
    std::tm tm = local ? *local : std::tm{};
    return LocalClock{tm.tm_mon, tm.tm_wday, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

void SetLocalClockForTests(LocalClockFn fn) { g_clock = fn; }

std::ostream& LogDate(std::ostream& os) {
    LocalClock t = CurrentLocalClock();
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s, %s %d at %02d:%02d", kMonthNames[(t.month % 12 + 12) % 12],
                  kDayNames[(t.weekday % 7 + 7) % 7], t.day, t.hour, t.minute);
    return os << buf;
}

std::ostream& LogTime(std::ostream& os) {
    LocalClock t = CurrentLocalClock();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", t.hour, t.minute);
    return os << buf;
}

namespace {

thread_local LogQuota* g_quota = nullptr;
thread_local LogQuotas* g_quotas = nullptr;

// The text itself, or its escaped copy in store when it holds a control
// character.
std::string_view OneLine(std::string_view text, std::string& store) {
    if (!HasControl(text)) return text;
    store = Escaped(text);
    return store;
}

}  // namespace

void LogEntry(std::string_view text) {
    std::string store;
    text = OneLine(text, store);
    if (g_quota && !g_quota->Admit(text)) return;
    if (JobLog* job = JobLogRedirect::Current()) return job->Entry(text);
    Log() << '\n' << text;
}

bool LogFail(std::string_view operation, std::string_view message) {
    std::string store, opStore;
    message = OneLine(message, store);
    operation = OneLine(operation, opStore);
    if (g_quota && !g_quota->Admit("[" + std::string(operation) + "] " + std::string(message))) return false;
    if (JobLog* job = JobLogRedirect::Current()) return job->Fail(operation, message);
    Log() << "\n[" << operation << "] " << message;
    return false;
}

LogQuota::LogQuota(std::string source, size_t perKind) : previous_(g_quota) {
    if (g_quotas) {
        counts_ = &g_quotas->For(std::move(source), perKind);
    } else {
        own_.push_back({std::move(source), perKind, {}});
        counts_ = &own_.back();
    }
    g_quota = this;
}

LogQuota::~LogQuota() {
    g_quota = previous_;
    if (!own_.empty()) own_.back().Report();
}

bool LogQuota::Admit(std::string_view text) { return counts_->Admit(text); }

bool LogQuota::Counts::Admit(std::string_view text) {
    std::string kind;
    kind.reserve(text.size());
    for (const char c : text)
        if (c < '0' || c > '9') kind += c;
    for (auto& [name, k] : kinds) {
        if (name != kind) continue;
        if (++k.count == perKind + 1) k.example = text;
        return k.count <= perKind;
    }
    // A flood of different kinds is one flood: past a bound they share one.
    if (kinds.size() >= 64) {
        auto& [name, k] = kinds.back();
        if (++k.count == perKind + 1) k.example = text;
        return k.count <= perKind;
    }
    kinds.push_back({std::move(kind), Kind{{}, 1}});
    return true;
}

void LogQuota::Counts::Report() const {
    for (const auto& [kind, k] : kinds) {
        if (k.count <= perKind) continue;
        LogFail("Log", std::to_string(k.count - perKind) + " more entries like " + Quoted(k.example) + " of " +
                           Quoted(source) + " left out");
    }
}

LogQuotas::LogQuotas() : previous_(g_quotas) { g_quotas = this; }

LogQuotas::~LogQuotas() {
    g_quotas = previous_;
    // Written outside any quota of this thread's readers.
    LogQuota* const reading = g_quota;
    g_quota = nullptr;
    for (const auto& counts : sources_) counts->Report();
    g_quota = reading;
}

LogQuota::Counts& LogQuotas::For(std::string source, size_t perKind) {
    for (const auto& counts : sources_)
        if (counts->source == source) return *counts;
    sources_.push_back(std::make_unique<LogQuota::Counts>(LogQuota::Counts{std::move(source), perKind, {}}));
    return *sources_.back();
}

std::string BuildDate() {
    // __DATE__ is "Mmm dd yyyy" with a space-padded day; the log shows "Mmm d yyyy".
    const char* d = __DATE__;
    std::string month(d, 3);
    int day = std::atoi(d + 4);
    std::string year(d + 7);
    return month + " " + std::to_string(day) + " " + year;
}

LogCapture::LogCapture() : previous_(g_capture) {
    Log();  // the header is written before the capture starts
    g_capture = this;
}

LogCapture::~LogCapture() {
    // Captures are strictly nested (they live on the stack of a test).
    g_capture = previous_;
}

LogHold::LogHold() : previous_(g_hold) {
    Log();  // the header is written, not kept
    g_hold = this;
}

LogHold::~LogHold() {
    g_hold = previous_;
    if (!text_.empty()) Log() << text_;
}

std::string LogHold::Take() {
    std::string text;
    text.swap(text_);
    return text;
}

bool LogCapture::HasEntry(std::string_view entry) const {
    std::string needle = "\n" + std::string(entry);
    size_t pos = 0;
    while ((pos = text_.find(needle, pos)) != std::string::npos) {
        size_t end = pos + needle.size();
        if (end == text_.size() || text_[end] == '\n') return true;
        ++pos;
    }
    return false;
}
