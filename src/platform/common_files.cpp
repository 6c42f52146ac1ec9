// File services shared by both back-ends (POSIX): directory listing with a
// wildcard pattern, existence test, deletion, private directories, and the
// program's own path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '*' matches any run of characters (also none), '?' exactly one; letters
// are compared without regard to case. Iterative, with one back-track point,
// so long names and patterns cost linear time per star.
bool WildcardMatch(const char* name, const char* pattern) {
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

std::vector<std::string> ListDirectory(const char* dir, const char* pattern) {
    std::vector<std::string> names;
    if (!dir || !pattern) return names;
    std::string base = *dir ? dir : ".";
    DIR* d = opendir(base.c_str());
    if (!d) return names;
    if (base.back() != '/') base += '/';
    while (dirent* e = readdir(d)) {
        if (!WildcardMatch(e->d_name, pattern)) continue;
        // Follows symbolic links: a link to a regular file counts as one.
        struct stat st {};
        if (stat((base + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

bool FileExists(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const char* path) { return path && *path && unlink(path) == 0; }

bool MakeUniqueDirectory(std::string& pathTemplate) { return mkdtemp(pathTemplate.data()) != nullptr; }

bool MakeDirectory(const char* path) { return path && *path && mkdir(path, 0700) == 0; }

bool RemoveDirectory(const char* path) { return path && *path && rmdir(path) == 0; }

std::string ExecutablePath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return {};
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace plat
