// IZipFile on damaged and hostile archives: every one gives a log entry and
// a false result, never a crash, an endless walk or a file written outside
// the extraction directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/log.h"
#include "image/extract_root.h"
#include "files/zip_file.h"
#include "image/zip_writer.h"

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

// Every file and folder below root, as relative paths (but the log, which
// opens in the working directory on first use).
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (rel != "log.txt") out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ZipHostileTest : public ExtractRootTest {
protected:
    void SetUp() override {
        ExtractRootTest::SetUp();
        base = Build({DosFile("a.tga", std::string(100, 'a')), UnixFile("b.tga", std::string(50, 'b'))}, "", &lay);
    }

    std::string base;
    Layout lay;
};

struct OpenCase {
    const char* label;
    std::function<std::string(std::string, const Layout&)> make;
    const char* entry;  // the entry of the failing step
};

TEST_F(ZipHostileTest, DamagedDirectoriesFailToOpen) {
    const std::string kRead = "[IZipFile::ReadFilesInfo] ";
    const OpenCase cases[] = {
        {"shorter than an end record",
         [](std::string, const Layout&) { return std::string("PK\x03\x04", 4) + std::string(10, 0); },
         "cannot found END CENTRAL DIRECTORY"},
        {"end record inside the last 22 bytes",
         [](std::string, const Layout&) {
             return std::string("PK\x03\x04", 4) + std::string(6, 0) + std::string("PK\x05\x06", 4) +
                    std::string(13, 0);
         },
         "cannot found END CENTRAL DIRECTORY"},
        {"no end record", [](std::string b, const Layout& l) { return b.substr(0, l.endRecord) + std::string(30, 0); },
         "cannot found END CENTRAL DIRECTORY"},
        {"directory size 0",
         [](std::string b, const Layout& l) {
             Set32(b, l.endRecord + 12, 0);
             return b;
         },
         "CENTRAL DIRECTORY is empty"},
        {"entry count 0",
         [](std::string b, const Layout& l) {
             Set16(b, l.endRecord + 10, 0);
             return b;
         },
         "Invalid number of files"},
        {"directory larger than the archive",
         [](std::string b, const Layout& l) {
             Set32(b, l.endRecord + 12, l.endRecord + 1);
             return b;
         },
         "CENTRAL DIRECTORY exceeds the archive"},
        {"directory size reaching back into entry data",
         [](std::string b, const Layout& l) {
             Set32(b, l.endRecord + 12, l.endRecord - l.central[1]);
             return b;
         },
         "cannot found a CENTRAL DIRECTORY"},
        {"count above the records",
         [](std::string b, const Layout& l) {
             Set16(b, l.endRecord + 10, 3);
             return b;
         },
         "cannot found a CENTRAL DIRECTORY"},
        {"count 65535",
         [](std::string b, const Layout& l) {
             Set16(b, l.endRecord + 10, 65535);
             return b;
         },
         "cannot found a CENTRAL DIRECTORY"},
        {"central name length above 4096",
         [](std::string b, const Layout& l) {
             Set16(b, l.central[1] + 28, 4097);
             return b;
         },
         "filename lentgh exceeds buffer size"},
        {"central record overlapping the next one",
         [](std::string b, const Layout& l) {
             Set16(b, l.central[0] + 32, 200);
             return b;
         },
         "CENTRAL DIRECTORY record overlaps the next record"},
        {"central record running past the end record",
         [](std::string b, const Layout& l) {
             Set16(b, l.central[1] + 30, 1);
             return b;
         },
         "CENTRAL DIRECTORY record overlaps the next record"},
        {"central name length 0",
         [](std::string b, const Layout& l) {
             Set16(b, l.central[1] + 28, 0);
             Set16(b, l.central[1] + 32, 5);
             return b;
         },
         "cannot read filename"},
        {"local header beyond the end",
         [](std::string b, const Layout& l) {
             Set32(b, l.central[0] + 42, l.size + 100);
             return b;
         },
         "cannot read a file header"},
        {"local header offset near 4 GiB",
         [](std::string b, const Layout& l) {
             Set32(b, l.central[0] + 42, 0xFFFFFFF0u);
             return b;
         },
         "cannot read a file header"},
        {"local header in the last 30 bytes",
         [](std::string b, const Layout& l) {
             Set32(b, l.central[1] + 42, l.size - 20);
             return b;
         },
         "cannot read a file header"},
        {"local header offset looping back to the directory",
         [](std::string b, const Layout& l) {
             Set32(b, l.central[1] + 42, l.central[0]);
             return b;
         },
         "Invalid file header"},
        {"local name length above 4096",
         [](std::string b, const Layout& l) {
             Set16(b, l.local[1] + 26, 4097);
             return b;
         },
         "filename lentgh exceeds buffer size"},
        {"local name running off the end",
         [](std::string b, const Layout& l) {
             Set16(b, l.local[1] + 26, 4000);
             return b;
         },
         "cannot read a filename"},
        {"entry size beyond the end",
         [](std::string b, const Layout& l) {
             Set32(b, l.central[0] + 24, 0x7FFFFFFF);
             Set32(b, l.local[0] + 22, 0x7FFFFFFF);
             return b;
         },
         "data of file \"a.tga\" exceed the archive"},
        {"entry size 4 GiB - 1",
         [](std::string b, const Layout& l) {
             Set32(b, l.local[1] + 22, 0xFFFFFFFFu);
             return b;
         },
         "data of file \"b.tga\" exceed the archive"},
        {"local extra field pushing the data out",
         [](std::string b, const Layout& l) {
             Set16(b, l.local[1] + 28, 0xFFFF);
             return b;
         },
         "data of file \"b.tga\" exceed the archive"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.label);
        dir.Write("h.zip", c.make(base, lay));
        LogCapture cap;
        IZipFile zip;
        EXPECT_FALSE(zip.Open("h.zip"));
        EXPECT_EQ(cap.Text(), "\n" + kRead + c.entry + "\n[IZipFile::Open] file \"h.zip\" : Cannot read files info");
        EXPECT_EQ(zip.GetFileCount(), 0);
        EXPECT_TRUE(zip.ArchiveName().empty());
    }
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"extract", "h.zip"}));
}

// An archive cut short at any record boundary, and at any byte, fails.
TEST_F(ZipHostileTest, TruncatedArchivesFailToOpen) {
    std::vector<uint32_t> cuts = {lay.centralStart, lay.endRecord, lay.endRecord + 4, lay.endRecord + 12, lay.size - 1};
    for (size_t i = 0; i < lay.local.size(); ++i) {
        cuts.insert(cuts.end(),
                    {lay.local[i] + 4, lay.local[i] + 30, lay.data[i], lay.central[i] + 4, lay.central[i] + 46});
    }
    for (uint32_t cut : cuts) {
        SCOPED_TRACE(cut);
        dir.Write("t.zip", base.substr(0, cut));
        LogCapture cap;
        IZipFile zip;
        EXPECT_FALSE(zip.Open("t.zip"));
        EXPECT_TRUE(cap.HasEntry("[IZipFile::ReadFilesInfo] cannot found END CENTRAL DIRECTORY")) << cap.Text();
    }
    for (uint32_t cut = 0; cut < lay.size; ++cut) {
        dir.Write("t.zip", base.substr(0, cut));
        LogCapture cap;
        IZipFile zip;
        EXPECT_FALSE(zip.Open("t.zip")) << cut;
        EXPECT_FALSE(cap.Text().empty()) << cut;
    }
}

// Names that would leave the extraction directory are listed but never
// extracted; nothing is written anywhere.
TEST_F(ZipHostileTest, EscapingNamesAreRefused) {
    const char* names[] = {
        "../evil.tga",
        "sub/../../evil.tga",
        "..",
        "sub/..",
        "/orv-zip-hostile-abs.tga",
        "\\orv-zip-hostile-abs.tga",
        "C:evil.tga",
        "c:\\evil.tga",
        "..\\evil.tga",
        "sub\\..\\..\\evil.tga",
    };
    std::vector<Item> items;
    for (const char* n : names) items.push_back(DosFile(n, "payload"));
    dir.Write("e.zip", Build(items));
    {
        IZipFile zip;
        ASSERT_TRUE(zip.Open("e.zip"));
        ASSERT_EQ(zip.GetFileCount(), static_cast<int32_t>(std::size(names)));
        for (const char* n : names) {
            SCOPED_TRACE(n);
            LogCapture cap;
            char buf[4096];
            EXPECT_FALSE(zip.UncompressFile(n, buf, sizeof buf));
            EXPECT_EQ(cap.Text(), std::string("\n[IZipFile::UncompressFile] file \"") + n +
                                      "\" refused : its name leaves the extraction directory");
        }
        EXPECT_TRUE(zip.RemoveAllTempFile());
    }
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"e.zip", "extract"}));
    EXPECT_FALSE(fs::exists("/orv-zip-hostile-abs.tga"));
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "evil.tga"));
}

// Names that look odd but stay inside are extracted inside.
TEST_F(ZipHostileTest, OddButSafeNamesStayInside) {
    const char* names[] = {"...tga", "a..b.tga", "sub/./c.tga", "sub//d.tga", "..e.tga"};
    std::vector<Item> items;
    for (const char* n : names) items.push_back(DosFile(n, n));
    dir.Write("o.zip", Build(items));
    IZipFile zip;
    ASSERT_TRUE(zip.Open("o.zip"));
    for (const char* n : names) {
        SCOPED_TRACE(n);
        char buf[4096];
        ASSERT_TRUE(zip.UncompressFile(n, buf, sizeof buf));
        const fs::path p = fs::weakly_canonical(buf);
        EXPECT_EQ(p.string().rfind(fs::canonical(zip.TempDirectory()).string() + "/", 0), 0u) << p;
    }
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

// A local header that names another method than its directory record: the
// entry is listed, its extraction fails and leaves nothing behind.
TEST_F(ZipHostileTest, LocalMethodContradictingTheDirectory) {
    std::string bytes = base;
    Set16(bytes, lay.local[0] + 8, 8);
    dir.Write("m.zip", bytes);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("m.zip"));
    LogCapture cap;
    char buf[4096];
    EXPECT_FALSE(zip.UncompressFile("a.tga", buf, sizeof buf));
    EXPECT_EQ(cap.Text(),
              "\n[IZipFile::UncompressFile] file \"a.tga\" compression method not handled"
              "\n[IZipFile::UncompressFile] cannot uncompress file \"a.tga\" from \"m.zip\"");
    EXPECT_TRUE(zip.UncompressFile("b.tga", buf, sizeof buf));
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

// The archive shrinks between listing and extraction: the copy fails and
// the partial file is removed.
TEST_F(ZipHostileTest, ArchiveCutAfterOpening) {
    dir.Write("c.zip", base);
    IZipFile zip;
    ASSERT_TRUE(zip.Open("c.zip"));
    fs::resize_file("c.zip", lay.data[0] + 10);
    LogCapture cap;
    char buf[4096];
    EXPECT_FALSE(zip.UncompressFile("a.tga", buf, sizeof buf));
    EXPECT_TRUE(cap.HasEntry("[IZipFile::UnstoreFile] Error while reading zipfile \"c.zip\"")) << cap.Text();
    EXPECT_TRUE(cap.HasEntry("[IZipFile::UncompressFile] cannot uncompress file \"a.tga\" from \"c.zip\""));
    zip.Close();
    EXPECT_TRUE(RootIsEmpty());
}

// A temporary root that cannot be used.
TEST_F(ZipHostileTest, MissingTemporaryRoot) {
    dir.Write("r.zip", base);
    IZipFile::SetTempRoot(dir.Path() + "/no/such/dir");
    IZipFile zip;
    ASSERT_TRUE(zip.Open("r.zip"));
    LogCapture cap;
    char buf[4096];
    EXPECT_FALSE(zip.UncompressFile("a.tga", buf, sizeof buf));
    EXPECT_EQ(cap.Text(), "\n[IZipFile::UncompressFile] cannot create a temporary directory under \"" + dir.Path() +
                              "/no/such/dir\"");
}

}  // namespace
