// Archive: one ZIP archive of game data. Open reads the end record and the
// central directory (nothing else); Extract reads one entry's local header
// and data and returns its bytes in memory, stored (method 0) or deflated
// (method 8). Nothing is written to disk. The file is open only while Open
// or Extract reads it, so that a folder of thousands of archives holds no
// descriptor between reads; a file whose size changed since Open is
// refused. When the system refuses a descriptor, the entry says so. The
// records are decoded and checked by the record layer (zip_records.h).
//
// Archives come from users and may be broken or hostile. Open refuses (log
// entry, false) an archive without an end record in its last 64 KiB, a
// ZIP64 or multi-disk archive, and a central directory that does not lie
// between its stated offset and the end record or whose records run out of
// it. Single entries are left out with a log entry, the rest staying
// usable: an unusable name (see file_name::Problem), data said to reach
// past the directory, ZIP64 sizes, and entries whose data ranges overlap
// (both of them), so that no byte of the file is inflated twice: the bytes
// all entries can expand to stay within the deflate limit of the file's own
// size. Directory entries are skipped quietly.
//
// Extract refuses (log entry, false, the archive still usable) an entry
// whose local header is missing or names another file, whose data run past
// the next entry, that is encrypted or uses another method, whose data end
// early or are not a deflate stream, that inflates to more or fewer bytes
// than declared (inflation stops one byte past the declared size, so a zip
// bomb costs no more than its declared size), or whose CRC-32 differs. It
// also refuses an entry over the size limit of its kind (read_limits.h),
// by its declared size before inflating and by what it inflates to while
// inflating, and one the load's inflation budget has no room for. An entry
// that failed once is remembered: later calls give false at once, with no
// second inflation, writing the first failure's entry again.
//
// Names are looked up through a hash map of their normalised form
// (file_name.h); of two entries with the same normalised name the first in
// the central directory is found. Extract only reads the file (pread), so
// several threads may extract from one archive at once (the log, which a
// failure writes to, is not made for several threads).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/read_limits.h"
#include "files/zip_records.h"

class Archive {
public:
    struct Entry {
        std::string name;        // as stored ('\' kept)
        std::string normalized;  // file_name::Normalize(name)
        uint32_t method = 0;
        uint32_t flags = 0;  // general purpose bits; bit 0 = encrypted
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint32_t localHeaderOffset = 0;
        // Where the next entry's local header or the central directory
        // starts: the entry's data must end there.
        uint32_t limit = 0;
    };

    // How far back from the end the end record is looked for: its own size
    // plus the longest comment.
    static constexpr uint32_t kEndSearchSpan = zip_records::kEndSearchSpan;

    Archive() = default;
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Reads the archive's directory (the file is closed again before this
    // returns). False (logged) when it is no usable archive.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }

    const std::string& Path() const { return path_; }
    // The usable entries, in central directory order.
    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry of a name (normalised here), or null.
    const Entry* Find(std::string_view name) const;

    // The bytes of an entry of this archive, in out (replaced). False
    // (logged) on any fault; out is then empty. budget, when given, is the
    // load's inflation budget the entry's declared size is taken from.
    bool Extract(const Entry& entry, std::vector<uint8_t>& out, InflateBudget* budget = nullptr) const;
    // Whether an Extract of the entry failed before.
    bool HasFailed(const Entry& entry) const;

private:
    bool ReadDirectory(int fd, uint64_t fileSize);
    // The archive's file opened for one read (its size checked against
    // Open's), or -1 after a log entry under operation.
    int OpenFile(const char* operation, const std::string& what) const;
    bool ExtractOnce(const Entry& entry, std::vector<uint8_t>& out, InflateBudget* budget) const;
    bool Inflate(int fd, const Entry& entry, uint64_t dataOffset, uint64_t limit, std::vector<uint8_t>& out,
                 InflateBudget* budget) const;
    bool Fail(const Entry& entry, const std::string& why) const;

    std::string path_;
    uint64_t size_ = 0;
    bool open_ = false;
    std::vector<Entry> entries_;
    // One flag per entry: set once its Extract failed, with why.
    std::unique_ptr<std::atomic<bool>[]> failed_;
    mutable std::mutex failuresMutex_;
    mutable std::unordered_map<size_t, std::string> failures_;
    std::unordered_map<std::string, uint32_t> index_;  // normalised name -> entry
};
