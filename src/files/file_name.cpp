// Normalised names and the name rule of the file system.
#include "files/file_name.h"

namespace file_name {

namespace {

// Brings names into one comparable form, tells why a name is refused, and matches names against a
// folder and an ending. Only A to Z change case. Matches compares bytes as they are, so its
// arguments must have gone through Normalize first.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Normalize(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = c == '\\' ? '/' : Lower(c);
    return out;
}

const char* Problem(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > kMaxLength) return "it is too long";
    if (name.find('\0') != std::string_view::npos) return "it holds a NUL character";
    if (name[0] == '/' || name[0] == '\\') return "it is absolute";
    if (name.size() >= 2 && name[1] == ':' && Lower(name[0]) >= 'a' && Lower(name[0]) <= 'z')
        return "it starts with a drive letter";
    size_t start = 0;
    // The part after the last separator is checked too, which is how "a/" fails: its final
    // component is empty.
    while (true) {
        size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty()) return "it has an empty component";
        if (part == ".") return "it has a \".\" component";
        if (part == "..") return "it has a \"..\" component";
        if (end == std::string_view::npos) return nullptr;
        start = end + 1;
    }
}

bool Matches(std::string_view normalized, std::string_view folder, std::string_view extension) {
    if (!folder.empty()) {
        if (normalized.size() <= folder.size() || normalized.compare(0, folder.size(), folder) != 0) return false;
        // Without a slash at the border, the folder "scripts" would also take in "scripts2/a.txt".
        if (folder.back() != '/' && normalized[folder.size()] != '/') return false;
    }
    return normalized.size() >= extension.size() &&
           normalized.compare(normalized.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace file_name
