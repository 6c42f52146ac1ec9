// Names of files inside the file system: one normalised form for comparing
// them, and the rule that says which names a reader may ask for.
//
// The game data were made on systems that ignore case and accept '\' as a
// separator, so a name is compared in its normalised form: ASCII letters in
// lower case, every '\' turned into '/'. Bytes above 127 are kept as they
// are (no locale is involved).
#pragma once

#include <string>
#include <string_view>

namespace file_name {

// Longest name accepted; a longer one is refused.
constexpr size_t kMaxLength = 4096;

std::string Normalize(std::string_view name);

// Why a name cannot be asked for, or null when it can: empty, longer than
// kMaxLength, holding a NUL, absolute ('/' or '\' first), starting with a
// drive letter ("c:"), or with an empty, "." or ".." component (so "a//b",
// "a/" and "a/../b" are refused). Such a name could only come from broken
// or hostile data, and a loose folder must never be left through one.
const char* Problem(std::string_view name);

// Whether a normalised name lies below the normalised folder prefix (every
// name does when the prefix is empty; "scripts" and "scripts/" are the same
// prefix) and ends with the normalised extension (any when empty).
bool Matches(std::string_view normalized, std::string_view folder, std::string_view extension);

}  // namespace file_name
