// The game data of the command line: --game and --list taken out of the
// arguments, the search path they set up, the maps listed, and the map
// argument resolved to a file on disk, a name of the game data, or a bare
// name standing for maps/<name>.bsp.
#include "app/game_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/file_system.h"
#include "image/zip_writer.h"
#include "support/game_files.h"
#include "support/temp_dir.h"

namespace {

// Checks how command line words become a GameOptions, how the game data is mounted from them, and
// how map names are then listed and resolved. The parsing cases need no files; the others run on a
// fixture that writes a small tree of loose files and one archive into a temporary folder. Each of
// those mounts the tree first, since resolving and listing work on the search path that
// MountGameData leaves in the one shared FileSystem. That path outlives a test, so the fixture
// puts it back at the end.
struct ParseCase {
    std::vector<const char*> argv;
    bool ok;
    std::string game, map;
    bool list;
};

TEST(GameOptions, TakesTheGameFolderAndTheListOutOfTheArguments) {
    const ParseCase cases[] = {
        {{"orvanta"}, true, "", "", false},
        {{"orvanta", "T8dm6"}, true, "", "T8dm6", false},
        {{"orvanta", "--game", "g", "T8dm6"}, true, "g", "T8dm6", false},
        {{"orvanta", "T8dm6", "--game", "g"}, true, "g", "T8dm6", false},
        {{"orvanta", "--game", "g", "--list"}, true, "g", "", true},
        {{"orvanta", "my", "map.bsp"}, true, "", "my map.bsp", false},  // the rest joined, as the old tail
        {{"orvanta", "--game"}, false, "", "", false},
        {{"orvanta", "--game", ""}, false, "", "", false},
    };
    // The words are joined into shown so that a failed check names the command line it came from.
    for (const ParseCase& c : cases) {
        std::string shown;
        for (const char* a : c.argv) shown += std::string(a) + " ";
        GameOptions o;
        std::string error;
        EXPECT_EQ(ParseGameOptions(static_cast<int>(c.argv.size()), c.argv.data(), o, error), c.ok) << shown;
        // A refused command line is judged by its error alone; the options it leaves behind are
        // not looked at.
        if (!c.ok) {
            EXPECT_EQ(error, "--game needs a folder") << shown;
            continue;
        }
        EXPECT_EQ(o.game, c.game) << shown;
        EXPECT_EQ(o.map, c.map) << shown;
        EXPECT_EQ(o.list, c.list) << shown;
    }
}

// T8dm6 exists twice, as map/T8dm6.bsp in the data folder and as maps/T8dm6.bsp in the archive.
// The contents differ in text and length, so a read or a listed size tells which file was found.
class GameFolders : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("data/map/T8dm6.bsp", "IBSP default");
        dir.Write("data/font/default.font", "font");
        dir.Write("game/maps/loose.bsp", "IBSP loose");
        dir.Write("game/pak0.zip", ziptest::Build({ziptest::DosFile("maps/T8dm6.bsp", "IBSP packed"),
                                                   ziptest::DosFile("maps/Other.BSP", "IBSP other"),
                                                   ziptest::DosFile("textures/x.jpg", "x")}));
        dir.Write("elsewhere/own.bsp", "IBSP own");
    }
    // Runs before dir is destroyed, so the shared search path no longer names the temporary folder
    // once that is gone.
    void TearDown() override {
        FileSystem::Get().Clear();
        FileSystem::Get().AddWorkingDirectory();
    }
    // The search path is compared as text, so expected paths are put together here in one way,
    // with a forward slash.
    std::string At(const std::string& relative) const { return dir.Path() + "/" + relative; }
    TempDir dir;
};

TEST_F(GameFolders, TheGameFolderGoesInFrontOfTheDataFolder) {
    // An archive found inside the game folder comes right after that folder and before the data
    // folder.
    ASSERT_TRUE(MountGameData(At("game"), At("data")));
    EXPECT_EQ(FileSystem::Get().SearchPath(), (std::vector<std::string>{At("game"), At("game/pak0.zip"), At("data")}));
    // A second mount replaces the search path instead of adding to it: with no game, only the data
    // folder is left.
    ASSERT_TRUE(MountGameData("", At("data")));
    EXPECT_EQ(FileSystem::Get().SearchPath(), std::vector<std::string>{At("data")});
    LogCapture log;
    // A game folder that cannot be read makes the result false, yet the data folder is still
    // mounted.
    EXPECT_FALSE(MountGameData(At("none"), At("data")));
    EXPECT_EQ(log.Text(), "\n[FileSystem::AddFolder] folder \"" + At("none") + "\" cannot be read");
    EXPECT_EQ(FileSystem::Get().SearchPath(), std::vector<std::string>{At("data")});
}

TEST_F(GameFolders, SeveralGamesFoldersAndArchivesTheLaterInFront) {
    dir.Write("extra.pk3", ziptest::Build({ziptest::DosFile("maps/T8dm6.bsp", "IBSP extra")}));
    ASSERT_TRUE(MountGameData(std::vector<std::string>{At("game"), At("extra.pk3")}, At("data")));
    EXPECT_EQ(FileSystem::Get().SearchPath(),
              (std::vector<std::string>{At("extra.pk3"), At("game"), At("game/pak0.zip"), At("data")}));
    std::vector<uint8_t> bytes;
    // Both extra.pk3 and pak0.zip hold this name, so the bytes prove that the archive given last
    // is searched first.
    ASSERT_TRUE(FileSystem::Get().Read("maps/T8dm6.bsp", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "IBSP extra");
    // A file that is no archive is refused, the rest still mounted.
    LogCapture log;
    EXPECT_FALSE(MountGameData(std::vector<std::string>{At("elsewhere/own.bsp"), At("game")}, At("data")));
    EXPECT_EQ(log.Text(), "\n[FileSystem::AddArchive] archive \"" + At("elsewhere/own.bsp") + "\" cannot be read");
    EXPECT_EQ(FileSystem::Get().SearchPath(), (std::vector<std::string>{At("game"), At("game/pak0.zip"), At("data")}));
}

// The result keeps the spelling of the argument, not that of the stored file: "Other.bsp" becomes
// maps/Other.bsp although the archive has maps/Other.BSP. An argument with a folder in it, such as
// "../x/T8dm6", is not tried as a bare name.
TEST_F(GameFolders, AMapArgumentIsAFileOnDiskANameOfTheGameDataOrABareName) {
    ASSERT_TRUE(MountGameData(At("game"), At("data")));
    struct Case {
        std::string map, resolved;
    };
    const Case cases[] = {
        {"", ""},                                            // the default map stays
        {"elsewhere/own.bsp", "elsewhere/own.bsp"},          // a file on disk (the working directory's)
        {At("elsewhere/own.bsp"), At("elsewhere/own.bsp")},  // also absolute
        {"map/T8dm6.bsp", "map/T8dm6.bsp"},                  // a name of the data folder
        {"maps/T8dm6.bsp", "maps/T8dm6.bsp"},                // one of the game's archive
        {"MAPS/t8dm6.bsp", "MAPS/t8dm6.bsp"},                // names without case
        {"T8dm6", "maps/T8dm6.bsp"},                         // a bare name
        {"t8dm6", "maps/t8dm6.bsp"},
        {"loose", "maps/loose.bsp"},
        {"Other.bsp", "maps/Other.bsp"},  // with its extension
        {"absent", "absent"},             // left as it is: its load fails
        {"maps/absent.bsp", "maps/absent.bsp"},
        {"../x/T8dm6", "../x/T8dm6"},
        {At("none.bsp"), At("none.bsp")},
    };
    LogCapture log;
    for (const Case& c : cases) EXPECT_EQ(ResolveMapName(c.map), c.resolved) << c.map;
    // Names that are not found are tried without a word in the log.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(GameFolders, TheListNamesEveryMapWithItsSizeAndItsPlace) {
    ASSERT_TRUE(MountGameData(At("game"), At("data")));
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The return value is the number of maps listed; the font and the texture are not counted.
    EXPECT_EQ(PrintMapList(out), 4);
    // A stream that was written must be repositioned before it is read.
    std::rewind(out);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    // The archive was built with T8dm6 before Other, but the list has Other first. The sizes are
    // the lengths of the contents, such as 10 for "IBSP other".
    EXPECT_EQ(text, "maps/loose.bsp  10 bytes  " + At("game") + "\n" + "maps/Other.BSP  10 bytes  " +
                        At("game/pak0.zip") + "\n" + "maps/T8dm6.bsp  11 bytes  " + At("game/pak0.zip") + "\n" +
                        "map/T8dm6.bsp  12 bytes  " + At("data") + "\n");
}

}  // namespace
