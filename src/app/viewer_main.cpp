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
#include "platform/platform.h"

namespace fs = std::filesystem;

int RunViewer(int argc, const char* const* argv) {
    ViewerOptions options;
    std::string error, usage;
    switch (ParseViewerCommandLine(argc, argv, options, error, usage)) {
        case CommandLine::Result::Help: std::fputs(usage.c_str(), stdout); return 0;
        case CommandLine::Result::Error:
            std::fprintf(stderr, "orvanta: %s\n%s", error.c_str(), usage.c_str());
            return 2;
        case CommandLine::Result::Run: break;
    }

    std::error_code ec;
    const fs::path start = fs::current_path(ec);
    // The game folder is named from where the viewer was started.
    const std::string game = options.game.empty() ? "" : fs::absolute(options.game, ec).string();
    // So is the report's file.
    const std::string json = options.reportJson.empty() ? "" : fs::absolute(options.reportJson, ec).string();
    const DataFolder data = ChooseDataFolder(options.data, start, plat::ExecutablePath());
    fs::current_path(data.folder, ec);
    if (ec) {
        std::fprintf(stderr, "orvanta: cannot enter the data folder %s: %s\n", data.folder.c_str(),
                     ec.message().c_str());
        return 2;
    }
    if (!data.holdsData)
        std::fprintf(stderr,
                     "orvanta: %s holds neither font/default.font nor conf/binds.txt: no text and no keys "
                     "(give the data folder with --data DIR)\n",
                     data.folder.c_str());
    if (!MountGameData(game)) {
        std::fprintf(stderr, "orvanta: cannot read the game folder %s (see log.txt)\n", game.c_str());
        return 2;
    }
    if (options.list) {
        if (PrintMapList(stdout) == 0) std::fprintf(stderr, "orvanta: no map in the game data\n");
        return 0;
    }
    options.map = ResolveMapName(MapPathFor(options.map, start, data.folder));
    if (options.report || !options.reportJson.empty())
        return RunMapReport(options.map, options.report, json, stdout, stderr);
    return AppMain(options);
}
