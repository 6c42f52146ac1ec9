// Why a map could not be loaded, in one sentence for the person who asked
// for it: shown on the error screen and printed on stderr, beside the log
// entries of the load (which stay the record of what the loader did).
//
// The sentence names the file and the fault: not found (with the places
// tried and up to three of the nearest map names), a directory, empty, not
// a map of this format, another version, truncated (the lump that passes
// the end and the file's size), or a lump the loader found inconsistent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// path: the map path the load was given (after ResolveMapName). loadLog:
// what the load wrote to the log; the loader's own entry for an
// inconsistent lump is taken from it.
std::string ExplainLoadFailure(const std::string& path, std::string_view loadLog);

// Up to `count` names of `names` nearest to `wanted` (by the edit distance
// of their file names without folder and extension, case ignored), nearest
// first.
std::string NearestNames(const std::string& wanted, const std::vector<std::string>& names, size_t count);
