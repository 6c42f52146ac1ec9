// FileSystem over folders and archives written here: the search order of
// loose files and archives (descending names, any extension, folders in
// front or behind), names compared without case, refused names, quiet and
// logged failures, and the listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "files/file_name.h"
#include "files/file_system.h"
#include "files/loose_folder.h"
#include "image/zip_writer.h"
#include "support/temp_dir.h"

using namespace ziptest;

namespace {

// Mounts folders and zip archives written to a temporary folder and checks what FileSystem finds,
// reads, lists and logs there. Typically a fixture test writes its files, mounts them with
// AddFolder or AddWorkingDirectory and then asks by name; archives must be on disk before the
// mount, since AddFolder is what opens them. ReadText turns the read status into a marker text, so
// one comparison covers content and outcome. A LogCapture is placed just ahead of the calls whose
// entries matter. The LooseFolder tests go without FileSystem and count directory listings
// directly.
Item Deflated(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.method = 8;
    it.payload = RawDeflate(it.data);
    return it;
}

// GoogleTest builds a new fixture object for each test, so mounts made in one test do not reach
// the next. fs is declared after dir and is therefore destroyed first, before the folder its
// mounts point into.
class FileSystemTest : public ::testing::Test {
protected:
    // The text of a file, "<missing>", "<refused>" or "<failed>".
    std::string ReadText(std::string_view name) {
        std::vector<uint8_t> out;
        FileSystem::ReadStatus status;
        const bool ok = fs.Read(name, out, &status);
        EXPECT_EQ(ok, status == FileSystem::ReadStatus::Read);
        switch (status) {
            case FileSystem::ReadStatus::Read: return std::string(out.begin(), out.end());
            case FileSystem::ReadStatus::Missing: return "<missing>";
            case FileSystem::ReadStatus::Refused: return "<refused>";
            case FileSystem::ReadStatus::Failed: return "<failed>";
        }
        return "?";
    }
    std::string At(const std::string& relative) const { return dir.Path() + "/" + relative; }

    TempDir dir;
    FileSystem fs;
};

TEST_F(FileSystemTest, LooseFilesOverrideArchivesAndLaterArchiveNamesOverrideEarlierOnes) {
    dir.Write("base/data0.zip",
              Build({Deflated("scripts/a.shader", "a from data0"), DosFile("only0.txt", "zero"),
                     Deflated("maps/m.bsp", "m from data0"), DosFile("loose.txt", "loose from data0")}));
    dir.Write("base/data1.zip",
              Build({Deflated("Scripts/A.shader", "a from data1"), DosFile("maps/m.bsp", "m from data1")}));
    dir.Write("base/zz_extra.dat", Build({DosFile("maps/m.bsp", "m from zz_extra")}));  // any extension
    dir.Write("base/readme.txt", "PK but not an archive");
    dir.Write("base/loose.txt", "loose on disk");
    ASSERT_TRUE(fs.AddFolder(At("base")));
    // The folder itself stands before its own archives, which is why loose files win. The archives
    // follow in descending name order: zz_extra.dat, data1.zip, data0.zip. readme.txt begins with
    // PK but is no archive, so it gets no place of its own.
    EXPECT_EQ(fs.SearchPath(), (std::vector<std::string>{At("base"), At("base/zz_extra.dat"), At("base/data1.zip"),
                                                         At("base/data0.zip")}));
    EXPECT_EQ(ReadText("scripts/a.shader"), "a from data1");
    EXPECT_EQ(ReadText("maps/m.bsp"), "m from zz_extra");
    EXPECT_EQ(ReadText("only0.txt"), "zero");
    EXPECT_EQ(ReadText("loose.txt"), "loose on disk");
    EXPECT_EQ(ReadText("readme.txt"), "PK but not an archive");
}

TEST_F(FileSystemTest, LocatedFilesAreReadOnManyThreadsAtOnce) {
    // Entries of one archive and loose files, located here and read by
    // eight threads at once, each file many times over.
    std::vector<Item> items;
    std::vector<std::string> names, texts;
    for (int i = 0; i < 16; ++i) {
        names.push_back("t/e" + std::to_string(i) + ".txt");
        // Length and letter both depend on i: entry 0 is 5000 times 'a', entry 15 is 5000 + 15 *
        // 311 = 9665 times 'p'. A read that returned the bytes of another entry cannot match.
        texts.push_back(std::string(5000 + i * 311, static_cast<char>('a' + i)));
        items.push_back(i % 2 ? DosFile(names.back(), texts.back()) : Deflated(names.back(), texts.back()));
    }
    dir.Write("base/data0.zip", Build(items));
    dir.Write("base/loose.txt", "loose on disk");
    ASSERT_TRUE(fs.AddFolder(At("base")));
    names.push_back("loose.txt");
    texts.push_back("loose on disk");
    std::vector<FileSystem::Located> where(names.size());
    // The look-ups finish on this thread before the readers start. The threads then only read
    // where, names and texts, which needs no lock.
    for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(fs.Locate(names[i], where[i]), FileSystem::ReadStatus::Read);
    FileSystem::Located missing;
    EXPECT_EQ(fs.Locate("t/none.txt", missing), FileSystem::ReadStatus::Missing);

    // One slot per thread, so counting needs no lock; the slots are compared after the join. Each
    // thread makes 20 * 17 = 340 reads.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // One buffer per thread, reused from read to read. ReadLocated has to replace the old
            // content: loose.txt with its 13 bytes comes right after an entry of 9665 bytes, and
            // leftovers would fail the comparison.
            std::vector<uint8_t> out;
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < names.size(); ++i)
                    if (!FileSystem::ReadLocated(where[i], out) || std::string(out.begin(), out.end()) != texts[i])
                        ++wrong[static_cast<size_t>(t)];
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST_F(FileSystemTest, AFolderInFrontOverridesTheFoldersAddedBefore) {
    dir.Write("data/data0.zip", Build({DosFile("a.txt", "a from data"), DosFile("b.txt", "b from data")}));
    dir.Write("game/data0.zip", Build({DosFile("a.txt", "a from game")}));
    dir.Write("game/c.txt", "c from game");
    dir.Write("data/c.txt", "c from data");
    ASSERT_TRUE(fs.AddFolder(At("data")));
    ASSERT_TRUE(fs.AddFolder(At("game"), FileSystem::Place::Front));
    // Place::Front puts the folder and its archive ahead as one block, so even an archive of game
    // comes before a loose file of data. b.txt is in neither game entry and falls through to
    // data/data0.zip.
    EXPECT_EQ(fs.SearchPath(),
              (std::vector<std::string>{At("game"), At("game/data0.zip"), At("data"), At("data/data0.zip")}));
    EXPECT_EQ(ReadText("a.txt"), "a from game");
    EXPECT_EQ(ReadText("b.txt"), "b from data");
    EXPECT_EQ(ReadText("c.txt"), "c from game");

    FileSystem behind;
    ASSERT_TRUE(behind.AddFolder(At("data")));
    ASSERT_TRUE(behind.AddFolder(At("game"), FileSystem::Place::Back));
    std::vector<uint8_t> out;
    ASSERT_TRUE(behind.Read("a.txt", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "a from data");
}

TEST_F(FileSystemTest, NamesAreFoundWithoutCaseOnDiskAndInArchives) {
    dir.Write("base/Textures/Base/Wall.TGA", "wall");
    // The entry name carries a backslash and capitals. Both slashes count as the same separator,
    // so models/box.md3 finds it.
    dir.Write("base/data0.zip", Build({DosFile("Models\\Box.MD3", "box")}));
    ASSERT_TRUE(fs.AddFolder(At("base")));
    for (const char* name : {"textures/base/wall.tga", "TEXTURES/BASE/WALL.TGA", "textures\\Base\\wall.Tga"})
        EXPECT_EQ(ReadText(name), "wall") << name;
    for (const char* name : {"models/box.md3", "MODELS\\BOX.md3"}) EXPECT_EQ(ReadText(name), "box") << name;
    std::string path;
    // The path comes back in the spelling of the disk, not the one asked for; on a disk that tells
    // case, the asked spelling could not be opened.
    ASSERT_TRUE(fs.LoosePath("textures/base/WALL.tga", path));
    EXPECT_EQ(path, At("base") + "/Textures/Base/Wall.TGA");
    EXPECT_FALSE(fs.LoosePath("models/box.md3", path)) << "an archived file has no path on disk";
    EXPECT_FALSE(fs.Exists("textures/base")) << "a folder is no file";
    EXPECT_FALSE(fs.Exists("textures/base/wall.tga/x"));
}

TEST_F(FileSystemTest, OfTwoLooseNamesDifferingInCaseTheFirstByByteOrderIsFound) {
    // 'A' is byte 65 and 'a' is byte 97, so A.txt sorts first. The order of writing plays no part.
    dir.Write("base/a.txt", "lower");
    dir.Write("base/A.txt", "upper");
    ASSERT_TRUE(fs.AddFolder(At("base")));
    EXPECT_EQ(ReadText("a.TXT"), "upper");
}

TEST_F(FileSystemTest, BrokenNamesAreRefusedWithALogEntry) {
    // A real file at a/b: without the name rule, spellings such as a/../a/b or ./a/b would lead to
    // it, so these refusals do not rest on the file being absent.
    dir.Write("base/a/b", "b");
    ASSERT_TRUE(fs.AddFolder(At("base")));
    struct Case {
        std::string name;
        const char* why;
    };
    // A drive letter is refused even without a slash after the colon, as in c:x, and ".." even
    // where the path would stay inside, as in a/../a/b. The name with a NUL is built with its
    // length of 8, since a plain literal would end at the NUL and become the valid name a/b. The
    // last name is one character over the limit.
    const Case cases[] = {
        {"", "it is empty"},
        {"/etc/passwd", "it is absolute"},
        {"\\a\\b", "it is absolute"},
        {"c:x", "it starts with a drive letter"},
        {"C:\\a\\b", "it starts with a drive letter"},
        {"a/../a/b", "it has a \"..\" component"},
        {"..", "it has a \"..\" component"},
        {"a\\..\\..\\b", "it has a \"..\" component"},
        {"a//b", "it has an empty component"},
        {"a/b/", "it has an empty component"},
        {"./a/b", "it has a \".\" component"},
        {std::string("a/b\0.tga", 8), "it holds a NUL character"},
        {std::string(file_name::kMaxLength + 1, 'a'), "it is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        LogCapture log;
        EXPECT_EQ(ReadText(c.name), "<refused>");
        EXPECT_FALSE(fs.Exists(c.name));
        // The name as the log prints it, cut at the first NUL and after 256 characters. Without a
        // NUL, find gives npos and the minimum is 256; for the name with a NUL it gives 3, so a/b
        // is expected.
        const std::string shown = c.name.substr(0, std::min(c.name.find('\0'), size_t{256}));
        EXPECT_TRUE(log.HasEntry("[FileSystem::Read] name \"" + shown + "\" refused : " + c.why)) << log.Text();
        EXPECT_TRUE(log.HasEntry("[FileSystem::Exists] name \"" + shown + "\" refused : " + c.why));
    }
}

TEST_F(FileSystemTest, AMissingNameIsQuietAndABrokenOneIsLoggedAndGivesWayToTheCopyBehind) {
    Layout lay;
    std::string broken = Build({Deflated("a.txt", "newer a")}, "", &lay);
    // The deflate stream stays intact and only the checksum in the directory record is wrong, so
    // the archive still mounts and the damage shows when the entry is read. As data1 it is
    // searched before data0, so the damaged copy is tried first.
    Set32(broken, lay.central[0] + 16, 0);  // CRC-32
    dir.Write("base/data0.zip", Build({DosFile("a.txt", "older a")}));
    dir.Write("base/data1.zip", broken);
    ASSERT_TRUE(fs.AddFolder(At("base")));
    {
        LogCapture log;
        EXPECT_EQ(ReadText("textures/none.jpg"), "<missing>");
        EXPECT_EQ(ReadText("textures/none.tga"), "<missing>");
        EXPECT_FALSE(fs.Exists("none"));
        EXPECT_EQ(log.Text(), "");
    }
    LogCapture log;
    EXPECT_EQ(ReadText("A.txt"), "older a");
    EXPECT_TRUE(
        log.HasEntry("[Archive::Extract] entry \"a.txt\" of \"" + At("base/data1.zip") + "\" : CRC-32 mismatch"));
    EXPECT_TRUE(log.HasEntry("[FileSystem::Read] \"a.txt\" of \"" + At("base/data1.zip") +
                             "\" cannot be read : the copy of \"" + At("base/data0.zip") + "\" is read instead"));
    // The broken copy is not inflated a second time; its entry is written again.
    const std::string first = log.Text();
    log.Clear();
    EXPECT_EQ(ReadText("a.txt"), "older a");
    EXPECT_EQ(log.Text(), first);
}

TEST_F(FileSystemTest, BadArchivesAndMissingFoldersAreLoggedAndLeftOut) {
    // The four signature bytes are enough for the file to be taken as an archive, unlike the bare
    // PK of readme.txt in the first test. Opening it then fails for want of an end record.
    dir.Write("base/bad.zip", std::string("PK\x03\x04", 4) + "no directory follows");
    dir.Write("base/good.zip", Build({DosFile("a.txt", "a")}));
    {
        LogCapture log;
        // A bad archive is left out, but the folder is mounted all the same and the result is
        // true. A folder that cannot be read gives false and leaves the search path as it was.
        ASSERT_TRUE(fs.AddFolder(At("base")));
        EXPECT_TRUE(log.HasEntry("[Archive::Open] archive \"" + At("base/bad.zip") +
                                 "\" : no end of central directory record"));
    }
    EXPECT_EQ(fs.SearchPath(), (std::vector<std::string>{At("base"), At("base/good.zip")}));
    EXPECT_EQ(ReadText("a.txt"), "a");
    LogCapture log;
    EXPECT_FALSE(fs.AddFolder(At("none")));
    EXPECT_TRUE(log.HasEntry("[FileSystem::AddFolder] folder \"" + At("none") + "\" cannot be read"));
    EXPECT_EQ(fs.SearchPath().size(), 2u);
}

TEST_F(FileSystemTest, ListingsFollowTheSearchOrderAndNameEachFileOnce) {
    dir.Write("base/scripts/sky.shader", "loose sky");
    dir.Write("base/scripts/Extra/deep.SHADER", "deep");
    dir.Write("base/scripts/readme.txt", "not a script");
    dir.Write("base/scriptsx/other.shader", "another folder");
    dir.Write("base/data0.zip", Build({DosFile("scripts/sky.shader", "old sky"), DosFile("scripts/base.shader", "base"),
                                       DosFile("maps/m1.bsp", "m1")}));
    dir.Write("base/data1.zip", Build({Deflated("Scripts\\Water.shader", "water"), DosFile("maps/M2.BSP", "m2")}));
    ASSERT_TRUE(fs.AddFolder(At("base")));

    struct Row {
        std::string name, source;
        uint64_t size;
        bool inArchive;
        bool operator==(const Row&) const = default;
    };
    const auto rows = [](const std::vector<FileSystem::Listed>& listed) {
        std::vector<Row> out;
        for (const auto& l : listed) out.push_back({l.name, l.source, l.size, l.inArchive});
        return out;
    };
    // The order goes mount by mount: loose files, then data1, then data0. The sky.shader of data0
    // is absent because the loose one hides it, and scriptsx is another folder although it begins
    // with the same letters. Sizes are those of the unpacked content, so the deflated water entry
    // counts 5; its backslash is listed as a slash.
    const std::vector<Row> scripts = {
        {"scripts/Extra/deep.SHADER", At("base"), 4, false},
        {"scripts/sky.shader", At("base"), 9, false},
        {"Scripts/Water.shader", At("base/data1.zip"), 5, true},
        {"scripts/base.shader", At("base/data0.zip"), 4, true},
    };
    EXPECT_TRUE(rows(fs.List("scripts/", ".shader")) == scripts);
    EXPECT_TRUE(rows(fs.List("SCRIPTS", ".Shader")) == scripts);
    const std::vector<Row> maps = {{"maps/M2.BSP", At("base/data1.zip"), 2, true},
                                   {"maps/m1.bsp", At("base/data0.zip"), 2, true}};
    EXPECT_TRUE(rows(fs.List("maps/", ".bsp")) == maps);
    // An empty folder name means the whole tree, subfolders included: the one hit is
    // scripts/readme.txt.
    EXPECT_EQ(fs.List("", ".txt").size(), 1u);
    EXPECT_TRUE(fs.List("nothing/", "").empty());
}

// A name 1,000 folders deep lists each folder on the way once, and a second
// look-up lists none.
TEST(LooseFolderTest, ADeepNameListsEachFolderOnce) {
    TempDir dir(false);
    std::string relative;
    for (int i = 0; i < 1000; ++i) relative += "D/";
    std::filesystem::create_directories(dir.Path() + "/" + relative);
    dir.Write(relative + "File.txt", "deep");
    std::string wanted;
    for (int i = 0; i < 1000; ++i) wanted += "d/";
    wanted += "file.txt";

    LooseFolder folder(dir.Path());
    std::string path;
    ASSERT_TRUE(folder.Find(wanted, path));
    EXPECT_EQ(path, dir.Path() + "/" + relative + "File.txt");
    EXPECT_EQ(folder.DirectoriesListed(), 1001u);
    ASSERT_TRUE(folder.Find(wanted, path));
    // The last folder has been listed already, so a name that is not in it is turned down from the
    // kept listing. The count stays at 1001, the root and 1000 folders below it.
    EXPECT_FALSE(folder.Find(wanted + "x", path));
    EXPECT_EQ(folder.DirectoriesListed(), 1001u);
    std::vector<LooseFolder::Found> found;
    folder.List("", ".txt", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].normalized, wanted);
    EXPECT_EQ(folder.DirectoriesListed(), 1001u);
}

TEST(LooseFolderTest, AFolderLinkedIntoItselfIsListedOnce) {
    TempDir dir(false);
    dir.Write("a/file.txt", "x");
    // The target ".." is taken from the folder that holds the link, so a/loop is the root again. A
    // walk that followed it unawares would also find a/loop/a/file.txt, a/loop/a/loop/a/file.txt
    // and so on.
    std::filesystem::create_directory_symlink("..", dir.Path() + "/a/loop");
    LooseFolder folder(dir.Path());
    std::vector<LooseFolder::Found> found;
    folder.List("", "", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "a/file.txt");
}

TEST_F(FileSystemTest, AFileOnDiskIsReadByItsPath) {
    dir.Write("maps/some.bsp", "IBSP");
    std::vector<uint8_t> out;
    ASSERT_TRUE(FileSystem::ReadDiskFile(At("maps/some.bsp"), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "IBSP");
    LogCapture log;
    EXPECT_FALSE(FileSystem::ReadDiskFile(At("maps/none.bsp"), out));
    EXPECT_TRUE(log.HasEntry("[FileSystem::ReadDiskFile] cannot read \"" + At("maps/none.bsp") + "\""));
}

// The mount every tool and test starts with: names are paths, read as the
// disk has them at the moment of the read.
TEST_F(FileSystemTest, TheWorkingDirectoryIsReadAsPlainPaths) {
    dir.Write("a/B.txt", "b");
    fs.AddWorkingDirectory();
    EXPECT_EQ(fs.SearchPath(), std::vector<std::string>{"."});
    LogCapture log;
    EXPECT_EQ(ReadText("a/B.txt"), "b");
    EXPECT_EQ(ReadText(At("a/B.txt")), "b");  // absolute
    const std::string up = "../" + std::filesystem::path(dir.Path()).filename().string() + "/a/B.txt";
    EXPECT_EQ(ReadText(up), "b");
    EXPECT_EQ(ReadText("a/b.txt"), "<missing>");  // as written: the disk tells case
    EXPECT_EQ(ReadText("a"), "<missing>");        // a folder is no file
    // Nothing is cached: a file made after a read is seen by the next one.
    dir.Write("a/late.txt", "late");
    EXPECT_EQ(ReadText("a/late.txt"), "late");
    std::vector<std::string> listed;
    for (const FileSystem::Listed& f : fs.List("a", ".txt")) listed.push_back(f.name + " in " + f.source);
    EXPECT_EQ(listed, (std::vector<std::string>{"a/B.txt in .", "a/late.txt in ."}));
    EXPECT_EQ(log.Text(), "");

    // Beside a folder the name rule holds again.
    dir.Write("game/x.txt", "x");
    // This mount changes which names the whole FileSystem accepts: the absolute path that was read
    // above is now refused, while a/B.txt still comes from the working directory behind.
    ASSERT_TRUE(fs.AddFolder(At("game"), FileSystem::Place::Front));
    EXPECT_EQ(ReadText(At("a/B.txt")), "<refused>");
    EXPECT_TRUE(log.HasEntry("[FileSystem::Read] name \"" + At("a/B.txt") + "\" refused : it is absolute"))
        << log.Text();
    EXPECT_EQ(ReadText("a/B.txt"), "b");
    EXPECT_EQ(ReadText("x.txt"), "x");
}

TEST(FileSystemInstance, StartsWithTheWorkingDirectory) {
    EXPECT_EQ(FileSystem::Get().SearchPath(), std::vector<std::string>{"."});
}

// One picture saved under several names: the mount in front that has any
// of them wins, and within a mount the order of the names.
TEST_F(FileSystemTest, FindFirstTakesTheMountInFrontThenTheNameOrder) {
    dir.Write("data/t/a.tga", "a tga");
    dir.Write("data/t/b.png", "b png");
    dir.Write("data/t/c.tga", "c tga");
    dir.Write("game/pak.zip", Build({Deflated("t/a.jpg", "a jpg"), Deflated("t/b.tga", "b tga")}));
    dir.Write("game/t/C.PNG", "c png");
    dir.Write("game/t/c.jpg", "c jpg");
    ASSERT_TRUE(fs.AddFolder(At("data")));
    ASSERT_TRUE(fs.AddFolder(At("game"), FileSystem::Place::Front));
    // found is an index into the names passed to FindFirst: 0 for .tga, 1 for .jpg, 2 for .png,
    // and -1 when none is there.
    struct Case {
        std::string base;
        int found;
    };
    const Case cases[] = {
        {"t/a", 1},   // the game's archive has .jpg; the data folder's .tga is behind it
        {"t/b", 0},   // the game's archive has .tga
        {"t/c", 1},   // the game's loose folder has .jpg and .png: .jpg comes first
        {"t/d", -1},  // nowhere
    };
    LogCapture log;
    for (const Case& c : cases) {
        const std::vector<std::string> names{c.base + ".tga", c.base + ".jpg", c.base + ".png"};
        EXPECT_EQ(fs.FindFirst(names), c.found) << c.base;
    }
    EXPECT_EQ(log.Text(), "");
    // One refused name makes the whole call give -1, although t/a.tga and t/a.jpg both exist.
    EXPECT_EQ(fs.FindFirst({"t/a.tga", "../t/a.tga", "t/a.jpg"}), -1);
    EXPECT_EQ(log.Text(), "\n[FileSystem::FindFirst] name \"../t/a.tga\" refused : it has a \"..\" component");

    FileSystem::ReadStatus status;
    EXPECT_TRUE(fs.Exists("T/A.JPG", &status));
    EXPECT_EQ(status, FileSystem::ReadStatus::Read);
    EXPECT_FALSE(fs.Exists("t/none", &status));
    EXPECT_EQ(status, FileSystem::ReadStatus::Missing);
    EXPECT_FALSE(fs.Exists("/t/a.tga", &status));
    EXPECT_EQ(status, FileSystem::ReadStatus::Refused);
}

}  // namespace
