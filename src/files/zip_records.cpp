// The ZIP record layer: decoding of the end, central and local records, the
// end record search, the overlap check and the backwards signature search.
#include "files/zip_records.h"

#include <algorithm>

namespace zip_records {

namespace {

// Turns raw bytes of ZIP records into plain structs and answers questions about those structs,
// keeping no state between calls. The numbers passed to U16 and U32 are byte positions within a
// record, so each reader checks the signature first and fills its output only after a match. The
// two searches work from the end of their range towards its start, one over bytes already in
// memory, the other through a read callback.
constexpr size_t kSearchChunk = 4096;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixRegular = 0100000;

}  // namespace

// Joins the bytes low one first, whatever the host's byte order, and needs no alignment: 50 4B
// gives 0x4B50.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t U32(const uint8_t* p) {
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool FindEndRecord(const uint8_t* tail, size_t span, uint64_t tailStart, EndSearch search, EndRecord& out) {
    if (span > kEndSearchSpan) {
        // Moving tail and tailStart by the same amount keeps tailStart + p a true file offset.
        tail += span - kEndSearchSpan;
        tailStart += span - kEndSearchSpan;
        span = kEndSearchSpan;
    }
    if (span < kEndSize) return false;
    // The unsigned p is tested before it is decremented, so position 0 is still examined and p
    // never wraps inside the body. With span 22 the loop runs once, at p = 0.
    for (size_t p = span - kEndSize + 1; p-- > 0;) {
        if (U32(tail + p) != kEndSignature) continue;
        const uint8_t* e = tail + p;
        // With span 100, a signature at 70 and a comment length of 10, the record would end at
        // 102, so the search goes on to earlier bytes. A comment ending before the end of the span
        // is accepted.
        if (search == EndSearch::kCommentFits && p + kEndSize + U16(e + 20) > span) continue;
        out.position = tailStart + p;
        out.disk = U16(e + 4);
        out.directoryDisk = U16(e + 6);
        out.diskRecords = U16(e + 8);
        out.total = U16(e + 10);
        out.directorySize = U32(e + 12);
        out.directoryOffset = U32(e + 16);
        out.commentLength = U16(e + 20);
        // The test of p comes first so that the signature read cannot start before tail.
        out.zip64Locator = p >= kZip64LocatorSize && U32(e - kZip64LocatorSize) == kZip64LocatorSignature;
        return true;
    }
    return false;
}

bool IsZip64(const EndRecord& end) {
    return end.zip64Locator || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF;
}

bool SpansDisks(const EndRecord& end) {
    return end.disk != 0 || end.directoryDisk != 0 || end.diskRecords != end.total;
}

bool ReadCentralRecord(const uint8_t* p, CentralRecord& out) {
    if (U32(p) != kCentralSignature) return false;
    out.versionMadeBy = U16(p + 4);
    out.flags = U16(p + 8);
    out.method = U16(p + 10);
    out.crc = U32(p + 16);
    out.compressedSize = U32(p + 20);
    out.uncompressedSize = U32(p + 24);
    out.nameLength = U16(p + 28);
    out.extraLength = U16(p + 30);
    out.commentLength = U16(p + 32);
    out.internalAttributes = U16(p + 36);
    out.externalAttributes = U32(p + 38);
    out.localHeaderOffset = U32(p + 42);
    return true;
}

bool HasZip64Fields(const CentralRecord& record) {
    return record.compressedSize == 0xFFFFFFFF || record.uncompressedSize == 0xFFFFFFFF ||
           record.localHeaderOffset == 0xFFFFFFFF;
}

bool IsDosFolder(const CentralRecord& record) {
    return (record.externalAttributes & kDosDirectory) && record.compressedSize == 0 && record.uncompressedSize == 0;
}

bool IsPlainFile(const CentralRecord& record) {
    const uint32_t external = record.externalAttributes;
    // The high byte of versionMadeBy is the host system. For 0x0314 it is 3, and external
    // attributes of 0x81A40000 then give mode 0100644, whose type bits are 0100000, a regular
    // file.
    if ((record.versionMadeBy >> 8) == kHostUnix) {
        const uint32_t type = (external >> 16) & kUnixTypeMask;
        if (type == kUnixRegular) return true;
        // Some writers leave the type bits empty: anything not marked as a
        // directory is then taken as a file.
        return type == 0 && (external & kDosDirectory) == 0;
    }
    return (external & kDosArchive) != 0;
}

bool ReadLocalRecord(const uint8_t* p, LocalRecord& out) {
    if (U32(p) != kLocalSignature) return false;
    out.flags = U16(p + 6);
    out.method = U16(p + 8);
    out.crc = U32(p + 14);
    out.compressedSize = U32(p + 18);
    out.uncompressedSize = U32(p + 22);
    out.nameLength = U16(p + 26);
    out.extraLength = U16(p + 28);
    return true;
}

// Reorders the caller's claims, while the result is addressed by Claim::index, which must
// therefore be below count.
std::vector<bool> FindOverlaps(std::vector<Claim>& claims, size_t count) {
    std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.start < b.start; });
    std::vector<bool> overlaps(count, false);
    // reach: the claim reaching furthest so far; any later start before its
    // end overlaps it.
    for (size_t i = 1, reach = 0; i < claims.size(); ++i) {
        // Comparing with the furthest reach, not the previous claim, matters for nested ranges:
        // after [0,100) and [10,20), the claim [50,60) still collides with the first. Ends are
        // exclusive, so a claim starting at 100 would not.
        if (claims[i].start < claims[reach].end) overlaps[claims[i].index] = overlaps[claims[reach].index] = true;
        if (claims[i].end > claims[reach].end) reach = i;
    }
    return overlaps;
}

int64_t FindSignatureBackwards(const ByteReader& read, uint32_t signature, int64_t from, int64_t lower) {
    if (lower < 0) lower = 0;
    // The 3 extra bytes hold the rest of a signature that starts at the last position of a chunk.
    uint8_t buf[kSearchChunk + 3];
    int64_t pos = from;
    while (pos >= lower) {
        // From 9999 down to 0 the chunks start at 5904, 1808 and 0, reading 4099, 4099 and 1811
        // bytes. Neighbouring reads share 3 bytes, so a signature across a chunk border is found.
        // The 3 bytes after from must be readable too, or the first read fails.
        const int64_t first = std::max(lower, pos - static_cast<int64_t>(kSearchChunk) + 1);
        const size_t count = static_cast<size_t>(pos - first) + 4;
        if (first < 0 || !read(static_cast<uint64_t>(first), buf, count)) return -1;
        for (int64_t p = pos; p >= first; --p) {
            if (U32(buf + (p - first)) == signature) return p;
        }
        pos = first - 1;
    }
    return -1;
}

}  // namespace zip_records
