// IZipFile on well-formed archives: which entries are listed and in what
// order, extraction, the destination buffer, and removal of the copies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/log.h"
#include "image/extract_root.h"
#include "files/zip_file.h"
#include "image/zip_writer.h"

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

// Builds small archives, opens them with IZipFile and compares the listing, the extracted copies
// and the log with what went in. The usual course is Write, Open, then Extract, which gives the
// path of a copy below the temporary root; ReadFile reads that copy back in binary mode so its
// bytes can be compared. RemoveAllTempFile has to come before a check that the root is empty,
// because extraction leaves its copies there. Where a whole log text is compared, the LogCapture
// starts right before the call under test, and each entry begins with a line break.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes depend only on position and seed, so a failure repeats. The i >> 8 term shifts each
// block of 256 by one; without it the pattern would repeat every 256 bytes and a chunk of 4096
// copied to the wrong place would look right. With seed 1, byte 0 is 17, byte 1 is 148 and byte
// 256 is 18.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return s;
}

class ZipFileTest : public ExtractRootTest {
protected:
    void Write(const std::string& name, const std::vector<Item>& items, const std::string& comment = "") {
        dir.Write(name, Build(items, comment));
    }
    std::vector<std::string> Listing(const IZipFile& zip) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < zip.GetFileCount(); ++i) names.push_back(zip.GetFilename(i));
        return names;
    }
    // Extracts and returns the temporary name ("" on failure).
    std::string Extract(IZipFile& zip, const std::string& name) {
        char buf[4096];
        return zip.UncompressFile(name.c_str(), buf, sizeof buf) ? std::string(buf) : std::string();
    }
};

// Which central directory records are listed: files yes, directories and
// (for MS-DOS-made entries) files without the archive attribute no.
TEST_F(ZipFileTest, ListsUsableEntriesInCentralDirectoryOrder) {
    // For Unix-made entries the file type in the mode decides: a symbolic link (0120777) and a
    // FIFO (010644) are left out, and a mode without type bits, such as 0600, counts as a file
    // unless the directory attribute is set.
    struct Case {
        const char* name;
        uint16_t host;
        uint32_t external;
        bool listed;
    } cases[] = {
        {"dos_archive.tga", kHostDos, kDosArchive, true},
        {"dos_plain.tga", kHostDos, 0, false},
        {"dos_dir/", kHostDos, kDosDirectory, false},
        {"unix_file.tga", kHostUnix, kUnixFile, true},
        {"unix_dir/", kHostUnix, kUnixDir, false},
        {"unix_link.tga", kHostUnix, UnixMode(0120777), false},
        {"unix_fifo.tga", kHostUnix, UnixMode(010644), false},
        {"unix_untyped.tga", kHostUnix, UnixMode(0600), true},
        {"unix_untyped_dir/", kHostUnix, UnixMode(0755) | kDosDirectory, false},
        // The mode decides for Unix-made entries, whatever the low byte says.
        {"unix_file_noarch.tga", kHostUnix, UnixMode(0100600), true},
        {"unix_dir_arch/", kHostUnix, UnixMode(040755) | kDosArchive, false},
        {"ntfs_archive.tga", 10, kDosArchive, true},
    };
    std::vector<Item> items;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Item it = DosFile(c.name, std::string("data of ") + c.name);
        it.host = c.host;
        it.external = c.external;
        items.push_back(it);
        if (c.listed) expected.push_back(c.name);
    }
    Write("a.zip", items);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("a.zip"));
    EXPECT_EQ(Listing(zip), expected);
}

TEST_F(ZipFileTest, CommentDeflatedEntryAndBounds) {
    Item deflated = DosFile("packed.tga", Bytes(300, 1));
    deflated.method = 8;
    // The archive comment contains the signature of a central directory record. A reader that
    // searched for records by signature, instead of following the directory, would see an entry
    // there that does not exist.
    Write("c.zip",
          {DosFile("one.tga", "1"), UnixDir("folder/"), deflated, UnixFile("folder/two.tga", "22"),
           DosFile("three.tga", "333")},
          "an archive comment that even holds PK\x01\x02 bytes");
    LogCapture cap;
    IZipFile zip;
    ASSERT_TRUE(zip.Open("c.zip"));
    EXPECT_TRUE(
        cap.HasEntry("[IZipFile::ReadFilesInfo] compression not supported for file : \"packed.tga\" (method : 8)"))
        << cap.Text();
    EXPECT_EQ(Listing(zip), (std::vector<std::string>{"one.tga", "folder/two.tga", "three.tga"}));
    EXPECT_EQ(zip.ArchiveName(), "c.zip");

    // Skipped entries take no index: three of the five are listed, with ids 0 to 2, so 3 is the
    // first id past the end.
    for (int32_t bad : {-1, 3, 1000}) {
        LogCapture c2;
        EXPECT_EQ(zip.GetFilename(bad), nullptr) << bad;
        EXPECT_EQ(c2.Text(), "\n[IZipFile::GetFilename] invalid filename id");
    }
    // The deflated entry is not there to extract.
    LogCapture c3;
    EXPECT_EQ(Extract(zip, "packed.tga"), "");
    EXPECT_TRUE(c3.HasEntry("[IZipFile::UncompressFile] file \"packed.tga\" not found in zip file \"c.zip\""));
}

TEST_F(ZipFileTest, ExtractsByteForByte) {
    // Sizes lie just below, at and just above 4096 bytes, where a copy in blocks of that size
    // would slip, with an empty file at one end and 3 * 4096 + 77 = 12365 bytes at the other.
    struct Case {
        const char* name;
        size_t size;
        uint16_t internal;
    } cases[] = {
        {"empty.tga", 0, 0},         {"one.tga", 1, 0},           {"chunk_less.tga", 4095, 0},
        {"chunk.tga", 4096, 0},      {"chunk_more.tga", 4097, 0}, {"big.tga", 3 * 4096 + 77, 0},
        {"text.txt", 600, 1},  // marked as text: copied unchanged all the same
        {"deep/er/nest.tga", 33, 0},
    };
    std::vector<Item> items;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Item it = DosFile(cases[i].name, Bytes(cases[i].size, static_cast<unsigned>(i)));
        it.internal = cases[i].internal;
        // Puts line ends of three kinds and the byte 0x1A in front, which a copy in text mode
        // could convert or take for the end of the file.
        if (cases[i].internal) it.data = "line one\r\nline two\n\r\x1a" + it.data;
        // The lengths run from 5 to 12 and differ for each entry, so the start of the data must be
        // worked out from the header; a fixed offset would give shifted bytes.
        it.extra = std::string(5 + i, 'x');  // data start after the extra field
        items.push_back(it);
    }
    Write("x.zip", items);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("x.zip"));
    for (const Item& it : items) {
        SCOPED_TRACE(it.name);
        std::string path = Extract(zip, it.name);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path, zip.TempDirectory() + "/" + it.name);
        // rfind with position 0 tests for a prefix. A prefix is all that can be asked for, since
        // deep/er/nest.tga lies in subfolders of the temporary directory.
        EXPECT_EQ(fs::path(path).parent_path().string().rfind(root + "/orv-zip-", 0), 0u) << path;
        EXPECT_EQ(ReadFile(path), it.data);
    }
    // Owner rights only (0700); group and others get none.
    EXPECT_EQ(fs::status(zip.TempDirectory()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(ZipFileTest, SecondExtractionReusesTheCopy) {
    Write("s.zip", {DosFile("x.tga", "original")});
    IZipFile zip;
    ASSERT_TRUE(zip.Open("s.zip"));
    std::string path = Extract(zip, "x.tga");
    ASSERT_FALSE(path.empty());
    // dir.Write takes names relative to its folder, so the path is converted first. The altered
    // copy acts as a marker: a second real extraction would bring back "original".
    dir.Write(fs::relative(path, dir.Path()).string(), "changed");
    EXPECT_EQ(Extract(zip, "x.tga"), path);
    // Looking an entry up by its temporary name finds it too.
    EXPECT_EQ(Extract(zip, path), path);
    EXPECT_EQ(ReadFile(path), "changed");
    EXPECT_TRUE(zip.RemoveAllTempFile());
}

TEST_F(ZipFileTest, DestinationBufferMustHoldNameAndTerminator) {
    Write("b.zip", {DosFile("x.tga", "xx"), DosFile("y.tga", "yy")});
    IZipFile zip;
    ASSERT_TRUE(zip.Open("b.zip"));
    const std::string path = Extract(zip, "x.tga");
    ASSERT_FALSE(path.empty());
    // The path length without its terminator, so a buffer of len bytes is one short and len + 1 is
    // the smallest that works. The '#' filling shows that the failed call has not begun to write a
    // name.
    const int32_t len = static_cast<int32_t>(path.size());
    std::vector<char> buf(path.size() + 8, '#');

    LogCapture cap;
    EXPECT_FALSE(zip.UncompressFile("x.tga", buf.data(), len));
    EXPECT_EQ(cap.Text(),
              "\n[IZipFile::UncompressFile] file \"x.tga\" cannot copy destination filename, buffer too short");
    EXPECT_EQ(buf[0], '#');
    EXPECT_TRUE(zip.UncompressFile("x.tga", buf.data(), len + 1));
    EXPECT_EQ(std::string(buf.data()), path);

    // A first call with a short buffer still extracts; the copy stays.
    cap.Clear();
    EXPECT_FALSE(zip.UncompressFile("y.tga", buf.data(), 6));
    EXPECT_TRUE(
        cap.HasEntry("[IZipFile::UncompressFile] file \"y.tga\" cannot copy destination filename, buffer too short"));
    // A false result for a short buffer does not mean that no copy exists, so RemoveAllTempFile is
    // still needed to empty the root.
    EXPECT_EQ(ReadFile(zip.TempDirectory() + "/y.tga"), "yy");
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(ZipFileTest, InvalidParametersAndUnknownNames) {
    Write("p.zip", {DosFile("x.tga", "x")});
    IZipFile zip;
    ASSERT_TRUE(zip.Open("p.zip"));
    char buf[64];
    // The first four rows fail on the arguments themselves. The last two get as far as the look-up
    // and show that letter case counts and that an empty name is simply not found.
    struct Case {
        const char* name;
        char* buffer;
        int32_t size;
        const char* entry;
    } cases[] = {
        {nullptr, buf, 64, "[IZipFile::UncompressFile] invalid parameters for zip file \"p.zip\""},
        {"x.tga", nullptr, 64, "[IZipFile::UncompressFile] invalid parameters for zip file \"p.zip\""},
        {"x.tga", buf, 0, "[IZipFile::UncompressFile] invalid parameters for zip file \"p.zip\""},
        {"x.tga", buf, -5, "[IZipFile::UncompressFile] invalid parameters for zip file \"p.zip\""},
        {"X.TGA", buf, 64, "[IZipFile::UncompressFile] file \"X.TGA\" not found in zip file \"p.zip\""},
        {"", buf, 64, "[IZipFile::UncompressFile] file \"\" not found in zip file \"p.zip\""},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        EXPECT_FALSE(zip.UncompressFile(c.name, c.buffer, c.size));
        EXPECT_EQ(cap.Text(), std::string("\n") + c.entry);
    }
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(ZipFileTest, RemoveAllTempFileDeletesCopiesAndDirectory) {
    Write("r.zip", {DosFile("a.tga", "a"), DosFile("sub/b.tga", "b"), DosFile("c.tga", "c")});
    {
        IZipFile zip;
        ASSERT_TRUE(zip.Open("r.zip"));
        std::string a = Extract(zip, "a.tga"), b = Extract(zip, "sub/b.tga");
        ASSERT_TRUE(fs::exists(a) && fs::exists(b));
        EXPECT_TRUE(zip.RemoveAllTempFile());
        EXPECT_FALSE(fs::exists(a) || fs::exists(b));
        EXPECT_TRUE(RootIsEmpty());
        EXPECT_TRUE(zip.TempDirectory().empty());
        // Extracting again after the removal makes a new copy.
        std::string again = Extract(zip, "a.tga");
        EXPECT_EQ(ReadFile(again), "a");
        EXPECT_TRUE(zip.RemoveAllTempFile());
    }
    {
        IZipFile zip;
        ASSERT_TRUE(zip.Open("r.zip"));
        std::string a = Extract(zip, "a.tga"), b = Extract(zip, "sub/b.tga");
        // Deleting one copy from outside makes its removal fail. The result is then false, but the
        // work goes on: the other copy and the directories are still removed.
        ASSERT_TRUE(fs::remove(b));
        LogCapture cap;
        EXPECT_FALSE(zip.RemoveAllTempFile());
        EXPECT_EQ(cap.Text(), "\n[IZipFile::RemoveAllTempFile] cannot remove temp file : \"" + b + "\"");
        EXPECT_FALSE(fs::exists(a));
        EXPECT_TRUE(RootIsEmpty());
    }
}

TEST_F(ZipFileTest, LocalHeaderNameAndSizesWin) {
    std::string bytes = Build({DosFile("abc.tga", "0123456789")});
    // Central record says "abc.tga" with 10 bytes; the local header names
    // the entry "xyz.tga" and holds 4 bytes.
    bytes.replace(30, 7, "xyz.tga");
    // The first local header starts at byte 0, with the compressed size at 18, the uncompressed
    // size at 22 and the name at 30. Both sizes are changed because they are equal in a stored
    // entry. Ten bytes of data are there, but only "0123" is extracted.
    Set32(bytes, 18, 4);
    Set32(bytes, 22, 4);
    dir.Write("l.zip", bytes);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("l.zip"));
    ASSERT_EQ(zip.GetFileCount(), 1);
    EXPECT_STREQ(zip.GetFilename(0), "xyz.tga");
    EXPECT_EQ(ReadFile(Extract(zip, "xyz.tga")), "0123");
    EXPECT_TRUE(zip.RemoveAllTempFile());
}

TEST_F(ZipFileTest, OpenFailures) {
    dir.Write("empty.zip", "");
    // Three bytes, one fewer than a signature, so this fails like the empty file. text.zip is long
    // enough to be read and fails on the comparison instead.
    dir.Write("short.zip", "PK\x03");
    dir.Write("text.zip", "hello, this is no archive at all");
    struct Case {
        const char* path;
        const char* entry;
    } cases[] = {
        {"missing.zip", "[IZipFile::Open] file \"missing.zip\" : cannot open file"},
        {"empty.zip", "[IZipFile::Open] file \"empty.zip\" : Cannot read zip file signature"},
        {"short.zip", "[IZipFile::Open] file \"short.zip\" : Cannot read zip file signature"},
        {"text.zip", "[IZipFile::Open] file \"text.zip\" : it does not seem to be a valid zip file"},
        {nullptr, "[IZipFile::Open] file \"\" : Invalid filename"},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        IZipFile zip;
        EXPECT_FALSE(zip.Open(c.path));
        EXPECT_EQ(cap.Text(), std::string("\n") + c.entry);
        EXPECT_EQ(zip.GetFileCount(), 0);
    }
}

TEST_F(ZipFileTest, ReopenForgetsPreviousArchive) {
    Write("one.zip", {DosFile("a.tga", "a"), DosFile("b.tga", "b")});
    Write("two.zip", {DosFile("c.tga", "c")});
    IZipFile zip;
    ASSERT_TRUE(zip.Open("one.zip"));
    ASSERT_TRUE(zip.Open("two.zip"));
    EXPECT_EQ(Listing(zip), std::vector<std::string>{"c.tga"});
    // A failed Open drops the earlier listing too, and ArchiveName already gives the new name.
    EXPECT_FALSE(zip.Open("missing.zip"));
    EXPECT_EQ(zip.GetFileCount(), 0);
    EXPECT_EQ(zip.ArchiveName(), "missing.zip");
}

// An archive made by the zip program: Unix-made entries, a directory entry
// and an archive comment.
TEST_F(ZipFileTest, ReadsArchiveOfTheZipTool) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip tool not installed";
    dir.Write("in/first.tga", Bytes(5000, 3));
    dir.Write("in/sub/second.tga", Bytes(10, 4));
    dir.Write("in/third.tga", "third");
    // -0 stores without compression, since deflated entries would not be listed. -z reads the
    // archive comment from standard input, hence the echo. The cd keeps the entry names relative
    // to the in folder.
    const std::string cmd =
        "cd '" + dir.Path() +
        "/in' && echo 'the comment' | zip -q -0 -z ../tool.zip first.tga sub/ sub/second.tga third.tga";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("tool.zip"));
    ASSERT_EQ(Listing(zip), (std::vector<std::string>{"first.tga", "sub/second.tga", "third.tga"}));
    for (const char* name : {"first.tga", "sub/second.tga", "third.tga"})
        EXPECT_EQ(ReadFile(Extract(zip, name)), ReadFile(dir.Path() + "/in/" + name)) << name;
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

}  // namespace
