// The game data of the viewer's command line:
//
//   orvanta [--game DIR] [--list] [MAP]
//
// --game DIR puts a game folder (its loose files, then its archives) in
// front of the viewer's own data folder, the working directory, which still
// gives the fonts, the bindings and the default map. --list prints the maps
// the file system holds and ends the program. MAP is a path on disk, a name
// of the game data ("maps/x.bsp"), or a bare name x that stands for
// maps/x.bsp; what is left of the arguments, joined by single spaces, is
// taken as one name (a map whose path holds spaces).
//
// The parse is a function of its own so that a fuller command line can take
// these options in as they are; the capture tool and the headless viewer
// share them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct GameOptions {
    std::string game;  // --game DIR; empty without it
    bool list = false;
    std::string map;  // the other arguments joined by spaces; empty: the default map
};

// Takes --game DIR and --list out of the arguments after the program name.
// False with error set for a --game without a folder.
bool ParseGameOptions(int argc, const char* const* argv, GameOptions& out, std::string& error);

// Sets up the process-wide file system (FileSystem::Get): the game folder,
// when given, in front of the data folder (each with its loose files first,
// then its archives). False (logged) when a folder cannot be read; the
// search path then holds what could be mounted.
bool MountGameData(const std::string& game, const std::string& data = ".");
// The same with several game folders or archive files, each in front of
// those before it (the last given is searched first).
bool MountGameData(const std::vector<std::string>& games, const std::string& data = ".");

// The map to load for the MAP argument: itself when it names a file on disk
// or a file of the game data, maps/<name>.bsp, else map/<name>.bsp (the data
// folder's own maps), for a bare name (no folder;
// ".bsp" added when missing) the game data hold, else itself unchanged (its
// load then fails with the error screen naming it).
std::string ResolveMapName(const std::string& map);

// Prints every map (*.bsp) of the file system, one a line: its name, its
// size in bytes and the folder or archive that holds it, in search order.
// Returns the number of maps printed.
int PrintMapList(std::FILE* out);
