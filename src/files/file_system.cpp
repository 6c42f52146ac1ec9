// The search path of loose folders and archives, and the reads, look-ups
// and listings through it.
#include "files/file_system.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unordered_set>

#include "core/log.h"
#include "files/archive.h"
#include "files/file_name.h"
#include "files/loose_folder.h"
#include "core/text.h"
#include "platform/platform.h"

struct FileSystem::Mount {
    std::unique_ptr<LooseFolder> loose;
    std::unique_ptr<Archive> archive;
    bool workingDirectory = false;  // names are paths as written

    const std::string& Source() const {
        static const std::string kHere = ".";
        return workingDirectory ? kHere : loose ? loose->Root() : archive->Path();
    }
};

namespace {

// Reads at most limit bytes of a file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t limit) {
    out.clear();
    uint64_t size = 0;
    const int handle = plat::OpenForReading(path.c_str(), size);
    if (handle < 0) return false;
    out.resize(static_cast<size_t>(std::min(size, limit)));
    const bool ok = out.empty() || plat::ReadAt(handle, 0, out.data(), out.size());
    plat::CloseFile(handle);
    if (!ok) out.clear();
    return ok;
}

// A regular file at the path, as the working directory mount sees names.
bool IsDiskFile(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    return plat::GetPathKind(std::string(name).c_str()) == plat::PathKind::kFile;
}

bool StartsLikeArchive(const std::string& path) {
    std::vector<uint8_t> head;
    return ReadFileBytes(path, head, 4) && head.size() == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 &&
           head[3] == 4;
}

}  // namespace

FileSystem::FileSystem() = default;
FileSystem::~FileSystem() = default;

FileSystem& FileSystem::Get() {
    static FileSystem instance;
    static const bool mounted = (instance.AddWorkingDirectory(), true);
    (void)mounted;
    return instance;
}

void FileSystem::Clear() { mounts_.clear(); }

void FileSystem::AddWorkingDirectory(Place place) {
    auto mount = std::make_unique<Mount>();
    mount->workingDirectory = true;
    mounts_.insert(place == Place::Front ? mounts_.begin() : mounts_.end(), std::move(mount));
}

bool FileSystem::AddFolder(const std::string& dir, Place place) {
    if (dir.empty() || plat::GetPathKind(dir.c_str()) != plat::PathKind::kDirectory)
        return LogFail("FileSystem::AddFolder", "folder " + Quoted(dir) + " cannot be read");

    std::vector<std::unique_ptr<Mount>> added;
    added.push_back(std::make_unique<Mount>());
    added.back()->loose = std::make_unique<LooseFolder>(dir);

    std::vector<std::string> names = plat::ListDirectory(dir.c_str(), "*");
    std::sort(names.begin(), names.end(), std::greater<>());
    const std::string prefix = dir.back() == '/' ? dir : dir + '/';
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        if (!StartsLikeArchive(path)) continue;
        auto mount = std::make_unique<Mount>();
        mount->archive = std::make_unique<Archive>();
        if (!mount->archive->Open(path)) continue;
        added.push_back(std::move(mount));
    }
    const auto at = place == Place::Front ? mounts_.begin() : mounts_.end();
    mounts_.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return true;
}

bool FileSystem::AddArchive(const std::string& path, Place place) {
    if (path.empty() || plat::GetPathKind(path.c_str()) != plat::PathKind::kFile || !StartsLikeArchive(path))
        return LogFail("FileSystem::AddArchive", "archive " + Quoted(path) + " cannot be read");
    auto mount = std::make_unique<Mount>();
    mount->archive = std::make_unique<Archive>();
    if (!mount->archive->Open(path)) return false;
    mounts_.insert(place == Place::Front ? mounts_.begin() : mounts_.end(), std::move(mount));
    return true;
}

bool FileSystem::Refused(const char* operation, std::string_view name) {
    // The working directory alone reads any path, as the readers did before.
    const bool rule = std::any_of(mounts_.begin(), mounts_.end(), [](const auto& m) { return !m->workingDirectory; });
    const char* problem = rule ? file_name::Problem(name) : nullptr;
    if (!problem) return false;
    // A name with a NUL or thousands of bytes is shown cut short.
    std::string shown(name.substr(0, std::min(name.find('\0'), size_t{256})));
    LogFail(operation, "name " + Quoted(shown) + " refused : " + problem);
    return true;
}

bool FileSystem::Read(std::string_view name, std::vector<uint8_t>& out, ReadStatus* status) {
    out.clear();
    Located where;
    const ReadStatus found = Locate(name, where);
    if (found != ReadStatus::Read) {
        if (status) *status = found;
        return false;
    }
    return ReadLocated(where, out, status);
}

FileSystem::ReadStatus FileSystem::Locate(std::string_view name, Located& where) {
    where = Located{};
    if (Refused("FileSystem::Read", name)) return ReadStatus::Refused;
    const std::string key = file_name::Normalize(name);
    for (const auto& mount : mounts_) {
        if (mount->workingDirectory) {
            if (!IsDiskFile(name)) continue;
            where.path = name;
            return ReadStatus::Read;
        }
        if (mount->loose) {
            if (!mount->loose->Find(key, where.path)) continue;
            return ReadStatus::Read;
        }
        const Archive::Entry* entry = mount->archive->Find(key);
        if (!entry) continue;
        where.archive = mount->archive.get();
        where.entry = entry;
        return ReadStatus::Read;
    }
    return ReadStatus::Missing;
}

bool FileSystem::ReadLocated(const Located& where, std::vector<uint8_t>& out, ReadStatus* status) {
    out.clear();
    ReadStatus dummy;
    ReadStatus& result = status ? *status : dummy;
    if (where.archive) {
        // Archive::Extract logs why it failed.
        result = where.archive->Extract(*where.entry, out) ? ReadStatus::Read : ReadStatus::Failed;
        return result == ReadStatus::Read;
    }
    if (ReadFileBytes(where.path, out, UINT64_MAX)) {
        result = ReadStatus::Read;
        return true;
    }
    result = ReadStatus::Failed;
    return LogFail("FileSystem::Read", "cannot read " + Quoted(where.path));
}

bool FileSystem::Exists(std::string_view name, ReadStatus* status) {
    ReadStatus dummy;
    ReadStatus& result = status ? *status : dummy;
    result = ReadStatus::Refused;
    if (Refused("FileSystem::Exists", name)) return false;
    const std::string key = file_name::Normalize(name);
    std::string path;
    for (const auto& mount : mounts_) {
        if (Holds(*mount, name, key, path)) {
            result = ReadStatus::Read;
            return true;
        }
    }
    result = ReadStatus::Missing;
    return false;
}

int FileSystem::FindFirst(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        if (Refused("FileSystem::FindFirst", name)) return -1;
        keys.push_back(file_name::Normalize(name));
    }
    std::string path;
    for (const auto& mount : mounts_)
        for (size_t i = 0; i < names.size(); ++i)
            if (Holds(*mount, names[i], keys[i], path)) return static_cast<int>(i);
    return -1;
}

bool FileSystem::Holds(Mount& mount, std::string_view name, const std::string& key, std::string& path) {
    if (mount.workingDirectory) return IsDiskFile(name);
    if (mount.loose) return mount.loose->Find(key, path);
    return mount.archive->Find(key) != nullptr;
}

bool FileSystem::LoosePath(std::string_view name, std::string& path) {
    if (Refused("FileSystem::LoosePath", name)) return false;
    const std::string key = file_name::Normalize(name);
    for (const auto& mount : mounts_) {
        if (mount->workingDirectory) {
            if (!IsDiskFile(name)) continue;
            path = name;
            return true;
        }
        if (mount->loose) {
            if (mount->loose->Find(key, path)) return true;
        } else if (mount->archive->Find(key)) {
            return false;
        }
    }
    return false;
}

std::vector<FileSystem::Listed> FileSystem::List(std::string_view folder, std::string_view extension) {
    const std::string prefix = file_name::Normalize(folder);
    const std::string ext = file_name::Normalize(extension);
    std::vector<Listed> out;
    std::unordered_set<std::string> seen;
    std::vector<LooseFolder::Found> found;
    for (const auto& mount : mounts_) {
        found.clear();
        if (mount->workingDirectory) {
            // Listed afresh every time: nothing of the disk is kept.
            LooseFolder here(".");
            here.List(prefix, ext, found);
        } else if (mount->loose) {
            mount->loose->List(prefix, ext, found);
        } else {
            for (const Archive::Entry& e : mount->archive->Entries())
                if (file_name::Matches(e.normalized, prefix, ext))
                    found.push_back({e.name, e.normalized, e.uncompressedSize});
        }
        std::sort(found.begin(), found.end(),
                  [](const LooseFolder::Found& a, const LooseFolder::Found& b) { return a.normalized < b.normalized; });
        for (LooseFolder::Found& f : found) {
            if (!seen.insert(f.normalized).second) continue;
            std::replace(f.name.begin(), f.name.end(), '\\', '/');
            out.push_back({std::move(f.name), mount->Source(), f.size, mount->archive != nullptr});
        }
    }
    return out;
}

std::vector<std::string> FileSystem::SearchPath() const {
    std::vector<std::string> out;
    for (const auto& mount : mounts_) out.push_back(mount->Source());
    return out;
}

bool FileSystem::ReadDiskFile(const std::string& path, std::vector<uint8_t>& out) {
    if (ReadFileBytes(path, out, UINT64_MAX)) return true;
    return LogFail("FileSystem::ReadDiskFile", "cannot read " + Quoted(path));
}
