// The viewer program: command line, data folder, then the application.
#include "app/viewer_main.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_controller.h"
#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/game_options.h"
#include "app/report_run.h"
#include "app/user_files.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

// The order of the steps matters: relative paths from the command line are resolved against the
// starting folder before the process moves into the data folder, and the game data is mounted
// before maps are listed or looked up.
int RunViewer(int argc, const char* const* argv) {
    ViewerOptions options;
    std::string error, usage;
    switch (ParseViewerCommandLine(argc, argv, options, error, usage)) {
        case CommandLine::Result::Help: std::fputs(usage.c_str(), stdout); return 0;
        case CommandLine::Result::Version: std::printf("orvanta %s\n", ViewerVersion()); return 0;
        case CommandLine::Result::Error:
            std::fprintf(stderr, "orvanta: %s\n%s", error.c_str(), usage.c_str());
            return 2;
        case CommandLine::Result::Run: break;
    }

    std::error_code ec;
    const fs::path start = fs::current_path(ec);
    // Game folders, bindings and the screenshot folder are named from where
    // the viewer was started.
    for (std::string& game : options.games) game = fs::absolute(game, ec).string();
    const UserDirs user = UserDirs::FromEnvironment();
    // An empty option has to stay empty, as that is what lets ChooseBindingFile look for the
    // user's file. Its last choice, conf/binds.txt, stays relative and so names the file in the
    // data folder once that is entered.
    options.binds = ChooseBindingFile(options.binds.empty() ? "" : fs::absolute(options.binds, ec).string(), user);
    options.shots = fs::absolute(ChooseScreenshotFolder(options.shots, user), ec).string();
    // So is the report's file.
    const std::string json = options.reportJson.empty() ? "" : fs::absolute(options.reportJson, ec).string();
    const DataFolder data = ChooseDataFolder(options.data, start, plat::ExecutablePath());
    // Success clears ec, so the test below sees this call alone and no earlier failure of
    // fs::absolute.
    fs::current_path(data.folder, ec);
    if (ec) {
        std::fprintf(stderr, "orvanta: cannot enter the data folder %s: %s\n", data.folder.c_str(),
                     ec.message().c_str());
        return 2;
    }
    // Only a warning: the run goes on without the font or the keys.
    if (!data.holdsData)
        std::fprintf(stderr,
                     "orvanta: %s holds neither font/default.font nor conf/binds.txt: no text and no keys "
                     "(give the data folder with --data DIR)\n",
                     data.folder.c_str());
    if (!MountGameData(options.games)) {
        std::string games;
        for (const std::string& game : options.games) games += " " + game;
        std::fprintf(stderr, "orvanta: cannot read the game data%s (see log.txt)\n", games.c_str());
        return 2;
    }
    if (options.list) {
        // An empty list still exits with 0; the note goes to stderr, so stdout carries nothing but
        // the list.
        if (PrintMapList(stdout) == 0) std::fprintf(stderr, "orvanta: no map in the game data\n");
        return 0;
    }
    options.map = ResolveMapName(MapPathFor(options.map, start, data.folder));
    // Either option selects the report, but a JSON path alone prints no text. The path handed on
    // is the absolute one made earlier, since a relative one would now land in the data folder.
    if (options.report || !options.reportJson.empty())
        return RunMapReport(options.map, options.report, json, stdout, stderr);
    return AppMain(options);
}
