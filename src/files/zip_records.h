// ZipRecords: the records of a ZIP archive (end record, central directory
// records, local headers) read from their bytes, and the checks both archive
// readers make on them (Archive in memory, IZipFile to temporary files).
//
// The functions here only decode and check; they log nothing. Each reader
// says in its own words, in its own log entries, what a failed check means
// for it, so that the two keep their texts. Every function reads only the
// bytes it is given or asks for: a caller hands in at least the record's
// fixed size, and the variable parts (name, extra field, comment) are
// measured against what the caller has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zip_records {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kZip64LocatorSize = 20;
// The end record is followed by at most its comment, whose length is 16 bits.
constexpr size_t kMaxComment = 65535;
// How far back from the end the end record can lie.
constexpr size_t kEndSearchSpan = kEndSize + kMaxComment;

// General purpose bit 0.
constexpr uint32_t kEncrypted = 1;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosArchive = 0x20;
constexpr uint32_t kHostUnix = 3;

uint16_t U16(const uint8_t* p);
uint32_t U32(const uint8_t* p);

struct EndRecord {
    uint64_t position = 0;  // of its signature, in the file
    uint16_t disk = 0;
    uint16_t directoryDisk = 0;
    uint16_t diskRecords = 0;
    uint16_t total = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    uint16_t commentLength = 0;
    bool zip64Locator = false;  // a ZIP64 locator lies right before it
};

// Which signature in the file's tail is taken as the end record.
enum class EndSearch {
    kCommentFits,    // the last one whose comment ends within the file
    kLastSignature,  // the last one, whatever its comment length says
};

// Looks for the end record in tail, the last span bytes of the file, which
// start at tailStart; only a comment may follow it, so a span longer than
// kEndSearchSpan is looked at from its last kEndSearchSpan bytes. False when
// there is none.
bool FindEndRecord(const uint8_t* tail, size_t span, uint64_t tailStart, EndSearch search, EndRecord& out);
// A directory offset or size of 0xFFFFFFFF, or a locator: a ZIP64 archive.
// A count of 0xFFFF is no sign of ZIP64 by itself: it is also the most
// entries a plain end record counts.
bool IsZip64(const EndRecord& end);
// Disk numbers other than 0, or a disk count that is not the total.
bool SpansDisks(const EndRecord& end);

struct CentralRecord {
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;

    // The record's whole length: fixed part, name, extra field, comment.
    size_t Size() const { return kCentralSize + nameLength + extraLength + commentLength; }
    bool IsText() const { return (internalAttributes & 1) != 0; }
};

// The fixed part of a central record from kCentralSize bytes at p; false
// when the signature is not there.
bool ReadCentralRecord(const uint8_t* p, CentralRecord& out);
// A size or offset of 0xFFFFFFFF: the real one is in a ZIP64 extra field.
bool HasZip64Fields(const CentralRecord& record);
// Marked as a folder by MS-DOS attributes and holding nothing.
bool IsDosFolder(const CentralRecord& record);
// A plain file by its attributes: Unix-made entries carry the file mode in
// the high half of the external attributes; other hosts use the MS-DOS
// archive attribute.
bool IsPlainFile(const CentralRecord& record);

struct LocalRecord {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;

    // Where the data of a header at offset start.
    uint64_t DataOffset(uint64_t offset) const { return offset + kLocalSize + nameLength + extraLength; }
};

// The fixed part of a local header from kLocalSize bytes at p; false when
// the signature is not there.
bool ReadLocalRecord(const uint8_t* p, LocalRecord& out);

// The byte range [start, end) an entry claims in the file, and the entry.
struct Claim {
    uint64_t start = 0;
    uint64_t end = 0;
    size_t index = 0;
};
// Sorts claims by start and marks (by entry index, count entries) every
// entry whose claim overlaps another's: both sides of an overlap are marked,
// so that no byte of the file serves two entries.
std::vector<bool> FindOverlaps(std::vector<Claim>& claims, size_t count);

// Reads count bytes at offset into out; false when they cannot be read.
using ByteReader = std::function<bool(uint64_t offset, void* out, size_t count)>;
// The last position p with lower <= p <= from where the 4 signature bytes
// start, read backwards in chunks (one read per 4 KiB); -1 when there is
// none or the bytes cannot be read.
int64_t FindSignatureBackwards(const ByteReader& read, uint32_t signature, int64_t from, int64_t lower);

}  // namespace zip_records
