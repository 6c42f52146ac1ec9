// File services shared by both back-ends (POSIX): directory listing with a
// wildcard pattern, existence test, deletion, private directories, and the
// program's own path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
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
            // A mismatch after a star lets the star take one more character and tries the rest
            // again. "a.b.bsp" against "*.bsp" fails at "a", then at the second dot after matching
            // ".b", then at "b", and matches from the second dot on.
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

// Gives bare names in the order readdir yields them, unsorted. A directory that cannot be opened
// and one without a match both give an empty list.
std::vector<std::string> ListDirectory(const char* dir, const char* pattern) {
    std::vector<std::string> names;
    if (!dir || !pattern) return names;
    // An empty dir means the current directory, which also keeps base.back() below valid.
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

// mkdtemp needs a template ending in "XXXXXX" and writes the chosen name over it, so the caller's
// string becomes the path.
bool MakeUniqueDirectory(std::string& pathTemplate) { return mkdtemp(pathTemplate.data()) != nullptr; }

// Only the owner gets access; a path that exists already counts as failure.
bool MakeDirectory(const char* path) { return path && *path && mkdir(path, 0700) == 0; }

bool RemoveDirectory(const char* path) { return path && *path && rmdir(path) == 0; }

// Any failure of stat, a dangling link included, reads as kMissing; size is written for a regular
// file alone.
PathKind GetPathKind(const char* path, uint64_t* size) {
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0) return PathKind::kMissing;
    if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
    if (!S_ISREG(st.st_mode)) return PathKind::kOther;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return PathKind::kFile;
}

int OpenForReading(const char* path, uint64_t& size) {
    if (!path || !*path) return -1;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
    // refuse it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// pread leaves the handle's file position alone. Short reads are continued; reaching the end of
// the file before count bytes fails, with out partly filled.
bool ReadAt(int handle, uint64_t offset, void* out, size_t count) {
    auto* dst = static_cast<uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = pread(handle, dst, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        dst += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

void CloseFile(int handle) {
    if (handle >= 0) close(handle);
}

// False means the folder could not be opened; entries is emptied even then.
bool ListFolder(const char* dir, std::vector<FolderEntry>& entries, FolderIdentity* identity) {
    entries.clear();
    DIR* d = dir && *dir ? opendir(dir) : nullptr;
    if (!d) return false;
    struct stat self {};
    if (identity && fstat(dirfd(d), &self) == 0)
        *identity = {static_cast<uint64_t>(self.st_dev), static_cast<uint64_t>(self.st_ino)};
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool directory = e->d_type == DT_DIR;
        bool file = e->d_type == DT_REG;
        // The entry type alone does not settle these two, so the target is looked up; if that
        // fails, the entry is still listed, as neither file nor directory.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) {
                directory = S_ISDIR(st.st_mode);
                file = S_ISREG(st.st_mode);
            }
        }
        entries.push_back({name, directory, !directory && !file});
    }
    closedir(d);
    return true;
}

std::string ExecutablePath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink cuts a long path without an error, so a result that fills all 4095 bytes is taken
    // as cut.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return {};
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace plat
