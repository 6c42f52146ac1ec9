// The viewer's command line (options, values, map words, what is refused),
// the program's exit codes, and the choice of the folder it runs in.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/data_folder.h"
#include "app/viewer_main.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One command line with what parsing it must give. The loop compares expected only when result is
// Run, so the other cases pass plain defaults there.
struct ParseCase {
    const char* name;
    std::vector<const char*> args;  // after the program name
    CommandLine::Result result;
    std::string error;       // on Error
    ViewerOptions expected;  // on Run, the fields compared below
};

// Builds the expected options from the defaults, so a case names only the fields it changes and
// the comparison also catches a field that was set by mistake. The parameter is a plain function
// pointer, which accepts only lambdas without captures.
ViewerOptions With(void (*set)(ViewerOptions&)) {
    ViewerOptions o;
    set(o);
    return o;
}

TEST(ViewerCommandLine, OptionsValuesAndMapWords) {
    using R = CommandLine::Result;
    const ParseCase cases[] = {
        {"nothing: the defaults", {}, R::Run, "", ViewerOptions{}},
        {"a bare word is the map", {"map/a.bsp"}, R::Run, "", With([](ViewerOptions& o) { o.map = "map/a.bsp"; })},
        {"bare words are joined into one path", {"map/no", "such", "map.bsp"}, R::Run, "", With([](ViewerOptions& o) {
             // Words that are no option are joined with single spaces in their order, so a path
             // with spaces works without quotes.
             o.map = "map/no such map.bsp";
         })},
        {"every option",
         {"--data", "/d", "--pos", "1", "-2.5", "3e1", "--angles", "-10", "90", "--spawn", "3", "--fov", "90", "--size",
          "1024x768", "--fullscreen", "m.bsp"},
         R::Run,
         "",
         With([](ViewerOptions& o) {
             o.data = "/d";
             o.hasPos = true;
             // The three words after --pos are its values even with a leading minus, so -2.5 is a
             // number here and not an unknown option. Numbers may have an exponent: 3e1 is 30.
             o.pos[0] = 1, o.pos[1] = -2.5f, o.pos[2] = 30;
             o.hasAngles = true;
             o.pitch = -10, o.yaw = 90;
             o.spawn = 3;
             o.fov = 90;
             o.width = 1024, o.height = 768;
             o.fullscreen = true;
             o.map = "m.bsp";
         })},
        {"the frame's brightness, no overlay",
         {"--brightness", "1.5", "--no-overlay"},
         R::Run,
         "",
         With([](ViewerOptions& o) {
             o.brightness = 1.5f;
             o.overlay = false;
         })},
        {"options after the map, a later value wins",
         {"m.bsp", "--fov", "60", "--fov", "100"},
         R::Run,
         "",
         With([](ViewerOptions& o) {
             o.map = "m.bsp";
             // Options are read from left to right and a later --fov overwrites the one before:
             // 60, then 100, leaves 100.
             o.fov = 100;
         })},
        {"-- ends the options", {"--", "--odd name.bsp"}, R::Run, "", With([](ViewerOptions& o) {
             // After -- a leading dash has no meaning, which is the way to open a map whose name
             // begins with one.
             o.map = "--odd name.bsp";
         })},
        {"--help", {"m.bsp", "--help", "--bogus"}, R::Help, "", ViewerOptions{}},
        {"-h", {"-h"}, R::Help, "", ViewerOptions{}},
        {"unknown option", {"--bogus"}, R::Error, "unknown option --bogus", ViewerOptions{}},
        {"unknown short option", {"-x", "m.bsp"}, R::Error, "unknown option -x", ViewerOptions{}},
        {"too few values", {"--pos", "1", "2"}, R::Error, "--pos needs X Y Z", ViewerOptions{}},
        {"no value", {"--data"}, R::Error, "--data needs a value", ViewerOptions{}},
        {"not a number",
         {"--angles", "ten", "0"},
         R::Error,
         "bad value for --angles PITCH YAW: ten 0",
         ViewerOptions{}},
        {"not finite", {"--pos", "0", "inf", "0"}, R::Error, "bad value for --pos X Y Z: 0 inf 0", ViewerOptions{}},
        {"number with trailing text",
         {"--fov", "90deg"},
         R::Error,
         "bad value for --fov DEGREES: 90deg (a number from 10 to 170)",
         ViewerOptions{}},
        {"field of view out of range",
         {"--fov", "180"},
         R::Error,
         "bad value for --fov DEGREES: 180 (a number from 10 to 170)",
         ViewerOptions{}},
        {"spawn counts from 1",
         {"--spawn", "0"},
         R::Error,
         "bad value for --spawn N: 0 (a whole number from 1 to 1000000)",
         ViewerOptions{}},
        {"spawn is whole",
         {"--spawn", "1.5"},
         R::Error,
         "bad value for --spawn N: 1.5 (a whole number from 1 to 1000000)",
         ViewerOptions{}},
        {"size without x",
         {"--size", "800"},
         R::Error,
         "bad value for --size WxH: 800 (WIDTHxHEIGHT, each from 64 to 16384)",
         ViewerOptions{}},
        {"size too small",
         {"--size", "32x600"},
         R::Error,
         "bad value for --size WxH: 32x600 (WIDTHxHEIGHT, each from 64 to 16384)",
         ViewerOptions{}},
        {"size negative",
         {"--size", "-800x600"},
         R::Error,
         "bad value for --size WxH: -800x600 (WIDTHxHEIGHT, each from 64 to 16384)",
         ViewerOptions{}},
        {"empty data folder", {"--data", ""}, R::Error, "bad value for --data DIR: ", ViewerOptions{}},
        {"--name=value, also for the first of several values",
         {"--fov=90", "--pos=1", "2", "3", "--binds=/b.txt", "--shots", "/s", "m.bsp"},
         R::Run,
         "",
         With([](ViewerOptions& o) {
             o.fov = 90;
             // The value after = counts as the first of the three, and the parser takes the other
             // two from the next words: --pos=1 2 3 equals --pos 1 2 3.
             o.hasPos = true;
             o.pos[0] = 1, o.pos[1] = 2, o.pos[2] = 3;
             o.binds = "/b.txt";
             o.shots = "/s";
             o.map = "m.bsp";
         })},
        {"--game more than once, in order", {"--game", "a", "--game=b.pk3"}, R::Run, "", With([](ViewerOptions& o) {
             // Unlike --fov, where the last value wins, each --game adds to the list; the order on
             // the command line is kept.
             o.games = {"a", "b.pk3"};
         })},
        {"a switch takes no value", {"--fullscreen=1"}, R::Error, "--fullscreen takes no value", ViewerOptions{}},
        {"unknown option with a value", {"--bogus=1"}, R::Error, "unknown option --bogus", ViewerOptions{}},
        {"an empty value after =",
         {"--fov="},
         R::Error,
         "bad value for --fov DEGREES:  (a number from 10 to 170)",
         ViewerOptions{}},
        {"--version", {"--version", "--bogus"}, R::Version, "", ViewerOptions{}},
        {"brightness at its ends", {"--brightness", "1", "--brightness", "4"}, R::Run, "", With([](ViewerOptions& o) {
             o.brightness = 4;
         })},
        {"brightness below 1",
         {"--brightness", "0.9"},
         R::Error,
         "bad value for --brightness F: 0.9 (a number from 1 to 4)",
         ViewerOptions{}},
        {"brightness above 4",
         {"--brightness", "4.5"},
         R::Error,
         "bad value for --brightness F: 4.5 (a number from 1 to 4)",
         ViewerOptions{}},
        {"brightness not a number",
         {"--brightness", "nan"},
         R::Error,
         "bad value for --brightness F: nan (a number from 1 to 4)",
         ViewerOptions{}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser expects the program name in argv[0], as main gets it, so the cases leave it
        // out and it is added here.
        std::vector<const char*> argv = {"orvanta"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ViewerOptions o;
        std::string error, usage;
        EXPECT_EQ(ParseViewerCommandLine(static_cast<int>(argv.size()), argv.data(), o, error, usage), c.result);
        EXPECT_EQ(error, c.error);
        // The usage text is filled in for every result, Run included, so a caller can print it
        // after an error without a second call.
        EXPECT_NE(usage.find("usage: orvanta [options] [MAP]"), std::string::npos);
        // For Help, Version and Error the options are not compared: words before the stop may
        // already have been stored.
        if (c.result != CommandLine::Result::Run) continue;
        const ViewerOptions& e = c.expected;
        EXPECT_EQ(o.data, e.data);
        EXPECT_EQ(o.map, e.map);
        EXPECT_EQ(o.games, e.games);
        EXPECT_EQ(o.binds, e.binds);
        EXPECT_EQ(o.shots, e.shots);
        EXPECT_EQ(o.hasPos, e.hasPos);
        // The numbers are compared even when hasPos is false, so a position stored without its
        // flag is caught as well.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(o.pos[i], e.pos[i]) << i;
        EXPECT_EQ(o.hasAngles, e.hasAngles);
        EXPECT_FLOAT_EQ(o.pitch, e.pitch);
        EXPECT_FLOAT_EQ(o.yaw, e.yaw);
        EXPECT_EQ(o.spawn, e.spawn);
        EXPECT_FLOAT_EQ(o.fov, e.fov);
        EXPECT_EQ(o.width, e.width);
        EXPECT_EQ(o.height, e.height);
        EXPECT_EQ(o.fullscreen, e.fullscreen);
        EXPECT_FLOAT_EQ(o.brightness, e.brightness);
        EXPECT_EQ(o.overlay, e.overlay);
    }
}

TEST(ViewerCommandLine, UsageNamesEveryOption) {
    ViewerOptions o;
    std::string error, usage;
    const char* argv[] = {"orvanta", "--help"};
    ParseViewerCommandLine(2, argv, o, error, usage);
    // Each option must open a line, after a two-space indent, and be followed by a space. The line
    // break keeps a mention in running text from counting, and the space keeps a longer word from
    // matching.
    for (const char* option : {"--data DIR", "--pos X Y Z", "--angles PITCH YAW", "--spawn N", "--fov DEGREES",
                               "--size WxH", "--brightness F", "--no-overlay", "--fullscreen", "--help"})
        EXPECT_NE(usage.find(std::string("\n  ") + option + " "), std::string::npos) << option;
}

// What a script sees of the program before it opens a window.
TEST(ViewerProgram, HelpAndBadOptionsExitAtOnce) {
    struct Case {
        std::vector<const char*> argv;
        int code;
        const char* out;  // in stdout
        const char* err;  // in stderr
    };
    // Exit code 0 goes with text on stdout for --help and --version; 2 marks a command line or
    // data folder that cannot be used, with the reason on stderr. A start that fails later gives
    // 1, so a script can tell the two apart.
    const Case cases[] = {
        {{"orvanta", "--help"}, 0, "usage: orvanta [options] [MAP]", ""},
        {{"orvanta", "--bogus"}, 2, "", "orvanta: unknown option --bogus\nusage: orvanta"},
        {{"orvanta", "--size", "0x0"},
         2,
         "",
         "orvanta: bad value for --size WxH: 0x0 (WIDTHxHEIGHT, each from 64 to 16384)\nusage: orvanta"},
        {{"orvanta", "--version"}, 0, "orvanta 1.0\n", ""},
        {{"orvanta", "--size", "10"},
         2,
         "",
         "orvanta: bad value for --size WxH: 10 (WIDTHxHEIGHT, each from 64 to 16384)\nusage: orvanta"},
        {{"orvanta", "--data", "/nonexistent/orvanta-data"},
         2,
         "",
         "orvanta: cannot enter the data folder /nonexistent/orvanta-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        // The viewer may change into a data folder. The directory is noted so that the check at
        // the end of the loop shows that a run which stops early left it as it was.
        const fs::path before = fs::current_path();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = RunViewer(static_cast<int>(c.argv.size()), c.argv.data());
        // Both captures end before the first check, so that a failure report of gtest is not
        // swallowed by them.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        // A search for an empty string always succeeds, so an expected silence needs this check of
        // its own.
        if (!*c.out) {
            EXPECT_EQ(out, "");
        }
        if (!*c.err) {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(fs::current_path(), before);
    }
}

TEST(DataFolder, WorkingDirectoryWithDataElseTheInstalledOne) {
    TempDir dir;
    const fs::path root = dir.Path();
    dir.Write("bin/orvanta", "");
    // Either file is enough to mark a folder as holding data: bin/data has only the font, game
    // only the key bindings. The folder elsewhere has neither, and bare/bin is a program with no
    // data folder beside it.
    dir.Write("bin/data/font/default.font", "x");
    dir.Write("game/conf/binds.txt", "w forward");
    dir.Write("elsewhere/readme", "");
    dir.Write("bare/bin/orvanta", "");
    struct Case {
        const char* name;
        std::string requested;
        fs::path working, program;
        fs::path folder;
        bool holds;
    };
    // The order tried is: the folder requested, the working directory, the data folder beside the
    // program, and again the working directory when none has data. A requested folder is final:
    // game, asked for from elsewhere, gives elsewhere/game with holds false, and neither bin/data
    // nor the existing root/game is tried.
    const Case cases[] = {
        {"the working directory holds the data", "", root / "game", root / "bin/orvanta", root / "game", true},
        {"else the data folder beside the program", "", root / "elsewhere", root / "bin/orvanta", root / "bin/data",
         true},
        {"neither: the working directory, without data", "", root / "elsewhere", root / "bare/bin/orvanta",
         root / "elsewhere", false},
        {"the program's path unknown", "", root / "elsewhere", "", root / "elsewhere", false},
        {"--data, relative to the working directory", "game", root / "elsewhere", root / "bin/orvanta",
         root / "elsewhere/game", false},
        {"--data, absolute, wins over a working directory with data", (root / "bin/data").string(), root / "game",
         root / "bin/orvanta", root / "bin/data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolder d = ChooseDataFolder(c.requested, c.working, c.program);
        EXPECT_EQ(d.folder, c.folder);
        EXPECT_EQ(d.holdsData, c.holds);
    }
}

TEST(DataFolder, MapPathNamesTheFileTheUserMeant) {
    TempDir dir;
    const fs::path root = dir.Path();
    dir.Write("data/map/T8dm6.bsp", "x");
    dir.Write("data/map/both.bsp", "x");
    dir.Write("home/maps/mine.bsp", "x");
    dir.Write("home/map/both.bsp", "x");
    // This relative path has 250 + 6 = 256 characters, and the root in front makes it longer
    // still. The file exists, so length is the only reason for the last case to keep the path as
    // typed.
    dir.Write(std::string(250, 'l') + "/x.bsp", "x");
    struct Case {
        const char* name;
        std::string map;
        fs::path working;
        std::string expected;
    };
    // A path found in the data folder stays relative, as the viewer runs from there. One found
    // only in the working directory is made absolute, because the same words would no longer lead
    // to it after the change of folder. An empty path, standing for the default map, comes back
    // empty.
    const Case cases[] = {
        {"the default map", "", root / "home", ""},
        {"in the data folder only", "map/T8dm6.bsp", root / "home", "map/T8dm6.bsp"},
        {"in the working directory only: made absolute", "maps/mine.bsp", root / "home",
         (root / "home/maps/mine.bsp").string()},
        {"in both: the data folder's", "map/both.bsp", root / "home", "map/both.bsp"},
        {"in neither: kept for the error screen", "maps/none.bsp", root / "home", "maps/none.bsp"},
        {"absolute: kept", "/nonexistent/x.bsp", root / "home", "/nonexistent/x.bsp"},
        {"too long once absolute: kept", std::string(250, 'l') + "/x.bsp", root, std::string(250, 'l') + "/x.bsp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapPathFor(c.map, c.working, root / "data"), c.expected);
    }
}

}  // namespace
