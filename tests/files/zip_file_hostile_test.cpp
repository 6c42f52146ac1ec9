// IZipFile on hostile entries at extraction: names that would leave the
// extraction directory, a local method contradicting the directory, an
// archive cut after opening, an unusable temporary root. Each gives a log
// entry and a false result and writes nothing outside the extraction
// directory. Damaged directories, cut archives and overlapping entries, on
// which both archive readers are tested, are in zip_records_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>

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
