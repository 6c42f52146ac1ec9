// Archive on archives written here: stored and deflated entries come back
// byte for byte; damaged or hostile entries (bad CRC, cut data, a zip bomb,
// bad names) are refused with their log entry while the other entries still
// read. Damaged directories, cut archives and overlapping entries, on which
// both archive readers are tested, are in zip_records_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/archive.h"
#include "files/deflate_bytes.h"
#include "image/zip_writer.h"
#include "support/temp_dir.h"

using namespace ziptest;

namespace {

// Builds an entry whose payload is the raw deflate stream of its data. The stream is made from
// it.data because the data parameter has already been moved from by then.
Item Deflated(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.method = 8;
    it.payload = RawDeflate(it.data);
    return it;
}

// Bytes that deflate does not shrink much (a linear congruential sequence).
std::string Noise(size_t n, uint32_t seed) {
    // The same n and seed give the same bytes on each run, as the unsigned arithmetic wraps modulo
    // 2^32. The top byte of the state is taken because the low bits of such a sequence repeat
    // after short periods.
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test gets its own folder and an unopened Archive. The order of the members matters: path is
// built from dir, so dir must be declared first, and archive, declared last, is destroyed before
// the folder is.
class ArchiveTest : public ::testing::Test {
protected:
    // Writes the archive and opens it.
    bool OpenBytes(const std::string& bytes) {
        // The name must match the end of path. A second call in the same test overwrites the file
        // and opens it again on the same Archive.
        dir.Write("t.zip", bytes);
        return archive.Open(path);
    }
    // The bytes of an entry, or "<failed>".
    std::string ExtractText(const char* name) {
        const Archive::Entry* e = archive.Find(name);
        // A name that is not found gives a different text from a refused extraction, so a test
        // expecting "<failed>" also proves that the entry was indexed.
        if (!e) return "<missing>";
        std::vector<uint8_t> out;
        return archive.Extract(*e, out) ? Text(out) : "<failed>";
    }
    std::string OpenEntry(const std::string& message) {
        return "[Archive::Open] archive \"" + path + "\" : " + message;
    }

    TempDir dir;
    const std::string path = dir.Path() + "/t.zip";
    Archive archive;
};

TEST_F(ArchiveTest, StoredAndDeflatedEntriesComeBackAsWritten) {
    const std::string big = Noise(300000, 7);
    const std::string zeros(4 << 20, '\0');  // inflates far past the first guess of the output size
    // No data still make a deflate stream, which needs its final block, so this entry has
    // compressed bytes but a declared size of 0.
    Item emptyDeflated = Deflated("empty.def", "");
    ASSERT_TRUE(OpenBytes(Build({DosFile("empty.txt", ""), emptyDeflated, DosFile("notes.txt", "plain words"),
                                 Deflated("maps/big.bsp", big), Deflated("Textures\\Base\\Zeros.TGA", zeros)})));
    EXPECT_EQ(archive.Entries().size(), 5u);
    EXPECT_EQ(ExtractText("empty.txt"), "");
    EXPECT_EQ(ExtractText("empty.def"), "");
    EXPECT_EQ(ExtractText("notes.txt"), "plain words");
    // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of
    // bytes.
    EXPECT_TRUE(ExtractText("maps/big.bsp") == big);
    EXPECT_TRUE(ExtractText("textures/base/zeros.tga") == zeros);
}

TEST_F(ArchiveTest, NamesAreFoundWithoutCaseAndWithEitherSeparator) {
    ASSERT_TRUE(OpenBytes(Build({DosFile("Textures\\Base\\Wall.JPG", "w"), DosFile("scripts/Sky.shader", "s")})));
    const Archive::Entry* wall = archive.Find("textures/base/wall.jpg");
    ASSERT_NE(wall, nullptr);
    // The entry keeps the spelling stored in the archive beside the lower-case, forward-slash
    // form, so messages can quote the original name.
    EXPECT_EQ(wall->name, "Textures\\Base\\Wall.JPG");
    EXPECT_EQ(wall->normalized, "textures/base/wall.jpg");
    for (const char* name : {"TEXTURES/BASE/WALL.JPG", "textures\\base\\wall.jpg", "Textures/base\\WALL.jpg"})
        EXPECT_EQ(archive.Find(name), wall) << name;
    EXPECT_NE(archive.Find("SCRIPTS\\sky.SHADER"), nullptr);
    // Neither a name without its extension nor a folder that exists just as part of a path counts
    // as an entry.
    EXPECT_EQ(archive.Find("textures/base/wall"), nullptr);
    EXPECT_EQ(archive.Find("scripts"), nullptr);
}

struct BadEntry {
    const char* label;
    // Gets the finished archive and the offsets of its records, and changes the bytes in place
    // without moving anything.
    std::function<void(std::string&, const Layout&)> damage;  // damages entry 1
    std::string message;                                      // after "entry ... : "
};

// Entry 1 is one mebibyte that deflates to a few kilobytes: declared 1 KiB,
// it is a zip bomb.
TEST_F(ArchiveTest, DamagedEntriesAreRefusedAndTheOthersStillRead) {
    const std::string victim = std::string(1 << 20, 'z');
    // In a central record, +8 is the flags, +10 the method, +16 the CRC-32, +20 the compressed
    // size and +24 the declared size; in a local header, +28 is the extra field's length and +30
    // the name. The byte 0xFF sets both block type bits, a reserved type. The extra length
    // local[2] - data[1] + 1 puts the start of the data one byte past the next local header.
    // Offset 44 is a 30-byte header, the 9 letters of keep1.txt and the 5 bytes of "first".
    const BadEntry cases[] = {
        {"wrong CRC-32", [](std::string& b, const Layout& l) { Set32(b, l.central[1] + 16, Crc32("other")); },
         "CRC-32 mismatch"},
        {"compressed data cut short",
         [](std::string& b, const Layout& l) { Set32(b, l.central[1] + 20, (l.local[2] - l.data[1]) / 2); },
         "its data end inside the deflate stream"},
        {"zip bomb: declared 1 KiB", [](std::string& b, const Layout& l) { Set32(b, l.central[1] + 24, 1024); },
         "inflates past its declared size of 1024 bytes"},
        {"declared larger than it inflates",
         [](std::string& b, const Layout& l) { Set32(b, l.central[1] + 24, (1 << 20) + 10); },
         "inflates to 1048576 bytes instead of the declared 1048586"},
        {"data no deflate stream", [](std::string& b, const Layout& l) { b[l.data[1]] = '\xFF'; },
         "its data are no deflate stream (invalid block type)"},
        {"unknown method", [](std::string& b, const Layout& l) { Set16(b, l.central[1] + 10, 12); },
         "compression method 12 is not handled"},
        {"encrypted", [](std::string& b, const Layout& l) { Set16(b, l.central[1] + 8, 1); },
         "encrypted entries are not handled"},
        {"stored with two sizes", [](std::string& b, const Layout& l) { Set16(b, l.central[1] + 10, 0); },
         "stored with two different sizes"},
        {"local header signature damaged", [](std::string& b, const Layout& l) { b[l.local[1]] = 'Q'; },
         "no local header at offset " + std::to_string(30 + 9 + 5)},  // after keep1.txt
        {"local header naming another file", [](std::string& b, const Layout& l) { b[l.local[1] + 30] = 'W'; },
         "its local header names another file"},
        {"local extra field running into the next entry",
         [](std::string& b, const Layout& l) { Set16(b, l.local[1] + 28, l.local[2] - l.data[1] + 1); },
         "its data run into the next entry"},
    };
    for (const BadEntry& c : cases) {
        SCOPED_TRACE(c.label);
        Layout lay;
        // Built afresh for each case so that damage does not add up. The victim lies between two
        // good entries, which shows that neither neighbour suffers.
        std::string bytes = Build(
            {DosFile("keep1.txt", "first"), Deflated("victim.bin", victim), Deflated("keep2.txt", "third")}, "", &lay);
        c.damage(bytes, lay);
        // Opening must still succeed: these faults are reported when the entry is extracted, not
        // when the directory is read.
        ASSERT_TRUE(OpenBytes(bytes));
        LogCapture log;
        EXPECT_EQ(ExtractText("victim.bin"), "<failed>");
        EXPECT_TRUE(log.HasEntry("[Archive::Extract] entry \"victim.bin\" of \"" + path + "\" : " + c.message))
            << log.Text();
        EXPECT_EQ(ExtractText("keep1.txt"), "first");
        EXPECT_EQ(ExtractText("keep2.txt"), "third");
    }
}

TEST_F(ArchiveTest, AFailedExtractionLeavesTheOutputEmpty) {
    Layout lay;
    std::string bytes = Build({Deflated("a.bin", std::string(5000, 'a'))}, "", &lay);
    // With a CRC-32 of 0 the stream itself stays intact, so the fault shows just when the inflated
    // bytes are checked.
    Set32(bytes, lay.central[0] + 16, 0);
    ASSERT_TRUE(OpenBytes(bytes));
    // Starts with ten bytes so that the test can tell a cleared output from one never touched.
    std::vector<uint8_t> out(10, 1);
    LogCapture log;
    EXPECT_FALSE(archive.Extract(archive.Entries()[0], out));
    EXPECT_TRUE(out.empty());
}

TEST_F(ArchiveTest, AMissingFileIsRefused) {
    LogCapture log;
    EXPECT_FALSE(archive.Open(dir.Path() + "/none.zip"));
    EXPECT_TRUE(log.HasEntry("[Archive::Open] cannot open \"" + dir.Path() + "/none.zip\""));
    EXPECT_FALSE(archive.IsOpen());
}

TEST_F(ArchiveTest, TheEndRecordIsFoundBehindTheLongestComment) {
    // A false end record inside the comment, whose own comment would not fit.
    std::string comment = std::string("PK\x05\x06", 4) + std::string(16, '\0') + "\xFF\xFF";
    // The false record is 22 bytes long and claims a comment of 65535 bytes, but only 65513 follow
    // it. A search from the end of the file meets it before the real record, which starts 65557
    // bytes from the end.
    comment += std::string(65535 - comment.size(), 'c');
    ASSERT_TRUE(OpenBytes(Build({DosFile("a.txt", "here")}, comment)));
    EXPECT_EQ(ExtractText("a.txt"), "here");
    // One byte more of trailing data than a comment may be: no end record.
    LogCapture log;
    EXPECT_FALSE(OpenBytes(Build({DosFile("a.txt", "here")}, comment) + "x"));
    EXPECT_TRUE(log.HasEntry(OpenEntry("no end of central directory record")));
}

TEST_F(ArchiveTest, UnusableEntriesAreLeftOutWithALogEntry) {
    Layout lay;
    // The positions matter: central[7] and central[8] below are huge.txt and big.txt.
    std::string bytes =
        Build({UnixDir("textures/"), DosFile("../evil.txt", "e"), DosFile("/abs.txt", "a"), DosFile("c:x.txt", "c"),
               DosFile("a//b.txt", "ab"), DosFile("dup.txt", "one"), DosFile("DUP.TXT", "two"),
               DosFile("huge.txt", "h"), DosFile("big.txt", "b"), DosFile("good.txt", "fine")},
              "", &lay);
    Set32(bytes, lay.central[7] + 20, 0xFFFFFFFF);  // ZIP64 size
    Set32(bytes, lay.central[8] + 20, lay.size);    // data past the directory
    // Must exist before the archive is opened, since the skip messages come from Open.
    LogCapture log;
    ASSERT_TRUE(OpenBytes(bytes));
    std::vector<std::string> names;
    for (const Archive::Entry& e : archive.Entries()) names.push_back(e.name);
    // Two of ten entries remain, in archive order; unusable ones do not make Open fail.
    EXPECT_EQ(names, (std::vector<std::string>{"dup.txt", "good.txt"}));
    const auto skipped = [&](const char* name, const std::string& why) {
        return "[Archive::Open] entry \"" + std::string(name) + "\" of \"" + path + "\" skipped : " + why;
    };
    EXPECT_TRUE(log.HasEntry(skipped("../evil.txt", "its name is refused : it has a \"..\" component")));
    EXPECT_TRUE(log.HasEntry(skipped("/abs.txt", "its name is refused : it is absolute")));
    EXPECT_TRUE(log.HasEntry(skipped("c:x.txt", "its name is refused : it starts with a drive letter")));
    EXPECT_TRUE(log.HasEntry(skipped("a//b.txt", "its name is refused : it has an empty component")));
    EXPECT_TRUE(log.HasEntry(skipped("DUP.TXT", "an earlier entry has the same name")));
    EXPECT_TRUE(log.HasEntry(skipped("huge.txt", "ZIP64 sizes are not handled")));
    EXPECT_TRUE(log.HasEntry(skipped("big.txt", "its data reach past the central directory")));
    EXPECT_EQ(log.Text().find("textures/"), std::string::npos) << "a folder entry is skipped quietly";
    // Of two names differing just in case, the first one in the archive wins.
    EXPECT_EQ(ExtractText("DUP.txt"), "one");
    EXPECT_EQ(ExtractText("good.txt"), "fine");
}

TEST_F(ArchiveTest, AnEntryOfAnotherArchiveIsRefused) {
    ASSERT_TRUE(OpenBytes(Build({DosFile("a.txt", "a")})));
    // The copy has equal fields but another address. Extract therefore needs a reference to the
    // archive's own entry, as Find and Entries() give.
    Archive::Entry copy = archive.Entries()[0];
    std::vector<uint8_t> out;
    LogCapture log;
    EXPECT_FALSE(archive.Extract(copy, out));
    EXPECT_TRUE(log.HasEntry("[Archive::Extract] entry \"a.txt\" is no entry of an open archive"));
}

// The most entries a ZIP end record can count; every name is found through
// the index (its speed: ArchiveFind in bench/files_bench.cpp).
TEST_F(ArchiveTest, SixtyFiveThousandEntriesAreFoundByName) {
    std::vector<Item> items;
    items.reserve(65535);
    char name[32];
    for (int i = 0; i < 65535; ++i) {
        std::snprintf(name, sizeof name, "textures/d%03d/F%05d.tga", i % 512, i);
        items.push_back(DosFile(name, std::to_string(i)));
    }
    ASSERT_TRUE(OpenBytes(Build(items)));
    size_t found = 0;
    for (int i = 0; i < 65535; ++i) {
        // Looked up with the other separator and the case swapped, so each search depends on
        // normalized names.
        std::snprintf(name, sizeof name, "TEXTURES\\D%03d\\f%05d.TGA", i % 512, i);
        const Archive::Entry* e = archive.Find(name);
        // The null test comes first, so a missing name adds 0 instead of being dereferenced. The
        // address check also proves that entries keep their archive order.
        found += e && e->uncompressedSize == std::to_string(i).size() && e == &archive.Entries()[i];
    }
    EXPECT_EQ(found, 65535u);
    // 60000 % 512 is 96, hence folder d096.
    EXPECT_EQ(ExtractText("textures/d096/f60000.tga"), "60000");
}

}  // namespace
