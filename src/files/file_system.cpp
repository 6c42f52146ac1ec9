// The search path of loose folders and archives, and the reads, look-ups
// and listings through it.
#include "files/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "core/log.h"
#include "files/archive.h"
#include "files/file_name.h"
#include "files/loose_folder.h"
#include "core/text.h"
#include "platform/platform.h"

// Each mount is one of three kinds: workingDirectory is set, or exactly one of loose and archive
// is. The code that walks the mounts tests workingDirectory first, then loose, and dereferences
// archive without a check in the last branch, so a mount must have its kind filled in before it
// goes into mounts_.
struct FileSystem::Mount {
    std::unique_ptr<LooseFolder> loose;
    std::unique_ptr<Archive> archive;
    bool workingDirectory = false;  // names are paths as written

    // Gives back a reference, so the "." of the working directory has to live in a static; the
    // other two refer into the mount and last only as long as it does.
    const std::string& Source() const {
        static const std::string kHere = ".";
        return workingDirectory ? kHere : loose ? loose->Root() : archive->Path();
    }
};

namespace {

// The outcomes are kept apart so that LogFileRead can word each one; kNoDescriptor stands for
// EMFILE and ENFILE, where the file itself may be fine.
enum class FileRead { kRead, kCannotOpen, kNoDescriptor, kNotRegular, kTooLarge, kCannotRead };

// Reads a whole regular file of at most limit bytes. The kind is asked
// before the file is opened, so that a FIFO or a device is never read.
FileRead ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t limit) {
    // Cleared before the first check, so that every early return leaves out empty.
    out.clear();
    const plat::PathKind kind = plat::GetPathKind(path.c_str());
    if (kind == plat::PathKind::kDirectory || kind == plat::PathKind::kOther) return FileRead::kNotRegular;
    uint64_t size = 0;
    // A failed open is told apart by errno below; a value left over from an earlier call could
    // otherwise pass for a lack of descriptors.
    errno = 0;
    const int handle = plat::OpenForReading(path.c_str(), size);
    if (handle < 0) return errno == EMFILE || errno == ENFILE ? FileRead::kNoDescriptor : FileRead::kCannotOpen;
    // Tested before the resize, so an oversized file costs no memory. A file of exactly limit
    // bytes is still read.
    if (size > limit) {
        plat::CloseFile(handle);
        return FileRead::kTooLarge;
    }
    out.resize(static_cast<size_t>(size));
    // An empty file counts as read without a call to ReadAt, since there is nothing to fetch and
    // data() may be null.
    const bool ok = out.empty() || plat::ReadAt(handle, 0, out.data(), out.size());
    plat::CloseFile(handle);
    // A read that failed part way may have filled some of the buffer; the caller gets none of it.
    if (!ok) out.clear();
    return ok ? FileRead::kRead : FileRead::kCannotRead;
}

// The log entry of a loose file that could not be read; false.
bool LogFileRead(const char* operation, const std::string& path, FileRead result, uint64_t limit) {
    // The kind is only needed for the wording: the kind's own LimitText when limit is that kind's
    // maximum, else the plain number of bytes.
    const FileKind kind = read_limits::KindOf(path);
    switch (result) {
        case FileRead::kRead: return true;
        case FileRead::kNoDescriptor:
            return LogFail(operation, "cannot read " + Quoted(path) + " : the system refuses another open file (" +
                                          std::strerror(EMFILE) + ")");
        case FileRead::kNotRegular: return LogFail(operation, Quoted(path) + " is no regular file, not read");
        case FileRead::kTooLarge:
            return LogFail(operation, "file " + Quoted(path) + " is over " +
                                          (limit == read_limits::MaxBytes(kind) ? read_limits::LimitText(kind)
                                                                                : std::to_string(limit) + " bytes"));
        case FileRead::kCannotOpen:
        case FileRead::kCannotRead: break;
    }
    return LogFail(operation, "cannot read " + Quoted(path));
}

// A regular file at the path, as the working directory mount sees names.
bool IsDiskFile(std::string_view name) {
    // c_str() ends at the first NUL, so a name holding one would be answered for a different,
    // shorter path.
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    return plat::GetPathKind(std::string(name).c_str()) == plat::PathKind::kFile;
}

// kNoDescriptor is separate from kOther so that AddFolder can log an archive it may be losing,
// while files that are simply not archives are passed over quietly.
enum class Head { kArchive, kOther, kNoDescriptor };

// Looks at the first four bytes only. A file shorter than that, or one that cannot be opened or
// read for another reason, counts as kOther, and so does a ZIP without entries, which begins with
// its end record instead of a local header.
Head StartsLikeArchive(const std::string& path) {
    uint64_t size = 0;
    errno = 0;
    const int handle = plat::OpenForReading(path.c_str(), size);
    if (handle < 0) return errno == EMFILE || errno == ENFILE ? Head::kNoDescriptor : Head::kOther;
    uint8_t head[4] = {};
    const bool ok = size >= 4 && plat::ReadAt(handle, 0, head, 4);
    plat::CloseFile(handle);
    return ok && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4 ? Head::kArchive : Head::kOther;
}

// Whether a name is what archives are usually called.
bool NamedLikeArchive(std::string_view name) {
    // The last dot decides: "maps.old.pk3" gives ".pk3", and a name without a dot is not an
    // archive's.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string ext(name.substr(dot));
    return EqualNoCase(ext.c_str(), ".pk3") || EqualNoCase(ext.c_str(), ".zip");
}

}  // namespace

FileSystem::FileSystem() = default;
FileSystem::~FileSystem() = default;

FileSystem& FileSystem::Get() {
    static FileSystem instance;
    // The initialiser of a local static runs once, even when several threads make the first call.
    // A later Clear is therefore not undone by the next Get: the working directory stays unmounted
    // until it is added again.
    static const bool mounted = (instance.AddWorkingDirectory(), true);
    (void)mounted;
    return instance;
}

// Destroys the mounted archives, so a Located filled earlier must not be read afterwards: its
// archive and entry pointers, and those in behind, point into them. The budget also goes back to
// the default size, whatever StartLoad gave it.
void FileSystem::Clear() {
    mounts_.clear();
    budget_.Reset(read_limits::kLoadBytes);
}

void FileSystem::AddWorkingDirectory(Place place) {
    auto mount = std::make_unique<Mount>();
    mount->workingDirectory = true;
    mounts_.insert(place == Place::Front ? mounts_.begin() : mounts_.end(), std::move(mount));
}

// The folder's mounts are gathered in added and inserted as one block. Inserting them one at a
// time at the front would reverse them and put the archives ahead of the loose files.
bool FileSystem::AddFolder(const std::string& dir, Place place) {
    if (dir.empty() || plat::GetPathKind(dir.c_str()) != plat::PathKind::kDirectory)
        return LogFail("FileSystem::AddFolder", "folder " + Quoted(dir) + " cannot be read");

    std::vector<std::unique_ptr<Mount>> added;
    added.push_back(std::make_unique<Mount>());
    added.back()->loose = std::make_unique<LooseFolder>(dir);

    std::vector<plat::FolderEntry> entries;
    plat::ListFolder(dir.c_str(), entries);
    // Descending, because the earlier mount wins: pak1.pk3 comes before pak0.pk3 and so overrides
    // it.
    std::sort(entries.begin(), entries.end(),
              [](const plat::FolderEntry& a, const plat::FolderEntry& b) { return a.name > b.name; });
    // "base" and "base/" both lead to "base/pak0.pk3"; back() is allowed because an empty dir was
    // turned away above.
    const std::string prefix = dir.back() == '/' ? dir : dir + '/';
    for (const plat::FolderEntry& e : entries) {
        const std::string path = prefix + e.name;
        if (e.other || (e.directory && NamedLikeArchive(e.name))) {
            // Never opened: a FIFO would block the load, a device never end.
            LogFail("FileSystem::AddFolder", Quoted(path) + " is no regular file, not read as an archive");
            continue;
        }
        // Reached only by directories without an archive's name: ordinary sub-folders, skipped
        // without an entry.
        if (e.directory) continue;
        const Head head = StartsLikeArchive(path);
        if (head == Head::kNoDescriptor) {
            LogFail("FileSystem::AddFolder", "cannot read " + Quoted(path) +
                                                 " : the system refuses another open file (" + std::strerror(EMFILE) +
                                                 ")");
            continue;
        }
        if (head != Head::kArchive) continue;
        auto mount = std::make_unique<Mount>();
        mount->archive = std::make_unique<Archive>();
        // Open has logged the reason; the mount is dropped here and the scan goes on with the next
        // file.
        if (!mount->archive->Open(path)) continue;
        added.push_back(std::move(mount));
    }
    const auto at = place == Place::Front ? mounts_.begin() : mounts_.end();
    // The mounts are held by unique_ptr, which cannot be copied, hence the move iterators.
    mounts_.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return true;
}

bool FileSystem::AddArchive(const std::string& path, Place place) {
    // The order matters: the kind is asked first, so StartsLikeArchive opens nothing but a regular
    // file.
    if (path.empty() || plat::GetPathKind(path.c_str()) != plat::PathKind::kFile ||
        StartsLikeArchive(path) != Head::kArchive)
        return LogFail("FileSystem::AddArchive", "archive " + Quoted(path) + " cannot be read");
    auto mount = std::make_unique<Mount>();
    mount->archive = std::make_unique<Archive>();
    if (!mount->archive->Open(path)) return false;
    mounts_.insert(place == Place::Front ? mounts_.begin() : mounts_.end(), std::move(mount));
    return true;
}

// True means refused, after a log entry, so callers stop on true. One folder or archive in the
// search path is enough to put the whole path under the name rule: "../a" is then refused even if
// the working directory could read it.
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

// Locate settles Missing and Refused, ReadLocated settles Read and Failed, so status is set on
// every way out. Both outputs are cleared first, because the early return does not reach
// ReadLocated.
bool FileSystem::Read(std::string_view name, std::vector<uint8_t>& out, ReadStatus* status, std::string* archive) {
    out.clear();
    if (archive) archive->clear();
    Located where;
    const ReadStatus found = Locate(name, where);
    if (found != ReadStatus::Read) {
        if (status) *status = found;
        return false;
    }
    return ReadLocated(where, out, status, archive);
}

// The first hit becomes where, and later hits go to behind only if that first hit is in an
// archive. With the name in archive A, folder B and archive C, in that order, where is A and
// behind holds B and C; with B in front, the search ends at B and behind stays empty. The pointers
// stored refer into the mounts, which must stay as they are until the read is done.
FileSystem::ReadStatus FileSystem::Locate(std::string_view name, Located& where) {
    where = Located{};
    if (Refused("FileSystem::Read", name)) return ReadStatus::Refused;
    const std::string key = file_name::Normalize(name);
    bool found = false;
    for (const auto& mount : mounts_) {
        Copy copy;
        if (mount->workingDirectory) {
            // The working directory is asked for the name as written, not for key, since the
            // lower-cased form could spell another path.
            if (!IsDiskFile(name)) continue;
            copy.path = name;
        } else if (mount->loose) {
            if (!mount->loose->Find(key, copy.path)) continue;
        } else {
            const Archive::Entry* entry = mount->archive->Find(key);
            if (!entry) continue;
            copy.archive = mount->archive.get();
            copy.entry = entry;
        }
        if (!found) {
            // The cast assigns only the Copy part of where and leaves behind and budget alone.
            static_cast<Copy&>(where) = std::move(copy);
            where.budget = &budget_;
            found = true;
            // A loose file wins over every copy behind it: nothing to fall back on.
            if (!where.archive) break;
        } else {
            where.behind.push_back(std::move(copy));
        }
    }
    return found ? ReadStatus::Read : ReadStatus::Missing;
}

namespace {

// One copy's bytes; false after its log entry.
bool ReadCopy(const FileSystem::Copy& copy, InflateBudget* budget, std::vector<uint8_t>& out) {
    // Archive::Extract logs why it failed.
    if (copy.archive) return copy.archive->Extract(*copy.entry, out, budget);
    const FileRead result = ReadFileBytes(copy.path, out, read_limits::MaxBytes(read_limits::KindOf(copy.path)));
    return LogFileRead("FileSystem::Read", copy.path, result, read_limits::MaxBytes(read_limits::KindOf(copy.path)));
}

// For a loose copy this is the path of the file itself, not its folder as in Mount::Source.
std::string SourceOf(const FileSystem::Copy& copy) { return copy.archive ? copy.archive->Path() : copy.path; }

}  // namespace

// Uses nothing of the FileSystem but what where carries, which is why it can be static and run
// away from the thread that located the name. Each archive copy tried draws on the same budget.
bool FileSystem::ReadLocated(const Located& where, std::vector<uint8_t>& out, ReadStatus* status,
                             std::string* archive) {
    out.clear();
    if (archive) archive->clear();
    ReadStatus dummy;
    ReadStatus& result = status ? *status : dummy;
    // Set before anything is tried, so that each false below reports Failed.
    result = ReadStatus::Failed;
    // A Located that was never filled, or that Locate left as Missing or Refused, names neither an
    // archive nor a path.
    if (!where.archive && where.path.empty()) return false;
    if (ReadCopy(where, where.budget, out)) {
        result = ReadStatus::Read;
        if (archive && where.archive) *archive = where.archive->Path();
        return true;
    }
    // For an archive entry this is the name as stored, which may differ in case or separators from
    // the one asked for.
    const std::string name = where.entry ? where.entry->name : where.path;
    // Copies are tried in search order until one can be read. If the entry in A is damaged and B
    // holds a good copy, the log gets A's failure, then the entry naming B, and B's bytes are
    // returned.
    for (const Copy& copy : where.behind) {
        LogFail("FileSystem::Read", Quoted(name) + " of " + Quoted(SourceOf(where)) + " cannot be read : the copy of " +
                                        Quoted(SourceOf(copy)) + " is read instead");
        if (ReadCopy(copy, where.budget, out)) {
            result = ReadStatus::Read;
            if (archive && copy.archive) *archive = copy.archive->Path();
            return true;
        }
    }
    return false;
}

bool FileSystem::Exists(std::string_view name, ReadStatus* status) {
    ReadStatus dummy;
    ReadStatus& result = status ? *status : dummy;
    // Holds for the return on the next line; the loop or the end of the function overwrites it.
    result = ReadStatus::Refused;
    if (Refused("FileSystem::Exists", name)) return false;
    const std::string key = file_name::Normalize(name);
    std::string path;
    for (const auto& mount : mounts_) {
        // Only presence is tested, so a name counts as existing even when reading it would fail.
        if (Holds(*mount, name, key, path)) {
            result = ReadStatus::Read;
            return true;
        }
    }
    result = ReadStatus::Missing;
    return false;
}

// The mount comes before the order of names: asked for "a.tga" and "a.jpg", with only "a.jpg" in
// the front mount and "a.tga" behind it, the result is 1.
int FileSystem::FindFirst(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        // All names are checked before any look-up, so one refused name gives -1 even if an
        // earlier one exists.
        if (Refused("FileSystem::FindFirst", name)) return -1;
        keys.push_back(file_name::Normalize(name));
    }
    std::string path;
    for (const auto& mount : mounts_)
        for (size_t i = 0; i < names.size(); ++i)
            if (Holds(*mount, names[i], keys[i], path)) return static_cast<int>(i);
    return -1;
}

// path is filled only by a loose folder's Find; the callers here use it as scratch and need just
// the answer.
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
            // An archive that has the name hides any loose copy behind it, so the search ends here
            // instead of giving a path whose bytes Read would not choose first.
            return false;
        }
    }
    return false;
}

// Each mount's matches are collected in found, sorted, then passed through seen, which carries the
// normalised names listed so far from mount to mount.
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
            // insert reports false for a name already listed, so a file overridden by a mount in
            // front is left out.
            if (!seen.insert(f.normalized).second) continue;
            // Archives may store '\' in names; only the separator is changed, and the case stays
            // as stored.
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

// Goes straight to the disk, past the mounts and the name rule, but still under the size limit of
// the path's kind. On failure out is empty.
bool FileSystem::ReadDiskFile(const std::string& path, std::vector<uint8_t>& out) {
    const uint64_t limit = read_limits::MaxBytes(read_limits::KindOf(path));
    return LogFileRead("FileSystem::ReadDiskFile", path, ReadFileBytes(path, out, limit), limit);
}
