// orvanta --report: the map loaded on an OpenGL context that is never
// shown (plat::PreferOffscreen), its report printed and/or written as JSON.
#pragma once

#include <cstdio>
#include <string>

// Loads map (a path on disk or a name of the game data, mounted already)
// and writes its report: the text to out when text is set, the JSON to
// jsonPath when it is not empty. 0 when the map loaded and the files were
// written; 1, with the reason on err (and in the report), when the map
// cannot be loaded or the JSON file cannot be written.
int RunMapReport(const std::string& map, bool text, const std::string& jsonPath, std::FILE* out, std::FILE* err);

// Why a load failed, from the text the log got during it: the failed
// step's entry and the load's own last one.
std::string LoadFailureReason(const std::string& log);
