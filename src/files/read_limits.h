// ReadLimits: how many bytes the file system makes for one file and for one
// load, so that game data cannot make the viewer spend more memory than a
// real installation needs (the largest real entries are maps of some 11 MB
// and pictures of 2048x2048, under 17 MB as uncompressed TGA).
//
// Each kind of file, told by its extension, has a size limit. An archive
// entry is refused when its declared size is over the limit, and its
// inflation stops at the limit whatever the header said; a loose file is
// refused by its size on disk. The bytes inflated from archives in one load
// (from FileSystem::StartLoad on) are held to a budget: an entry whose
// declared size would take the load past it is refused before it is
// inflated. Each refusal is one log entry naming the archive or folder, the
// entry and the limit.
//
// InflateBudget is shared by the threads that read one load's files, so it
// counts with atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

enum class FileKind { kMap, kImage, kScript, kBindings, kOther };

namespace read_limits {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kMapBytes = 64 * kMiB;
constexpr uint64_t kImageBytes = 64 * kMiB;
constexpr uint64_t kScriptBytes = 8 * kMiB;
constexpr uint64_t kBindingsBytes = 1 * kMiB;
constexpr uint64_t kOtherBytes = 64 * kMiB;
// Inflated from archives in one load: every map and picture a real game
// folder holds together stays well below this.
constexpr uint64_t kLoadBytes = 1024 * kMiB;

// The kind of a file by the extension of its name (case-blind): ".bsp" a
// map; ".tga", ".jpg", ".jpeg", ".png" an image; ".shader" a script; ".txt"
// and ".cfg" bindings; anything else other.
FileKind KindOf(std::string_view name);
uint64_t MaxBytes(FileKind kind);
// "map", "image", "script", "bindings file", "file": for log entries.
const char* KindName(FileKind kind);
// "the limit of 67108864 bytes for a map"
std::string LimitText(FileKind kind);

}  // namespace read_limits

class InflateBudget {
public:
    explicit InflateBudget(uint64_t limit = read_limits::kLoadBytes) : limit_(limit) {}

    // Reserves bytes for one entry; false (nothing reserved) when the load
    // would pass its budget.
    bool Reserve(uint64_t bytes);
    // Bytes an inflation really made, for the count Inflated reports.
    void Count(uint64_t bytes) { inflated_.fetch_add(bytes, std::memory_order_relaxed); }

    uint64_t Limit() const { return limit_; }
    uint64_t Inflated() const { return inflated_.load(std::memory_order_relaxed); }
    // A new load: nothing reserved or counted.
    void Reset(uint64_t limit);

private:
    uint64_t limit_;
    std::atomic<uint64_t> reserved_{0};
    std::atomic<uint64_t> inflated_{0};
};
