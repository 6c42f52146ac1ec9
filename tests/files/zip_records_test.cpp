// The ZIP record layer and the two readers above it on damaged and hostile
// archives. Each case is written once and run through both readers, with
// what each of them must do: Archive (the file system's, which refuses an
// archive by its end record and directory and single entries by their
// central records) and IZipFile (the texture archives', which also reads
// every local header when it opens). Every refusal is a log entry and a
// false result, never a crash or an endless walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "files/archive.h"
#include "files/zip_file.h"
#include "files/zip_records.h"
#include "image/extract_root.h"
#include "image/zip_writer.h"

using namespace ziptest;
using namespace zip_records;

namespace {

// The pointer aims into the string's own storage, so it holds good only while that string lives
// unchanged. Callers keep the archive in a named variable for that reason.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// What one reader does with an archive: opens it (and logs exactly log), or
// refuses it with exactly that log.
struct Outcome {
    // The value Open must return, which for Archive must also be what IsOpen says afterwards.
    bool opens;
    // Compared with the whole captured text, not searched for in it, so an extra entry fails the
    // case just as a missing one does. An empty string means nothing may be logged.
    std::string log;
};

// The file name is fixed in the text, so the case loop must write its archive as h.zip. The
// newline in front belongs to the expected text because the captured log puts one before an entry.
Outcome ArchiveRefuses(const std::string& why) { return {false, "\n[Archive::Open] archive \"h.zip\" : " + why}; }
// A damaged entry does not cost the archive: Open still returns true, and the log holds a single
// entry naming what was passed over.
Outcome ArchiveSkips(const std::string& name, const std::string& why) {
    return {true, "\n[Archive::Open] entry \"" + name + "\" of \"h.zip\" skipped : " + why};
}
// IZipFile logs twice on a refusal, first the reason from ReadFilesInfo and then the failure of
// Open. Both entries and their order are part of the comparison.
Outcome ZipRefuses(const std::string& why) {
    return {false, "\n[IZipFile::ReadFilesInfo] " + why + "\n[IZipFile::Open] file \"h.zip\" : Cannot read files info"};
}
const Outcome kOpens = {true, ""};

// The longest comment, opening with a false end record whose own comment
// would run past the file.
std::string LongComment() {
    // These 22 bytes have the shape of a whole end record: signature, 16 zero bytes for the
    // numbers, then a comment length of 0xFFFF. Only kMaxComment - 22 bytes follow, so the claimed
    // comment cannot fit. The explicit length of 4 and the counted zeros keep the string from
    // ending early.
    std::string comment = std::string("PK\x05\x06", 4) + std::string(16, '\0') + "\xFF\xFF";
    return comment + std::string(kMaxComment - comment.size(), 'c');
}

// The archives the cases damage.
enum class Base {
    kTwo,    // a.tga (MS-DOS made, 100 bytes), b.tga (Unix made, 50 bytes)
    kThree,  // folder/sub/{a,b,c}.txt, names long enough for a fourth bare record
};

// One row of the damage table: make turns a base archive into the damaged one, and the two
// outcomes say what the readers must do with the same bytes. Some rows ignore the base they are
// given and build their own archive.
struct HostileCase {
    const char* label;
    Base base;
    // Takes the bytes by value, so the damage stays in the copy and the fixture's archive is whole
    // again for the next row.
    std::function<std::string(std::string, const Layout&)> make;
    Outcome archive;
    Outcome zip;
};

// Returns the bytes with one 16- or 32-bit field set.
std::function<std::string(std::string, const Layout&)> With16(std::function<size_t(const Layout&)> at, uint32_t v) {
    // The offset comes as a function of the layout because the row names its base archive
    // separately; at is called when the case runs, with the layout that belongs to those bytes.
    // Both captures are copies, so the returned function does not depend on With16's arguments
    // staying alive.
    return [at, v](std::string b, const Layout& l) {
        Set16(b, at(l), v);
        return b;
    };
}
std::function<std::string(std::string, const Layout&)> With32(std::function<size_t(const Layout&)> at, uint32_t v) {
    return [at, v](std::string b, const Layout& l) {
        Set32(b, at(l), v);
        return b;
    };
}

// Holds two undamaged archives in memory, built anew for each test, along with the layouts that
// say where their records lie. Tests damage copies of them and write those out for the readers.
class ZipRecordsTest : public ExtractRootTest {
protected:
    void SetUp() override {
        // This override replaces the base's SetUp, so the base must be called by hand before a
        // test uses what it prepares.
        ExtractRootTest::SetUp();
        // The two records are 46 + 5 = 51 bytes each, 102 in all. Three bare records of 46 would
        // need 138, so a raised count cannot fit in this directory.
        two = Build({DosFile("a.tga", std::string(100, 'a')), UnixFile("b.tga", std::string(50, 'b'))}, "", &twoLay);
        // Names of 16 bytes make records of 46 + 16 = 62 bytes, 186 in all. Four bare records need
        // 184, so a count of four passes a check on size alone and has to be caught while the
        // records are read.
        three = Build(
            {DosFile("folder/sub/a.txt", "aaaa"), DosFile("folder/sub/b.txt", "bb"), DosFile("folder/sub/c.txt", "c")},
            "", &threeLay);
    }

    std::string two, three;
    // Each layout describes the string of the same name; using one with the other's bytes would
    // damage the wrong places.
    Layout twoLay, threeLay;
};

// The records of a written archive decode to what was written.
TEST_F(ZipRecordsTest, RecordsDecodeTheirFields) {
    EndRecord e;
    ASSERT_TRUE(FindEndRecord(Bytes(three), three.size(), 0, EndSearch::kCommentFits, e));
    EXPECT_EQ(e.position, threeLay.endRecord);
    EXPECT_EQ(e.total, 3);
    EXPECT_EQ(e.diskRecords, 3);
    EXPECT_EQ(e.directoryOffset, threeLay.centralStart);
    // The directory ends exactly where the end record begins, so its size is the distance between
    // the two.
    EXPECT_EQ(e.directorySize, threeLay.endRecord - threeLay.centralStart);
    EXPECT_FALSE(IsZip64(e));
    EXPECT_FALSE(SpansDisks(e));

    CentralRecord c;
    ASSERT_TRUE(ReadCentralRecord(Bytes(two) + twoLay.central[1], c));
    // The high byte of this field names the host system, which decides how the external attributes
    // are to be read.
    EXPECT_EQ(c.versionMadeBy >> 8, ziptest::kHostUnix);
    EXPECT_EQ(c.nameLength, 5);
    EXPECT_EQ(c.uncompressedSize, 50u);
    EXPECT_EQ(c.compressedSize, 50u);
    EXPECT_EQ(c.crc, Crc32(std::string(50, 'b')));
    EXPECT_EQ(c.localHeaderOffset, twoLay.local[1]);
    // The record's full length is its fixed part plus its variable fields. Here that is just the
    // five bytes of "b.tga", as the record has no extra field and no comment.
    EXPECT_EQ(c.Size(), kCentralSize + 5);
    EXPECT_TRUE(IsPlainFile(c));
    EXPECT_FALSE(IsDosFolder(c));
    EXPECT_FALSE(HasZip64Fields(c));
    // A local header stands at this place, so the central reader must refuse it by its signature.
    // The last check below is the same test the other way round.
    EXPECT_FALSE(ReadCentralRecord(Bytes(two) + twoLay.local[1], c));

    LocalRecord h;
    ASSERT_TRUE(ReadLocalRecord(Bytes(two) + twoLay.local[1], h));
    EXPECT_EQ(h.nameLength, 5);
    EXPECT_EQ(h.uncompressedSize, 50u);
    // The local record does not know its own position, so the caller passes it in, and DataOffset
    // adds the header and its variable fields to reach the first data byte.
    EXPECT_EQ(h.DataOffset(twoLay.local[1]), twoLay.data[1]);
    EXPECT_FALSE(ReadLocalRecord(Bytes(two) + twoLay.central[1], h));
}

// A false end record in the comment whose own comment would run past the
// file: Archive passes over it to the real one, IZipFile takes the last.
TEST_F(ZipRecordsTest, TheTwoEndSearchesDifferOnlyOnCommentsThatDoNotFit) {
    // The same false record as in LongComment but with 100 bytes behind it, far fewer than the
    // 65535 it claims.
    std::string comment = std::string("PK\x05\x06", 4) + std::string(16, '\0') + "\xFF\xFF";
    comment += std::string(100, 'c');
    Layout lay;
    const std::string bytes = Build({DosFile("a.txt", "here")}, comment, &lay);
    EndRecord fits, last;
    ASSERT_TRUE(FindEndRecord(Bytes(bytes), bytes.size(), 0, EndSearch::kCommentFits, fits));
    ASSERT_TRUE(FindEndRecord(Bytes(bytes), bytes.size(), 0, EndSearch::kLastSignature, last));
    EXPECT_EQ(fits.position, lay.endRecord);
    // The false record opens the comment, and the comment starts right behind the true end record,
    // hence a distance of exactly kEndSize.
    EXPECT_EQ(last.position, lay.endRecord + kEndSize);
    // Given from an offset, the positions are the file's.
    ASSERT_TRUE(FindEndRecord(Bytes(bytes) + 10, bytes.size() - 10, 10, EndSearch::kCommentFits, fits));
    EXPECT_EQ(fits.position, lay.endRecord);
    // The record may lie no further back than its longest comment.
    const std::string far = Build({DosFile("a.txt", "here")}) + std::string(kMaxComment + 1, 'x');
    EXPECT_FALSE(FindEndRecord(Bytes(far), far.size(), 0, EndSearch::kLastSignature, last));
    // One byte less than an end record needs: the search must answer false for such a buffer
    // instead of looking for a place to start.
    EXPECT_FALSE(FindEndRecord(Bytes(far), kEndSize - 1, 0, EndSearch::kLastSignature, last));
}

TEST_F(ZipRecordsTest, EndRecordMarksOfZip64AndDisks) {
    struct Mark {
        const char* label;
        std::function<void(EndRecord&)> set;
        bool zip64, disks;
    };
    // Each row changes one thing in a plain record. A count of 0xFFFF on both sides is no ZIP64
    // mark, since an archive can really hold 65535 records, while 0xFFFFFFFF as offset or size is
    // one. The last row leaves the total at 3 and says 2 for this disk, so the rest would have to
    // lie elsewhere.
    const Mark marks[] = {
        {"locator", [](EndRecord& e) { e.zip64Locator = true; }, true, false},
        {"offset 0xFFFFFFFF", [](EndRecord& e) { e.directoryOffset = 0xFFFFFFFF; }, true, false},
        {"size 0xFFFFFFFF", [](EndRecord& e) { e.directorySize = 0xFFFFFFFF; }, true, false},
        {"count 0xFFFF on both", [](EndRecord& e) { e.total = e.diskRecords = 0xFFFF; }, false, false},
        {"disk 1", [](EndRecord& e) { e.disk = 1; }, false, true},
        {"directory disk 1", [](EndRecord& e) { e.directoryDisk = 1; }, false, true},
        {"disk count not the total", [](EndRecord& e) { e.diskRecords = 2; }, false, true},
    };
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.label);
        EndRecord e;
        // The two counts start out equal, since a difference between them is itself a sign of
        // several disks.
        e.total = e.diskRecords = 3;
        m.set(e);
        EXPECT_EQ(IsZip64(e), m.zip64);
        EXPECT_EQ(SpansDisks(e), m.disks);
    }
}

TEST_F(ZipRecordsTest, FileAttributesByHost) {
    struct Attributes {
        uint16_t host;
        uint32_t external;
        bool plain;
    };
    // The same attributes mean different things by host: zero is a plain file from Unix but not
    // from MS-DOS, where the archive bit has to be set. The MS-DOS directory bit rules a file out
    // even for a Unix host. Mode 0120777 is a symbolic link, which must not pass as a plain file.
    const Attributes cases[] = {
        {kHostDos, ziptest::kDosArchive, true},
        {kHostDos, 0, false},
        {kHostDos, ziptest::kDosDirectory, false},
        {ziptest::kHostUnix, kUnixFile, true},
        {ziptest::kHostUnix, kUnixDir, false},
        {ziptest::kHostUnix, 0, true},
        {ziptest::kHostUnix, ziptest::kDosDirectory, false},
        {ziptest::kHostUnix, UnixMode(0120777), false},
    };
    for (const Attributes& a : cases) {
        CentralRecord c;
        // The host goes into the high byte, where the attribute checks look for it; the low byte
        // is the same for every row.
        c.versionMadeBy = static_cast<uint16_t>(a.host << 8 | 20);
        c.externalAttributes = a.external;
        EXPECT_EQ(IsPlainFile(c), a.plain) << a.host << " " << a.external;
    }
    CentralRecord folder;
    folder.externalAttributes = ziptest::kDosDirectory;
    EXPECT_TRUE(IsDosFolder(folder));
    // A folder has no content, so the directory bit together with a single byte of data no longer
    // counts as a folder.
    folder.uncompressedSize = 1;
    EXPECT_FALSE(IsDosFolder(folder));
}

TEST_F(ZipRecordsTest, OverlappingClaimsMarkBothSides) {
    struct Overlaps {
        const char* label;
        std::vector<Claim> claims;
        std::vector<bool> marked;
    };
    // A claim is start, end and the entry's index, with the end not included: 0 to 10 and 10 to 20
    // are neighbours, 0 to 11 and 10 to 20 overlap. In the long row, 30 to 40 does not touch 10 to
    // 20 before it but lies within 0 to 50, so comparing neighbours alone would miss it. Empty
    // claims cover no byte and mark nothing.
    const Overlaps cases[] = {
        {"none", {{0, 10, 0}, {10, 20, 1}, {20, 30, 2}}, {false, false, false}},
        {"neighbours", {{0, 11, 0}, {10, 20, 1}, {20, 30, 2}}, {true, true, false}},
        {"the same range", {{5, 9, 0}, {5, 9, 1}}, {true, true}},
        {"out of order, one inside a long one", {{20, 30, 0}, {0, 100, 1}, {200, 210, 2}}, {true, true, false}},
        {"a long one reaching over two",
         {{0, 50, 0}, {10, 20, 1}, {30, 40, 2}, {50, 60, 3}},
         {true, true, true, false}},
        {"empty claims at one place", {{10, 10, 0}, {10, 10, 1}}, {false, false}},
    };
    for (const Overlaps& c : cases) {
        SCOPED_TRACE(c.label);
        // FindOverlaps reorders the list it is given, so it gets a copy. The marks follow the
        // index held in each claim, not its place in the list, which is why the row given out of
        // order still expects marks 0 and 1.
        std::vector<Claim> claims = c.claims;
        EXPECT_EQ(FindOverlaps(claims, c.marked.size()), c.marked);
        // The reordering is part of what is checked: afterwards the claims stand by rising start.
        for (size_t i = 1; i < claims.size(); ++i) EXPECT_LE(claims[i - 1].start, claims[i].start);
    }
}

// The backwards search reads in chunks: signatures on chunk edges are found,
// the lower bound is kept, and a failed read ends the search.
TEST_F(ZipRecordsTest, TheBackwardsSearchFindsSignaturesAcrossChunks) {
    std::string bytes(10000, 'x');
    const auto put = [&](size_t at) { std::memcpy(&bytes[at], "PK\x01\x02", 4); };
    // Places picked around multiples of 4096: the very start, one signature ending right at 4096,
    // one beginning there, and one whose first byte is the last before 8192.
    for (size_t at : {0u, 4092u, 4096u, 8191u}) put(at);
    // Just below the first chunk read from the top (5901 to 9996).
    std::memcpy(&bytes[5900], "PK\x03\x04", 4);
    // Counts the reads, so the checks below can tell a search in chunks from one that reads byte
    // by byte or covers the same ground again.
    int reads = 0;
    const ByteReader read = [&](uint64_t offset, void* out, size_t count) {
        ++reads;
        // A range past the end fails as a whole and copies nothing, which is how the last check
        // makes the search meet a failed read.
        if (offset + count > bytes.size()) return false;
        std::memcpy(out, bytes.data() + offset, count);
        return true;
    };
    // The highest place where a four-byte signature still fits, 9996. It is signed to match the
    // search, whose answer for nothing found is -1.
    const int64_t top = static_cast<int64_t>(bytes.size()) - 4;
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, top, 0), 8191);
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, 8190, 0), 4096);
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, 4096, 0), 4096);
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, 4095, 0), 4092);
    // The signature at 0 lies below the lower bound of 1 and must not be reported. With -5 on the
    // next line the bound is below the file's start, and the search stops at 0 and finds it.
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, 4091, 1), -1);
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, 4091, -5), 0);
    reads = 0;
    EXPECT_EQ(FindSignatureBackwards(read, kLocalSignature, top, 0), 5900);
    // The first read covers starts from 5901 to 9996, so 5900 needs the second. Its four bytes lie
    // across the edge between the two chunks, and the match must not be lost there.
    EXPECT_EQ(reads, 2);
    reads = 0;
    EXPECT_EQ(FindSignatureBackwards(read, kEndSignature, top, 0), -1);
    // The starts searched are 5901 to 9996, 1805 to 5900, and 0 to 1804.
    EXPECT_EQ(reads, 3);  // 10000 bytes in chunks of 4096
    // Starting at 10000 asks for bytes past the end, so the read fails and the answer is -1,
    // although signatures lie further down.
    EXPECT_EQ(FindSignatureBackwards(read, kCentralSignature, static_cast<int64_t>(bytes.size()), 0), -1);
}

TEST_F(ZipRecordsTest, EachReaderRefusesOrOpensDamagedDirectoriesAsItMust) {
    // These three helpers turn a field's offset within a record into its place in the file. They
    // return a function of the layout, which is the form With16 and With32 take.
    const auto end = [](size_t at) { return [at](const Layout& l) -> size_t { return l.endRecord + at; }; };
    const auto central = [](size_t i, size_t at) {
        return [i, at](const Layout& l) -> size_t { return l.central[i] + at; };
    };
    const auto local = [](size_t i, size_t at) {
        return [i, at](const Layout& l) -> size_t { return l.local[i] + at; };
    };
    // The texts are compared letter by letter, so they are spelled exactly as the readers log
    // them.
    const std::string kNoEnd = "no end of central directory record";
    const std::string kZipNoEnd = "cannot found END CENTRAL DIRECTORY";
    const std::string kZipNoRecord = "cannot found a CENTRAL DIRECTORY";
    const std::string kDisks = "archives on several disks are not handled";
    const std::string kOutside = "the central directory lies outside the archive";
    const std::string kPastDirectory = "its data reach past the central directory";
    // Rows follow the path of a reader: end record, directory, count, central records, local
    // headers. Offsets count from the record's start. End record: 4 disk, 8 records on this disk,
    // 10 total, 12 directory size, 16 directory offset. Central: 20 and 24 sizes, 28 name, 30
    // extra and 32 comment length, 42 local header. Local: 18 and 22 sizes, 26 name and 28 extra
    // length.
    const HostileCase cases[] = {
        // The end record.
        {"ten bytes", Base::kThree,
         [](std::string, const Layout&) { return std::string("PK\x03\x04", 4) + std::string(6, 0); },
         ArchiveRefuses(kNoEnd), ZipRefuses(kZipNoEnd)},
        {"shorter than an end record", Base::kTwo,
         [](std::string, const Layout&) { return std::string("PK\x03\x04", 4) + std::string(10, 0); },
         ArchiveRefuses(kNoEnd), ZipRefuses(kZipNoEnd)},
        {"end record inside the last 22 bytes", Base::kTwo,
         [](std::string, const Layout&) {
             // The file has 27 bytes, enough for an end record, but the signature stands at 10 and
             // the record would need to run to 32. A signature alone must not be taken for a
             // record.
             return std::string("PK\x03\x04", 4) + std::string(6, 0) + std::string("PK\x05\x06", 4) +
                    std::string(13, 0);
         },
         ArchiveRefuses(kNoEnd), ZipRefuses(kZipNoEnd)},
        {"no end record", Base::kTwo,
         [](std::string b, const Layout& l) { return b.substr(0, l.endRecord) + std::string(30, 0); },
         ArchiveRefuses(kNoEnd), ZipRefuses(kZipNoEnd)},
        {"end record cut off", Base::kThree,
         [](std::string b, const Layout& l) { return b.substr(0, l.endRecord + 10); }, ArchiveRefuses(kNoEnd),
         ZipRefuses(kZipNoEnd)},
        // A false end record inside the longest comment, whose own comment
        // would not fit: Archive looks past it, IZipFile takes it.
        {"a false end record in the longest comment", Base::kThree,
         [](std::string, const Layout&) { return Build({DosFile("a.txt", "here")}, LongComment()); }, kOpens,
         ZipRefuses("CENTRAL DIRECTORY is empty")},
        {"one byte more trailing data than a comment may be", Base::kThree,
         [](std::string, const Layout&) { return Build({DosFile("a.txt", "here")}, LongComment()) + "x"; },
         ArchiveRefuses(kNoEnd), ZipRefuses("CENTRAL DIRECTORY is empty")},
        {"directory offset 0xFFFFFFFF", Base::kThree, With32(end(16), 0xFFFFFFFF),
         ArchiveRefuses("ZIP64 archives are not handled"), kOpens},
        {"ZIP64 locator before the end record", Base::kThree,
         [](std::string b, const Layout& l) {
             // The locator's 20 bytes push the end record on while the directory size stays as it
             // was. Counted back from the end record, that size no longer reaches the first
             // central record.
             return b.substr(0, l.endRecord) + std::string("PK\x06\x07", 4) + std::string(16, 0) +
                    b.substr(l.endRecord);
         },
         ArchiveRefuses("ZIP64 archives are not handled"), ZipRefuses(kZipNoRecord)},
        {"second disk", Base::kThree, With16(end(4), 1), ArchiveRefuses(kDisks), kOpens},
        // The directory's place and size.
        {"directory size 0", Base::kTwo, With32(end(12), 0),
         ArchiveRefuses("the central directory is too short for its 2 records"),
         ZipRefuses("CENTRAL DIRECTORY is empty")},
        {"directory larger than the archive", Base::kTwo,
         [](std::string b, const Layout& l) {
             // One byte more than lies in front of the end record, the smallest size that cannot
             // be true wherever the directory starts.
             Set32(b, l.endRecord + 12, l.endRecord + 1);
             return b;
         },
         ArchiveRefuses(kOutside), ZipRefuses("CENTRAL DIRECTORY exceeds the archive")},
        {"directory reaching into the end record", Base::kThree,
         [](std::string b, const Layout& l) {
             // Offset plus size now ends one byte inside the end record, which Archive refuses.
             // Counted back from the end record, the same size still takes in the whole directory,
             // and IZipFile opens.
             Set32(b, l.endRecord + 12, l.endRecord - l.centralStart + 1);
             return b;
         },
         ArchiveRefuses(kOutside), kOpens},
        {"directory offset past the end", Base::kThree,
         [](std::string b, const Layout& l) {
             // IZipFile opens this one as it does the offset 0xFFFFFFFF above, so it does not
             // depend on this field to find the directory.
             Set32(b, l.endRecord + 16, l.size);
             return b;
         },
         ArchiveRefuses(kOutside), kOpens},
        {"directory size reaching back into entry data", Base::kTwo,
         [](std::string b, const Layout& l) {
             // The size now covers just the last record, 46 + 5 = 51 bytes, while two bare records
             // need 92.
             Set32(b, l.endRecord + 12, l.endRecord - l.central[1]);
             return b;
         },
         ArchiveRefuses("the central directory is too short for its 2 records"), ZipRefuses(kZipNoRecord)},
        // The record count.
        {"entry count 0", Base::kTwo, With16(end(10), 0), ArchiveRefuses(kDisks),
         ZipRefuses("Invalid number of files")},
        {"count above the records", Base::kTwo, With16(end(10), 3), ArchiveRefuses(kDisks), ZipRefuses(kZipNoRecord)},
        {"count 65535", Base::kTwo, With16(end(10), 65535), ArchiveRefuses(kDisks), ZipRefuses(kZipNoRecord)},
        {"more records than the directory holds", Base::kThree,
         [](std::string b, const Layout& l) {
             // Both counts are raised together, because a difference between them would be refused
             // earlier as an archive on several disks. 2000 bare records need 92000 bytes and the
             // directory has 186.
             Set16(b, l.endRecord + 8, 2000);
             Set16(b, l.endRecord + 10, 2000);
             return b;
         },
         ArchiveRefuses("the central directory is too short for its 2000 records"), ZipRefuses(kZipNoRecord)},
        {"one record more than written", Base::kThree,
         [](std::string b, const Layout& l) {
             // Four bare records need 184 of the directory's 186 bytes, so the size check lets
             // this pass. The three real records then use up the directory, and record 3, counted
             // from 0, is the one reported.
             Set16(b, l.endRecord + 8, 4);
             Set16(b, l.endRecord + 10, 4);
             return b;
         },
         ArchiveRefuses("central directory record 3 is missing or damaged"), ZipRefuses(kZipNoRecord)},
        // The central records.
        {"record signature damaged", Base::kThree,
         [](std::string b, const Layout& l) {
             b[l.central[1]] = 'Q';
             return b;
         },
         ArchiveRefuses("central directory record 1 is missing or damaged"), ZipRefuses(kZipNoRecord)},
        {"last record running out of the directory", Base::kThree, With16(central(2, 32), 500),
         ArchiveRefuses("central directory record 2 runs out of the directory"),
         ZipRefuses("CENTRAL DIRECTORY record overlaps the next record")},
        {"central name length above 4096", Base::kTwo, With16(central(1, 28), 4097),
         ArchiveRefuses("central directory record 1 runs out of the directory"),
         ZipRefuses("filename lentgh exceeds buffer size")},
        {"central record overlapping the next one", Base::kTwo, With16(central(0, 32), 200),
         ArchiveRefuses("central directory record 0 runs out of the directory"),
         ZipRefuses("CENTRAL DIRECTORY record overlaps the next record")},
        {"central record running past the end record", Base::kTwo, With16(central(1, 30), 1),
         ArchiveRefuses("central directory record 1 runs out of the directory"),
         ZipRefuses("CENTRAL DIRECTORY record overlaps the next record")},
        {"central name length 0", Base::kTwo,
         [](std::string b, const Layout& l) {
             // The five bytes of the name become the record's comment, so its length stays 51 and
             // the directory still adds up. The empty name is then the one thing left to refuse.
             Set16(b, l.central[1] + 28, 0);
             Set16(b, l.central[1] + 32, 5);
             return b;
         },
         ArchiveSkips("", "its name is refused : it is empty"), ZipRefuses("cannot read filename")},
        // Where the central records place the local headers.
        {"local header beyond the end", Base::kTwo,
         [](std::string b, const Layout& l) {
             Set32(b, l.central[0] + 42, l.size + 100);
             return b;
         },
         ArchiveSkips("a.tga", kPastDirectory), ZipRefuses("cannot read a file header")},
        {"local header offset near 4 GiB", Base::kTwo, With32(central(0, 42), 0xFFFFFFF0u),
         ArchiveSkips("a.tga", kPastDirectory), ZipRefuses("cannot read a file header")},
        {"local header in the last 30 bytes", Base::kTwo,
         [](std::string b, const Layout& l) {
             // Twenty bytes are left in the file from here, too few for the 30 of a local header.
             Set32(b, l.central[1] + 42, l.size - 20);
             return b;
         },
         ArchiveSkips("b.tga", kPastDirectory), ZipRefuses("cannot read a file header")},
        {"local header offset looping back to the directory", Base::kTwo,
         [](std::string b, const Layout& l) {
             // This place lies within the file and 30 bytes can be read there, but they are a
             // central record. IZipFile therefore reports a wrong header and not a failed read.
             Set32(b, l.central[1] + 42, l.central[0]);
             return b;
         },
         ArchiveSkips("b.tga", kPastDirectory), ZipRefuses("Invalid file header")},
        // The local headers, which Archive reads only when it extracts.
        {"local name length above 4096", Base::kTwo, With16(local(1, 26), 4097), kOpens,
         ZipRefuses("filename lentgh exceeds buffer size")},
        {"local name running off the end", Base::kTwo, With16(local(1, 26), 4000), kOpens,
         ZipRefuses("cannot read a filename")},
        {"entry size beyond the end", Base::kTwo,
         [](std::string b, const Layout& l) {
             // The uncompressed size is raised in both records so that they agree, while the
             // compressed size stays at 100. Archive lists the entry without complaint; IZipFile
             // measures by the local header and finds the data too long.
             Set32(b, l.central[0] + 24, 0x7FFFFFFF);
             Set32(b, l.local[0] + 22, 0x7FFFFFFF);
             return b;
         },
         kOpens, ZipRefuses("data of file \"a.tga\" exceed the archive")},
        {"entry size 4 GiB - 1", Base::kTwo, With32(local(1, 22), 0xFFFFFFFFu), kOpens,
         ZipRefuses("data of file \"b.tga\" exceed the archive")},
        {"local extra field pushing the data out", Base::kTwo, With16(local(1, 28), 0xFFFF), kOpens,
         ZipRefuses("data of file \"b.tga\" exceed the archive")},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const bool isTwo = c.base == Base::kTwo;
        // Each case overwrites the one before under the same name. The bytes and the layout are
        // chosen by the same flag and must stay paired.
        dir.Write("h.zip", c.make(isTwo ? two : three, isTwo ? twoLay : threeLay));
        {
            SCOPED_TRACE("Archive");
            // Each reader has its own block and its own capture, so one reader's entries cannot
            // show up in the other's comparison.
            LogCapture cap;
            Archive archive;
            EXPECT_EQ(archive.Open("h.zip"), c.archive.opens);
            EXPECT_EQ(cap.Text(), c.archive.log);
            EXPECT_EQ(archive.IsOpen(), c.archive.opens);
            // A refusal may come after some records were already read, and none of them may remain
            // listed. The IZipFile block checks the same through its file count and archive name.
            if (!c.archive.opens) {
                EXPECT_TRUE(archive.Entries().empty());
            }
        }
        {
            SCOPED_TRACE("IZipFile");
            LogCapture cap;
            IZipFile zip;
            EXPECT_EQ(zip.Open("h.zip"), c.zip.opens);
            EXPECT_EQ(cap.Text(), c.zip.log);
            if (!c.zip.opens) {
                EXPECT_EQ(zip.GetFileCount(), 0);
                EXPECT_TRUE(zip.ArchiveName().empty());
            }
        }
    }
    // Opening alone must extract nothing, whether the archive was accepted or refused.
    EXPECT_TRUE(RootIsEmpty());
}

// An archive cut short at any record boundary, and at any byte, is refused
// by both readers.
TEST_F(ZipRecordsTest, TruncatedArchivesAreRefusedByBoth) {
    const Layout& lay = twoLay;
    // Cuts at the directory's start and the end record's start, after the end record's signature,
    // in its middle, and one byte short of the whole file.
    std::vector<uint32_t> cuts = {lay.centralStart, lay.endRecord, lay.endRecord + 4, lay.endRecord + 12, lay.size - 1};
    for (size_t i = 0; i < lay.local.size(); ++i) {
        // For each entry: after the local signature, after the fixed 30 bytes, at the first data
        // byte, after the central signature, and after the fixed 46 bytes.
        cuts.insert(cuts.end(),
                    {lay.local[i] + 4, lay.local[i] + 30, lay.data[i], lay.central[i] + 4, lay.central[i] + 46});
    }
    for (uint32_t cut : cuts) {
        SCOPED_TRACE(cut);
        dir.Write("t.zip", two.substr(0, cut));
        // One capture serves both readers here, since HasEntry looks for a particular entry and
        // the two readers' texts differ.
        LogCapture cap;
        IZipFile zip;
        EXPECT_FALSE(zip.Open("t.zip"));
        EXPECT_TRUE(cap.HasEntry("[IZipFile::ReadFilesInfo] cannot found END CENTRAL DIRECTORY")) << cap.Text();
        Archive archive;
        EXPECT_FALSE(archive.Open("t.zip"));
        EXPECT_TRUE(cap.HasEntry("[Archive::Open] archive \"t.zip\" : no end of central directory record"))
            << cap.Text();
    }
    // Starts from an empty file and stops one byte short of the whole, so the end record is
    // incomplete at every cut. This loop asks for a refusal with some log entry and leaves its
    // wording open.
    for (uint32_t cut = 0; cut < lay.size; ++cut) {
        dir.Write("t.zip", two.substr(0, cut));
        {
            LogCapture cap;
            IZipFile zip;
            EXPECT_FALSE(zip.Open("t.zip")) << cut;
            EXPECT_FALSE(cap.Text().empty()) << cut;
        }
        // The capture for IZipFile has ended with its block, so an entry found here must come from
        // Archive and cannot be left over from the other reader.
        LogCapture cap;
        Archive archive;
        EXPECT_FALSE(archive.Open("t.zip")) << cut;
        EXPECT_FALSE(cap.Text().empty()) << cut;
    }
}

// What one reader lists of an archive with overlapping entries, and how
// many it leaves out with a log entry.
struct Listed {
    std::vector<std::string> names;  // in central directory order
    // Compared with the number of overlap entries in the log, so an entry that vanishes without a
    // word fails the case.
    size_t leftOut;
};

struct OverlapCase {
    const char* label;
    // Builds the archive and fills in the layout, whose size the test later uses as the limit for
    // what may be extracted.
    std::function<std::string(Layout&)> make;
    Listed archive;
    Listed zip;
};

// The search goes on one character after each hit, so hits may overlap: "aa" is found twice in
// "aaa". An empty part would match at every position and give the text's length plus one.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Entries whose byte ranges overlap are both left out, so that no byte of
// the archive is extracted or inflated twice. Archive measures an entry by
// its central record, IZipFile by its local header.
TEST_F(ZipRecordsTest, EntriesWhoseDataOverlapAreLeftOutByBoth) {
    const std::string block(64 * 1024, 'b');
    // One MiB of zeros deflates to very little, so repeated use of that data would multiply the
    // output far beyond the archive's size.
    const std::string zeros(1 << 20, '\0');
    const OverlapCase cases[] = {
        {"disjoint entries",
         [&](Layout& l) {
             return Build({DosFile("a.tga", "aaaa"), DosFile("b.tga", block)}, "", &l);
         },
         {{"a.tga", "b.tga"}, 0},
         {{"a.tga", "b.tga"}, 0}},
        // 500 records naming the local header of one 64 KiB entry: each would
        // be extracted on its own, 31 MiB from an archive of 100 KiB.
        {"500 records naming one entry's data",
         [&](Layout& l) {
             std::vector<Item> items{DosFile("a.tga", "aaaa"), DosFile("b.tga", block)};
             // Counting from 1000 gives all these names the same length.
             for (int i = 0; i < 499; ++i) items.push_back(DosFile("c" + std::to_string(1000 + i) + ".tga", "c"));
             std::string b = Build(items, "", &l);
             // Items 0 and 1 keep their places. The 499 others are pointed at b's local header,
             // which with b itself makes 500 claims on one place. Their central sizes still say
             // one byte, but ranges that begin at the same header overlap all the same.
             for (size_t i = 2; i < items.size(); ++i) Set32(b, l.central[i] + 42, l.local[1]);
             return b;
         },
         {{"a.tga"}, 500},
         {{"a.tga"}, 500}},
        // 500 central records sharing one local header and its deflated
        // data: each would inflate the same bytes again. The entry that
        // overlaps none still reads.
        {"500 deflated records sharing one local header",
         [&](Layout& l) {
             std::vector<Item> items;
             for (int i = 0; i < 500; ++i) {
                 Item it = DosFile("bomb" + std::to_string(i) + ".bin", i == 0 ? zeros : "x");
                 it.method = 8;
                 // Only the first item carries real deflated data. The others get a one-byte
                 // filler that is not read as theirs, since their central records are pointed
                 // elsewhere below.
                 it.payload = i == 0 ? RawDeflate(zeros) : "x";
                 items.push_back(std::move(it));
             }
             // Overlaps nothing, so it must stay listed and still extract. It shows that the 500
             // entries left out do not take a good one with them.
             Item last = DosFile("last.txt", "still here");
             last.method = 8;
             last.payload = RawDeflate(last.data);
             items.push_back(std::move(last));
             std::string b = Build(items, "", &l);
             const uint32_t compressed = static_cast<uint32_t>(RawDeflate(zeros).size());
             // Begins at 1 because record 0 already describes this data. After the loop all 500
             // central records agree on both sizes and on the local header.
             for (int i = 1; i < 500; ++i) {
                 Set32(b, l.central[i] + 20, compressed);
                 Set32(b, l.central[i] + 24, 1 << 20);
                 Set32(b, l.central[i] + 42, l.local[0]);
             }
             return b;
         },
         {{"last.txt"}, 500},
         {{}, 0}},  // deflated entries are not listed
        // The local header claims more data than lies before the next entry.
        {"local sizes running into the next entry",
         [&](Layout& l) {
             std::string b =
                 Build({DosFile("a.tga", "aaaa"), DosFile("b.tga", "bbbb"), DosFile("c.tga", "cccc")}, "", &l);
             // Four bytes of data now claim 40, reaching 36 bytes past their end into entry b.
             // Just the local header is changed, so Archive, going by the central sizes, sees
             // three separate entries, while IZipFile leaves out a and b.
             Set32(b, l.local[0] + 18, 40);
             Set32(b, l.local[0] + 22, 40);
             return b;
         },
         {{"a.tga", "b.tga", "c.tga"}, 0},
         {{"c.tga"}, 2}},
        // The central record claims a's data into b's header.
        {"central sizes running into the next entry",
         [&](Layout& l) {
             std::string b = Build({DosFile("a.txt", std::string(100, 'a')), DosFile("b.txt", std::string(100, 'b')),
                                    DosFile("c.txt", std::string(100, 'c'))},
                                   "", &l);
             // The mirror of the case before: the central sizes claim 50 bytes past a's data and
             // the local headers stay true. Now Archive leaves out a and b, and IZipFile lists all
             // three.
             Set32(b, l.central[0] + 20, 150);
             Set32(b, l.central[0] + 24, 150);
             return b;
         },
         {{"c.txt"}, 2},
         {{"a.txt", "b.txt", "c.txt"}, 0}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.label);
        Layout lay;
        dir.Write("t.zip", c.make(lay));
        {
            SCOPED_TRACE("Archive");
            LogCapture log;
            Archive archive;
            // Overlaps cost the entries involved, not the archive, so Open must succeed even when
            // hundreds are left out.
            ASSERT_TRUE(archive.Open("t.zip"));
            std::vector<std::string> listed;
            for (const Archive::Entry& e : archive.Entries()) listed.push_back(e.name);
            EXPECT_EQ(listed, c.archive.names);
            // The text sought begins at the quote that closes the entry's name, so one count
            // covers all names. On a failure the log is cut to 400 characters, as it may hold 500
            // entries.
            EXPECT_EQ(Count(log.Text(), "\" skipped : its data overlap another entry's"), c.archive.leftOut)
                << log.Text().substr(0, 400);
            std::vector<uint8_t> out;
            // What remains listed must really be readable, which an unharmed name in the list
            // alone would not show.
            for (const Archive::Entry& e : archive.Entries()) EXPECT_TRUE(archive.Extract(e, out)) << e.name;
        }
        {
            SCOPED_TRACE("IZipFile");
            LogCapture log;
            IZipFile zip;
            ASSERT_TRUE(zip.Open("t.zip"));
            std::vector<std::string> listed;
            for (int32_t i = 0; i < zip.GetFileCount(); ++i) listed.push_back(zip.GetFilename(i));
            EXPECT_EQ(listed, c.zip.names);
            EXPECT_EQ(Count(log.Text(), "left out : its data overlap another entry's"), c.zip.leftOut)
                << log.Text().substr(0, 400);
            // Everything that is listed, extracted, is no larger than the archive.
            char name[4096];
            for (int32_t i = 0; i < zip.GetFileCount(); ++i)
                ASSERT_TRUE(zip.UncompressFile(zip.GetFilename(i), name, sizeof name));
            // Adds up what extraction really put on the disk, not the sizes the records claim.
            // IZipFile lists no deflated entries, so its output is copied bytes, and it can exceed
            // the archive only if some bytes were used twice.
            uint64_t extracted = 0;
            for (const auto& e : std::filesystem::recursive_directory_iterator(root))
                if (e.is_regular_file()) extracted += e.file_size();
            // The size was noted when the archive was built. It still holds after the damage,
            // because the cases overwrite fields in place and leave the length alone.
            EXPECT_LE(extracted, lay.size);
            // The extracted files must go before the next case, whose sum walks the same folder
            // and would count them again.
            EXPECT_TRUE(zip.RemoveAllTempFile());
            EXPECT_TRUE(RootIsEmpty());
        }
    }
}

}  // namespace
