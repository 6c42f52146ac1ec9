// The folder the viewer runs in: it reads its fonts (font/), the shipped key
// bindings (conf/binds.txt), shader scripts and maps from there, and writes
// log.txt there (the user's own files: user_files.h). Chosen before anything
// is read or logged.
//
// Without --data it is the working directory when that holds the viewer's
// data, else the data folder installed beside the program (build/data next
// to build/orvanta), so that the viewer started from anywhere finds its
// fonts and keys. When neither holds them the working directory is kept,
// and the caller says so on stderr.
#pragma once

#include <filesystem>
#include <string>

// True when the folder has the viewer's own files: font/default.font or
// conf/binds.txt.
bool HoldsViewerData(const std::filesystem::path& folder);

struct DataFolder {
    std::filesystem::path folder;  // where to run
    bool holdsData = false;        // HoldsViewerData(folder)
};

// requested: the --data folder, or empty. workingDir: the directory the
// program was started in. programFile: the running program's file (its
// folder's data/ is the installed data folder), or empty.
DataFolder ChooseDataFolder(const std::string& requested, const std::filesystem::path& workingDir,
                            const std::filesystem::path& programFile);

// The map path to hand to the viewer once it runs in `folder`: a relative
// path that names a file from the directory the program was started in,
// and not from the folder, is made absolute (when it fits the viewer's
// 255 characters), so "orvanta ~/maps/x.bsp" and "orvanta maps/x.bsp" find
// the file the user meant. Anything else is kept as given.
std::string MapPathFor(const std::string& map, const std::filesystem::path& workingDir,
                       const std::filesystem::path& folder);
