// The shader script index: one read per file through the file system, in
// listing order, into a table of the first file and line of every distinct
// definition name (see script_index.h).
#include "shader/script_index.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/byte_stream.h"
#include "core/job_queue.h"
#include "core/log.h"
#include "core/worker_pool.h"
#include "files/file_system.h"
#include "shader/script_lexer.h"
#include "shader/script_lines.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

// The longest line World::Grep reads (its buffer less the terminator); a
// longer line fails the read and ends the search of that file.
constexpr size_t kLongestLine = Shader::FileParser::kSkipLineSize - 1;
// Bytes read at a time. A line that has not ended within the longest line
// ends the file, so the buffer holds a chunk plus one unfinished line.
constexpr size_t kChunk = 64 * 1024;

// Eight bytes with the ASCII capitals turned to small letters; other bytes
// unchanged, as script::Lower does one byte at a time.
uint64_t LowerWord(uint64_t w) {
    const uint64_t seven = w & 0x7f7f7f7f7f7f7f7full;
    const uint64_t aboveZ = seven + 0x2525252525252525ull;  // bit 7 set where the byte is above 'Z'
    const uint64_t fromA = seven + 0x3f3f3f3f3f3f3f3full;   // bit 7 set where the byte is 'A' or above
    const uint64_t ascii = ~w & 0x8080808080808080ull;
    const uint64_t capital = ascii & (fromA ^ aboveZ);
    return w | (capital >> 2);
}

uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    return (h << 31) | (h >> 33);
}

// Spreads every bit over the low ones, which pick the table slot.
uint64_t Finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// Hash of the lower-case name, a word at a time; the last word holds the
// bytes that are left, zero above them.
uint64_t HashOf(const char* s, size_t n) {
    uint64_t h = 0x243f6a8885a308d3ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        h = Mix(h, LowerWord(w));
    }
    if (i < n) {
        uint64_t w = 0;
        for (size_t k = 0; i + k < n; ++k) w |= uint64_t{static_cast<unsigned char>(s[i + k])} << (8 * k);
        h = Mix(h, LowerWord(w));
    }
    return Finish(h);
}

// The stored (lower-case) token against n bytes compared without regard to case.
bool SameToken(const char* stored, const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (stored[i] != script::Lower(s[i])) return false;
    return true;
}

}  // namespace

ScriptIndex::ScriptIndex(const char* dir, std::vector<std::string> files) : listed_(true), dir_(dir ? dir : "") {
    files_.reserve(files.size());
    for (std::string& name : files) {
        files_.emplace_back();
        files_.back().name = std::move(name);
    }
}

void ScriptIndex::List() {
    listed_ = true;
    const std::string prefix = dir_ + "/";
    for (FileSystem::Listed& f : FileSystem::Get().List(prefix, ".shader")) {
        // The files of the folder itself, as a listing of it would give.
        if (f.name.size() <= prefix.size() || f.name.find('/', prefix.size()) != std::string::npos) continue;
        files_.emplace_back();
        files_.back().name = f.name.substr(prefix.size());
    }
}

ScriptIndex::Hit ScriptIndex::Find(const char* name) { return Locate(name, true); }
ScriptIndex::Hit ScriptIndex::Peek(const char* name) { return Locate(name, false); }

ScriptIndex::Hit ScriptIndex::Locate(const char* name, bool log) {
    if (!name) return {};
    Settle();
    if (!listed_) List();
    const size_t length = std::strlen(name);
    const uint64_t hash = HashOf(name, length);
    const Token* slot = Lookup(name, length, hash);
    while (!slot && scanned_ < files_.size()) {
        ReadFile(scanned_++);
        slot = Lookup(name, length, hash);
    }

    // What the one-file-at-a-time search logs on its way to the file that
    // defines the name, or through every file.
    const size_t end = slot ? static_cast<size_t>(slot->file) : files_.size();
    for (size_t index : passedOver_) {
        if (!log) break;
        if (index >= end) break;
        const File& f = files_[index];
        if (f.state == FileState::kPathTooLong)
            LogFail("World::LoadShader", "shader file path too long, skipped : \"" + dir_ + "/" + f.name + "\"");
        else
            LogFail("World::Grep", "shader file : \"" + f.path + "\" cannot be opened");
    }
    if (!slot) return {};
    const File& f = files_[static_cast<size_t>(slot->file)];
    return Hit{f.path.c_str(), slot->line, slot->offset,
               std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size())};
}

template <typename FoundFn>
void ScriptIndex::ScanLine(Scanner& scanner, const char* line, size_t length, int32_t number, int64_t offset,
                           FoundFn&& found) {
    if (number == 1) {
        const size_t mark = script::ByteOrderMarkLength(line, length);
        line += mark;
        length -= mark;
    }
    scanner.headers.BeginLine(number, offset);
    scanner.lexer.Split(line, length, [&](const char* token, size_t n) { scanner.headers.Token(token, n, found); });
    scanner.headers.EndLine();
}

template <typename FoundFn>
void ScriptIndex::Scan(const std::vector<uint8_t>& bytes, Scanner& scanner, FoundFn&& found) {
    ByteStream in(bytes.data(), bytes.size());
    // Room for an unfinished line carried over and a chunk.
    scanner.buffer.resize(kLongestLine + 1 + kChunk);
    scanner.lexer.Reset();
    scanner.headers.Reset();
    char* const data = scanner.buffer.data();
    int32_t line = 1;
    size_t held = 0;       // bytes of an unfinished line at the start of the buffer
    int64_t bufferAt = 0;  // file offset of the buffer's first byte
    for (;;) {
        in.read(data + held, static_cast<std::streamsize>(kChunk));
        const size_t got = static_cast<size_t>(in.gcount());
        const bool atEnd = got < kChunk;
        const size_t size = held + got;
        // A zero byte hides the rest of its line; without one in the buffer
        // (the usual case) no line needs looking at for it.
        const bool zeros = std::memchr(data, '\0', size) != nullptr;

        size_t start = 0;
        for (;;) {
            const char* const ends = script::LineEnd(data + start, data + size);
            if (!ends) break;
            // A carriage return that ends the buffer may be the first half
            // of a CR LF: the line waits for the next chunk.
            if (ends + 1 == data + size && *ends == '\r' && !atEnd) break;
            const size_t length = static_cast<size_t>(ends - (data + start));
            if (length > kLongestLine) return;
            size_t seen = length;
            if (zeros)
                if (const void* zero = std::memchr(data + start, '\0', length))
                    seen = static_cast<size_t>(static_cast<const char*>(zero) - (data + start));
            ScanLine(scanner, data + start, seen, line, bufferAt + static_cast<int64_t>(start), found);
            if (line == INT32_MAX) return;  // no line number left to report
            ++line;
            start += length + script::LineEndWidth(ends, data + size);
        }
        const size_t rest = size - start;
        // The line, and a carriage return held back with it.
        if (rest > kLongestLine + (rest > 0 && data[size - 1] == '\r' ? 1 : 0)) return;
        if (atEnd) {
            // The last line, without a line feed.
            if (rest > 0) {
                const void* zero = std::memchr(data + start, '\0', rest);
                const size_t seen = zero ? static_cast<size_t>(static_cast<const char*>(zero) - (data + start)) : rest;
                ScanLine(scanner, data + start, seen, line, bufferAt + static_cast<int64_t>(start), found);
            }
            return;
        }
        std::memmove(data, data + start, rest);
        bufferAt += static_cast<int64_t>(start);
        held = rest;
    }
}

bool ScriptIndex::PathOf(size_t index) {
    File& f = files_[index];
    char path[kPathSize];
    const int n = std::snprintf(path, sizeof path, "%s/%s", dir_.c_str(), f.name.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;  // a cut path would name another file
    f.path = path;
    return true;
}

std::vector<size_t> ScriptIndex::LocateAhead() {
    if (!listed_) List();
    // Located here, where the file system's look-ups belong. A file whose
    // path is too long or that cannot be located is left to ReadFile.
    where_.assign(files_.size(), FileSystem::Located{});
    std::vector<size_t> jobs;
    JobLog quiet;
    JobLogRedirect redirect(quiet);
    for (size_t i = scanned_; i < files_.size(); ++i)
        if (!files_[i].prepared && PathOf(i) &&
            FileSystem::Get().Locate(files_[i].path, where_[i]) == FileSystem::ReadStatus::Read)
            jobs.push_back(i);
    return jobs;
}

void ScriptIndex::PrepareFile(size_t index) {
    File& f = files_[index];
    {
        JobLogRedirect redirect(f.readLog);
        f.readOk = FileSystem::ReadLocated(where_[index], f.bytes);
    }
    if (f.readOk) {
        Scanner scanner;
        Scan(f.bytes, scanner, [&f](const char* name, size_t n, int32_t line, int64_t offset) {
            f.found.push_back(
                Found{HashOf(name, n), static_cast<uint32_t>(f.names.size()), static_cast<uint32_t>(n), line, offset});
            for (size_t c = 0; c < n; ++c) f.names.push_back(script::Lower(name[c]));
        });
    }
    f.prepared = true;
}

void ScriptIndex::Prepare(WorkerPool& pool) {
    Settle();
    const std::vector<size_t> jobs = LocateAhead();
    pool.Run(jobs.size(), [&](size_t k) { PrepareFile(jobs[k]); });
    Reserve();
}

void ScriptIndex::PrepareBeside(JobQueue& queue) {
    Settle();
    const std::vector<size_t> jobs = LocateAhead();
    if (jobs.empty()) return;
    beside_ = std::make_unique<Beside>();
    for (size_t index : jobs) {
        // Counted before it is handed over; a job that cannot be handed
        // over leaves its file to ReadFile, as one that fails does.
        {
            std::lock_guard<std::mutex> lock(beside_->mutex);
            ++beside_->left;
        }
        try {
            queue.Submit([this, index] { PrepareBesideJob(index); });
        } catch (...) {
            std::lock_guard<std::mutex> lock(beside_->mutex);
            --beside_->left;
        }
    }
}

void ScriptIndex::PrepareBesideJob(size_t index) {
    try {
        PrepareFile(index);
    } catch (...) {
        // Left to ReadFile, as if it had not been prepared.
        File& f = files_[index];
        f.readLog.Clear();
        std::vector<uint8_t>().swap(f.bytes);
        std::string().swap(f.names);
        std::vector<Found>().swap(f.found);
        f.readOk = f.prepared = false;
    }
    std::lock_guard<std::mutex> lock(beside_->mutex);
    if (--beside_->left == 0) beside_->done.notify_all();
}

void ScriptIndex::AwaitBeside() {
    if (!beside_) return;
    std::unique_lock<std::mutex> lock(beside_->mutex);
    beside_->done.wait(lock, [this] { return beside_->left == 0; });
}

void ScriptIndex::Settle() {
    if (!beside_) return;
    AwaitBeside();
    beside_.reset();
    Reserve();
}

// Its jobs write into it.
ScriptIndex::~ScriptIndex() { AwaitBeside(); }

void ScriptIndex::Reserve() {
    // Room for every header found, so that the look-ups that take them
    // never grow the table on the way.
    size_t names = used_, bytes = text_.size();
    for (const File& f : files_) {
        names += f.found.size();
        bytes += f.names.size();
    }
    if (names * 2 > slots_.size()) Grow(names);
    tokens_.reserve(names);
    text_.reserve(bytes);
}

void ScriptIndex::ReadFile(size_t index) {
    File& f = files_[index];
    if (f.prepared) {
        // As the read would have: its log entries now, then its headers.
        f.readLog.Flush();
        if (!f.readOk) {
            f.state = FileState::kCannotOpen;
            passedOver_.push_back(index);
            return;
        }
        f.state = FileState::kRead;
        const int32_t file = static_cast<int32_t>(index);
        for (const Found& h : f.found)
            AddName(f.names.data() + h.at, h.length, h.hash, Place{file, h.line, h.offset}, true);
        f.names.clear();
        f.names.shrink_to_fit();
        f.found = {};
        return;
    }
    if (!PathOf(index)) {
        // A cut path would name another file (or none): the file is skipped.
        f.state = FileState::kPathTooLong;
        passedOver_.push_back(index);
        return;
    }
    if (!FileSystem::Get().Read(f.path, f.bytes)) {
        f.state = FileState::kCannotOpen;
        passedOver_.push_back(index);
        return;
    }
    f.state = FileState::kRead;
    const int32_t file = static_cast<int32_t>(index);
    Scan(f.bytes, scanner_, [this, file](const char* name, size_t n, int32_t line, int64_t offset) {
        AddName(name, n, HashOf(name, n), Place{file, line, offset}, false);
    });
}

const ScriptIndex::Token* ScriptIndex::Lookup(const char* token, size_t length, uint64_t hash) const {
    if (slots_.empty() || length == 0) return nullptr;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = static_cast<size_t>(hash) & mask_;; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.token == 0) return nullptr;
        if (s.tag != tag) continue;
        const Token& t = tokens_[s.token - 1];
        if (t.length == length && SameToken(text_.data() + t.text, token, length)) return &t;
    }
}

void ScriptIndex::AddName(const char* token, size_t length, uint64_t hash, const Place& place, bool lowered) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(used_ + 1);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    size_t i = static_cast<size_t>(hash) & mask_;
    for (;; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.token == 0) break;
        if (s.tag != tag) continue;
        const Token& t = tokens_[s.token - 1];
        if (t.length == length && SameToken(text_.data() + t.text, token, length)) return;  // an earlier header has it
    }
    // Offsets and numbers are 32-bit; no real script comes near that many
    // distinct bytes or tokens.
    if (text_.size() > UINT32_MAX - length || used_ >= UINT32_MAX - 1) throw std::bad_alloc();
    Token t;
    t.text = static_cast<uint32_t>(text_.size());
    t.length = static_cast<uint32_t>(length);
    t.file = place.file;
    t.line = place.line;
    t.offset = place.offset;
    tokens_.push_back(t);
    const size_t at = text_.size();
    if (lowered) {
        text_.append(token, length);
    } else {
        text_.resize(at + length);
        for (size_t k = 0; k < length; ++k) text_[at + k] = script::Lower(token[k]);
    }
    slots_[i] = Slot{tag, static_cast<uint32_t>(++used_)};
}

void ScriptIndex::Grow(size_t names) {
    size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    while (size < names * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = slots_.size() - 1;
    for (size_t k = 0; k < used_; ++k) {
        // The stored token is in lower case already: its hash is the same.
        const uint64_t hash = HashOf(text_.data() + tokens_[k].text, tokens_[k].length);
        size_t i = static_cast<size_t>(hash) & mask_;
        while (slots_[i].token != 0) i = (i + 1) & mask_;
        slots_[i] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(k + 1)};
    }
}
