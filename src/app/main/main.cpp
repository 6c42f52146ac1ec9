// Entry point of the viewer:
//
//   orvanta [--game DIR] [--list] [MAP]
//
// The game data are mounted first (app/game_options.h): the data folder,
// the working directory, with a game folder in front of it when --game
// names one. --list prints the maps they hold and ends; otherwise MAP, or
// the default map, is shown.
#include <cstdio>
#include <string>

#include "app/app_controller.h"
#include "app/game_options.h"

int main(int argc, char** argv) {
    GameOptions options;
    std::string error;
    if (!ParseGameOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orvanta: %s\nusage: orvanta [--game DIR] [--list] [MAP]\n", error.c_str());
        return 2;
    }
    if (!MountGameData(options.game)) {
        std::fprintf(stderr, "orvanta: cannot read the game folder %s (see log.txt)\n", options.game.c_str());
        return 2;
    }
    if (options.list) {
        if (PrintMapList(stdout) == 0) std::fprintf(stderr, "orvanta: no map in the game data\n");
        return 0;
    }
    return AppMain(ResolveMapName(options.map).c_str());
}
