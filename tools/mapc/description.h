// The text description of a map, read into a MapDesc. The format is
// documented at the top of description.cpp and in tools/mapc/README.md.
#pragma once

#include <string>

#include "mapc/map_desc.h"

namespace mapc {

// Parses a whole description. On failure returns false and sets *error to
// "line N: reason" (N counts from 1); *out is then unspecified.
bool ParseDescription(const std::string& text, MapDesc* out, std::string* error);

// Reads and parses a file; errors read "path: line N: reason" or
// "path: cannot be read".
bool ParseDescriptionFile(const std::string& path, MapDesc* out, std::string* error);

}  // namespace mapc
