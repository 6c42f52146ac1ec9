// The ZIP archive reader: the central directory walk over the record layer,
// with its range and overlap decisions, and extraction into memory with zlib.
#include "files/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/log.h"
#include "files/file_name.h"
#include "files/zip_records.h"
#include "platform/platform.h"
#include "core/text.h"

namespace {

using namespace zip_records;

// Size of one read of compressed data, and also the slack added to the first guess at the output
// size in Inflate.
constexpr size_t kReadChunk = 64 * 1024;

// The message of the last entry fault on this thread, for Extract to keep.
thread_local std::string g_lastFailure;

// Frees zlib's state on every way out of Inflate, the early failure returns included.
struct InflateEnd {
    z_stream* zs;
    ~InflateEnd() { inflateEnd(zs); }
};

}  // namespace

Archive::~Archive() { Close(); }

// Back to the unopened state. Pointers that Find returned dangle from here on, and the failure
// records go too, because they are keyed by entry index and would otherwise apply to the next
// archive.
void Archive::Close() {
    open_ = false;
    size_ = 0;
    path_.clear();
    entries_.clear();
    index_.clear();
    failed_.reset();
    failures_.clear();
}

// Returns a descriptor the caller must close, or -1 after logging. It logs directly and not
// through Fail, so g_lastFailure stays empty and Extract will try the entry again next time.
int Archive::OpenFile(const char* operation, const std::string& what) const {
    uint64_t size = 0;
    // Cleared so that the test below cannot see an error left by an earlier call.
    errno = 0;
    const int fd = plat::OpenForReading(path_.c_str(), size);
    if (fd < 0) {
        // Every open archive file is closed after its read, so running out
        // of descriptors is the system's limit, not ours: say so.
        if (errno == EMFILE || errno == ENFILE)
            LogFail(operation, what + " : the system refuses another open file (" + std::strerror(errno) + ")");
        else
            LogFail(operation, what + " : cannot open " + Quoted(path_));
        return -1;
    }
    // The offsets in entries_ describe the file as Open saw it; with another size they can no
    // longer be relied on.
    if (open_ && size != size_) {
        plat::CloseFile(fd);
        LogFail(operation, what + " : the archive " + Quoted(path_) + " changed since it was opened");
        return -1;
    }
    return fd;
}

// Drops any archive already open first, and each failure leaves the object closed, never half
// filled.
bool Archive::Open(const std::string& path) {
    Close();
    const plat::PathKind kind = plat::GetPathKind(path.c_str());
    if (kind == plat::PathKind::kDirectory || kind == plat::PathKind::kOther) {
        // Never opened: a FIFO would block, a device would be read forever.
        return LogFail("Archive::Open", "cannot open " + Quoted(path) + " : no regular file");
    }
    path_ = path;
    uint64_t size = 0;
    errno = 0;
    const int fd = plat::OpenForReading(path.c_str(), size);
    if (fd < 0) {
        const bool refused = errno == EMFILE || errno == ENFILE;
        // The text is built before Close, whose calls could change errno.
        const std::string why =
            refused ? std::string(" : the system refuses another open file (") + std::strerror(errno) + ")"
                    : std::string();
        Close();
        return LogFail("Archive::Open", "cannot open " + Quoted(path) + why);
    }
    const bool ok = ReadDirectory(fd, size);
    // No descriptor is kept while the archive is open; each extraction opens the file again
    // through OpenFile.
    plat::CloseFile(fd);
    if (!ok) {
        Close();
        return false;
    }
    size_ = size;
    open_ = true;
    // One flag for each kept entry, all starting false. It has to follow ReadDirectory, which
    // settles how many entries there are and their indices.
    failed_ = std::make_unique<std::atomic<bool>[]>(entries_.size());
    return true;
}

// Finds the end record, loads the directory whole, turns its records into entries with claimed
// byte ranges, then drops overlaps and duplicates. A damaged directory fails the whole archive; a
// problem with a single entry only skips that entry.
bool Archive::ReadDirectory(int fd, uint64_t fileSize) {
    const auto ReadAt = [fd](uint64_t offset, void* out, size_t count) { return plat::ReadAt(fd, offset, out, count); };
    const auto fail = [this](const std::string& why) {
        return LogFail("Archive::Open", "archive " + Quoted(path_) + " : " + why);
    };

    // The end record: the last signature whose comment fits in the file.
    const size_t span = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSearchSpan));
    if (span < kEndSize) return fail("no end of central directory record");
    std::vector<uint8_t> tail(span);
    const uint64_t tailStart = fileSize - span;
    if (!ReadAt(tailStart, tail.data(), span)) return fail("cannot read its end");
    EndRecord e;
    if (!FindEndRecord(tail.data(), span, tailStart, EndSearch::kCommentFits, e))
        return fail("no end of central directory record");
    const uint16_t total = e.total;
    const uint32_t dirSize = e.directorySize;
    const uint32_t dirOffset = e.directoryOffset;
    if (IsZip64(e)) return fail("ZIP64 archives are not handled");
    if (SpansDisks(e)) return fail("archives on several disks are not handled");
    // Added in 64 bits, because two 32-bit fields can wrap: 0xFFFFFFF0 + 0x20 would become 0x10
    // and pass.
    if (uint64_t{dirOffset} + dirSize > e.position) return fail("the central directory lies outside the archive");
    // Each record takes at least its fixed part, 46 bytes in the ZIP format, so 3 records need
    // 138. This also keeps a false count from driving the walk.
    if (uint64_t{total} * kCentralSize > dirSize)
        return fail("the central directory is too short for its " + std::to_string(total) + " records");

    std::vector<uint8_t> dir(dirSize);
    if (dirSize > 0 && !ReadAt(dirOffset, dir.data(), dirSize)) return fail("cannot read the central directory");

    const auto skip = [this](const std::string& name, const std::string& why) {
        LogFail("Archive::Open", "entry " + Quoted(name) + " of " + Quoted(path_) + " skipped : " + why);
    };
    std::vector<Claim> claims;
    claims.reserve(total);
    size_t pos = 0;
    for (uint32_t k = 0; k < total; ++k) {
        CentralRecord h;
        // The bounds test comes first, so the fixed part is read only when it lies wholly inside
        // the directory.
        if (pos + kCentralSize > dirSize || !ReadCentralRecord(&dir[pos], h))
            return fail("central directory record " + std::to_string(k) + " is missing or damaged");
        const size_t nameLen = h.nameLength;
        const size_t recordEnd = pos + h.Size();
        // The size now includes the variable fields, so the name copied below is known to lie
        // within the buffer.
        if (recordEnd > dirSize)
            return fail("central directory record " + std::to_string(k) + " runs out of the directory");
        Entry entry;
        entry.name.assign(reinterpret_cast<const char*>(&dir[pos + kCentralSize]), nameLen);
        // Advanced before any `continue` below, so a skipped record still moves the walk to the
        // next one.
        pos = recordEnd;

        entry.flags = h.flags;
        entry.method = h.method;
        entry.crc = h.crc;
        entry.compressedSize = h.compressedSize;
        entry.uncompressedSize = h.uncompressedSize;
        entry.localHeaderOffset = h.localHeaderOffset;
        const char last = entry.name.empty() ? '\0' : entry.name.back();
        if (last == '/' || last == '\\' || IsDosFolder(h)) continue;  // a folder: names its files' place, holds nothing
        if (HasZip64Fields(h)) {
            skip(entry.name, "ZIP64 sizes are not handled");
            continue;
        }
        if (const char* problem = file_name::Problem(entry.name)) {
            skip(entry.name, std::string("its name is refused : ") + problem);
            continue;
        }
        // The claim is the local header with the central name, and the
        // data. The local extra field may be longer than the central one,
        // so Extract checks the real end against the limit.
        const uint64_t claimEnd = uint64_t{entry.localHeaderOffset} + kLocalSize + nameLen + entry.compressedSize;
        if (claimEnd > dirOffset) {
            skip(entry.name, "its data reach past the central directory");
            continue;
        }
        // The key for index_ and the name ExtractOnce derives the file kind from; Find normalizes
        // its argument the same way.
        entry.normalized = file_name::Normalize(entry.name);
        // Taken before the push, so entries_.size() is the index this entry is about to get.
        claims.push_back({entry.localHeaderOffset, claimEnd, entries_.size()});
        entries_.push_back(std::move(entry));
    }

    // Overlapping claims: both sides go, so no data byte serves two entries.
    const std::vector<bool> overlaps = FindOverlaps(claims, entries_.size());
    // Each kept entry's data must end where the next kept one starts.
    uint64_t next = dirOffset;
    // Runs from the last claim to the first and is right only with the claims in ascending order
    // of start. With the directory at 5000 and kept starts 0, 1000 and 3000, the limits are 1000,
    // 3000 and 5000. Dropped claims do not move `next`.
    for (size_t i = claims.size(); i-- > 0;) {
        if (overlaps[claims[i].index]) continue;
        entries_[claims[i].index].limit = static_cast<uint32_t>(next);
        next = claims[i].start;
    }

    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    index_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (overlaps[i]) {
            skip(entry.name, "its data overlap another entry's");
            continue;
        }
        // The index stores the position in `kept`, not in entries_, since dropped entries shift
        // the later ones. emplace refuses a key already present, so the first entry in directory
        // order wins.
        if (!index_.emplace(entry.normalized, static_cast<uint32_t>(kept.size())).second) {
            skip(entry.name, "an earlier entry has the same name");
            continue;
        }
        kept.push_back(std::move(entry));
    }
    // From here until Close the vector does not change, so entry addresses stay valid; Extract and
    // HasFailed depend on that.
    entries_ = std::move(kept);
    return true;
}

// Returns null when the name is absent. Otherwise the pointer is into entries_, as Extract
// requires, and lasts until Close or the next Open.
const Archive::Entry* Archive::Find(std::string_view name) const {
    const auto it = index_.find(file_name::Normalize(name));
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// Leaves the message in g_lastFailure, which tells Extract that the fault is the entry's own and
// is to be remembered. Being per thread, it cannot mix with an extraction running on another
// thread.
bool Archive::Fail(const Entry& entry, const std::string& why) const {
    g_lastFailure = "entry " + Quoted(entry.name) + " of " + Quoted(path_) + " : " + why;
    return LogFail("Archive::Extract", g_lastFailure);
}

bool Archive::HasFailed(const Entry& entry) const {
    // std::less orders pointers even when they do not belong to the same array, which the plain
    // operator does not promise.
    const std::less<const Entry*> before;
    if (!open_ || before(&entry, entries_.data()) || !before(&entry, entries_.data() + entries_.size())) return false;
    return failed_[static_cast<size_t>(&entry - entries_.data())].load(std::memory_order_relaxed);
}

// The entry must be the archive's own element, not a copy, because its address gives the index of
// its failure record. On failure `out` is empty.
bool Archive::Extract(const Entry& entry, std::vector<uint8_t>& out, InflateBudget* budget) const {
    out.clear();
    const std::less<const Entry*> before;
    if (!open_ || before(&entry, entries_.data()) || !before(&entry, entries_.data() + entries_.size()))
        return LogFail("Archive::Extract", "entry " + Quoted(entry.name) + " is no entry of an open archive");
    const size_t index = static_cast<size_t>(&entry - entries_.data());
    std::atomic<bool>& failed = failed_[index];
    // Pairs with the release store below: a thread that sees the flag set also sees the message
    // written before it.
    if (failed.load(std::memory_order_acquire)) {
        // Not read again: the entry of the first failure is written anew, for
        // a reader whose first attempt was made where its log is not kept.
        std::string why;
        {
            // The lock is needed even for a finished message, since another thread may be adding
            // one for a different entry.
            const std::lock_guard<std::mutex> lock(failuresMutex_);
            why = failures_[index];
        }
        return LogFail("Archive::Extract", why);
    }
    // Otherwise a message from an earlier extraction on this thread would be recorded against this
    // entry.
    g_lastFailure.clear();
    if (ExtractOnce(entry, out, budget)) return true;
    out.clear();
    out.shrink_to_fit();
    // A descriptor the system refused may be had later: only the entry's
    // own faults are remembered.
    if (!g_lastFailure.empty()) {
        const std::lock_guard<std::mutex> lock(failuresMutex_);
        // The message goes in before the flag is raised, so no reader finds the flag without its
        // text.
        failures_[index] = g_lastFailure;
        failed.store(true, std::memory_order_release);
    }
    return false;
}

// One attempt, cheapest checks first: declared size, local header, name, data range, encryption,
// and only then the data and their CRC-32.
bool Archive::ExtractOnce(const Entry& entry, std::vector<uint8_t>& out, InflateBudget* budget) const {
    const FileKind kind = read_limits::KindOf(entry.normalized);
    const uint64_t limit = read_limits::MaxBytes(kind);
    // Checked before the file is opened or memory taken; the stored branch relies on it when it
    // sizes `out` from the declared size.
    if (entry.uncompressedSize > limit)
        return Fail(entry, "its declared size of " + std::to_string(entry.uncompressedSize) + " bytes is over " +
                               read_limits::LimitText(kind));
    const int fd = OpenFile("Archive::Extract", "entry " + Quoted(entry.name) + " of " + Quoted(path_));
    if (fd < 0) return false;
    // Closes the descriptor on each of the many returns below.
    struct CloseAtEnd {
        int fd;
        ~CloseAtEnd() { plat::CloseFile(fd); }
    } closeAtEnd{fd};
    const auto ReadAt = [fd](uint64_t offset, void* to, size_t count) { return plat::ReadAt(fd, offset, to, count); };

    uint8_t bytes[kLocalSize];
    LocalRecord h;
    if (!ReadAt(entry.localHeaderOffset, bytes, sizeof bytes) || !ReadLocalRecord(bytes, h))
        return Fail(entry, "no local header at offset " + std::to_string(entry.localHeaderOffset));
    const size_t nameLen = h.nameLength;
    const uint64_t dataOffset = h.DataOffset(entry.localHeaderOffset);
    std::string name(nameLen, '\0');
    // The lengths are compared first, so the name is read from the file only when it could match.
    if (nameLen != entry.name.size() || !ReadAt(entry.localHeaderOffset + kLocalSize, name.data(), nameLen) ||
        name != entry.name)
        return Fail(entry, "its local header names another file");
    // Uses the data offset from the local header, whose extra field may differ in length. Data at
    // 1540 with 500 bytes end at 2040, so a limit of 2000 refuses them.
    if (dataOffset + entry.compressedSize > entry.limit) return Fail(entry, "its data run into the next entry");
    if (entry.flags & kEncrypted) return Fail(entry, "encrypted entries are not handled");

    if (entry.method == 0) {
        if (entry.compressedSize != entry.uncompressedSize) return Fail(entry, "stored with two different sizes");
        out.resize(entry.uncompressedSize);
        if (!ReadAt(dataOffset, out.data(), out.size())) {
            out.clear();
            return Fail(entry, "cannot read its data");
        }
    } else if (entry.method == 8) {
        // The declared size is reserved before anything is inflated; a null budget means no such
        // bound. Stored entries do not draw on it.
        if (budget && !budget->Reserve(entry.uncompressedSize))
            return Fail(entry, "its " + std::to_string(entry.uncompressedSize) +
                                   " bytes would pass the load's budget of " + std::to_string(budget->Limit()) +
                                   " inflated bytes");
        // Inflate has already reported the reason through Fail, so only the result is passed on.
        if (!Inflate(fd, entry, dataOffset, limit, out, budget)) {
            out.clear();
            return false;
        }
    } else {
        return Fail(entry, "compression method " + std::to_string(entry.method) + " is not handled");
    }
    // Covers both methods. An empty entry gives 0, the CRC-32 of no bytes.
    const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), out.data(), out.size());
    if (crc != entry.crc) {
        out.clear();
        return Fail(entry, "CRC-32 mismatch");
    }
    return true;
}

// Feeds the compressed data in chunks and grows the output block as it fills, until the stream
// ends or a fault is found. Each failure goes through Fail; the caller clears `out`.
bool Archive::Inflate(int fd, const Entry& entry, uint64_t dataOffset, uint64_t limit, std::vector<uint8_t>& out,
                      InflateBudget* budget) const {
    z_stream zs{};
    // Negative window bits select raw deflate, since ZIP entries carry no zlib header or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail(entry, "zlib cannot start inflating");
    InflateEnd guard{&zs};
    // Counts what was really inflated, on failure as well. Declared after `guard`, it is destroyed
    // first and so reads total_out before inflateEnd runs.
    struct CountAtEnd {
        const z_stream& zs;
        InflateBudget* budget;
        ~CountAtEnd() {
            if (budget) budget->Count(zs.total_out);
        }
    } countAtEnd{zs, budget};

    // One byte beyond the declared size shows a stream that goes on; the
    // declared size is within the kind's limit, so that byte is at most one
    // past the limit too. The block grows from a guess, so a false size
    // costs what the data really inflate to, not what they claim.
    const uint64_t most = std::min<uint64_t>(entry.uncompressedSize, limit) + 1;
    // With 1000 compressed bytes and 1000000 declared, the block starts at 8000 + 65536 = 73536
    // bytes, then doubles to 147072, 294144 and 588288, and stops at the cap of 1000001.
    uint64_t capacity = std::min<uint64_t>(most, uint64_t{entry.compressedSize} * 8 + kReadChunk);
    out.resize(capacity);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(capacity);

    std::vector<uint8_t> in(std::min<size_t>(entry.compressedSize, kReadChunk));
    uint64_t inOffset = dataOffset;
    uint64_t inLeft = entry.compressedSize;
    for (;;) {
        // Refilled only once zlib has used up the buffer, because the read overwrites it from the
        // start.
        if (zs.avail_in == 0 && inLeft > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(inLeft, in.size()));
            if (!plat::ReadAt(fd, inOffset, in.data(), chunk)) return Fail(entry, "cannot read its data");
            inOffset += chunk;
            inLeft -= chunk;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(chunk);
        }
        if (zs.avail_out == 0) {
            // A full block at the cap means the one extra byte was written, so the stream is
            // longer than declared.
            if (zs.total_out >= most)
                return Fail(entry,
                            "inflates past its declared size of " + std::to_string(entry.uncompressedSize) + " bytes");
            capacity = std::min(most, capacity * 2);
            out.resize(capacity);
            // resize may have moved the block, so the write position is worked out again from the
            // bytes already produced.
            zs.next_out = out.data() + zs.total_out;
            zs.avail_out = static_cast<uInt>(capacity - zs.total_out);
        }
        const int ret = inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) break;
        if (ret == Z_OK) continue;
        // Z_BUF_ERROR means no progress was possible; with no input left to give, the stream is
        // cut short. An entry with no compressed bytes at all ends here too.
        if (ret == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)
            return Fail(entry, "its data end inside the deflate stream");
        // Here the stall can be cured: the top of the loop reads more input or enlarges the
        // output.
        if (ret == Z_BUF_ERROR && (zs.avail_out == 0 || (zs.avail_in == 0 && inLeft > 0))) continue;
        return Fail(entry, std::string("its data are no deflate stream (") + (zs.msg ? zs.msg : "zlib error") + ")");
    }
    // Catches a stream that ends early, and one that ends exactly on the extra byte, which leaves
    // the loop before the check for a full block.
    if (zs.total_out != entry.uncompressedSize)
        return Fail(entry, "inflates to " + std::to_string(zs.total_out) + " bytes instead of the declared " +
                               std::to_string(entry.uncompressedSize));
    // Cuts off the unused tail of the block; the CRC-32 in ExtractOnce runs over out.size() bytes.
    out.resize(zs.total_out);
    return true;
}
