// FileSystem: the one place every reader gets the bytes of a game file
// from. It holds a search path of mounts, each a loose folder on disk or a
// ZIP archive; a name is looked for in each mount in turn and the first that
// has it gives its bytes.
//
// AddFolder(dir) mounts the folder's loose files first, then every regular
// file of the folder itself (not of its sub-folders) that starts with the
// ZIP local header signature "PK\3\4", whatever its extension, in
// descending byte order of their names: an archive sorting later overrides
// one sorting earlier, and loose files override every archive of their
// folder. Place::Front puts the folder's mounts before those added so far
// (a game folder in front of the viewer's own data), Place::Back after them.
//
// Names are compared in their normalised form (file_name.h: no case, '/'
// as separator). A name file_name::Problem refuses is logged and never
// looked up. A name that is found nowhere is a quiet false, so a caller
// that tries several extensions in turn logs nothing; a name that is found
// but cannot be read (a damaged or refused archive entry, a loose file that
// cannot be opened) is logged, and the next copy of the same name in the
// mounts behind it is read instead, with an entry saying which; false when
// no copy can be read. Every read is held to the size limit of its kind of
// file, and the entries inflated from archives to the load's budget
// (read_limits.h); StartLoad begins a load.
//
// A non-regular file (a FIFO, a device, a directory named like an archive)
// where the folder's archives or a loose file are looked for is logged and
// never opened, so that it cannot block a read.
//
// AddWorkingDirectory mounts the working directory as the process sees it:
// a name is read as the path it spells (relative to the working directory at
// the time of the read, or absolute), exactly as written, without a
// directory cache; the name rule only holds while the search path also has
// a folder or an archive. The process-wide instance (Get) starts with that
// mount alone, so that tools and tests that name files by their paths
// find them; the viewer replaces it with its folders at
// start-up (Clear, then AddFolder).
//
// Not thread-safe: look-ups fill the loose folders' directory caches. A
// caller that reads many files on several threads locates them here first
// (Locate) and reads what it located on any thread (ReadLocated), while the
// mounts stay as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/archive.h"
#include "files/read_limits.h"

class LooseFolder;

class FileSystem {
public:
    enum class Place { Front, Back };
    enum class ReadStatus { Read, Missing, Refused, Failed };

    struct Listed {
        std::string name;    // as the mount has it ('/' separated, real case)
        std::string source;  // the loose folder or the archive path
        uint64_t size = 0;   // bytes (uncompressed)
        bool inArchive = false;
    };

    // Where a name's bytes are: a file on disk, or an entry of a mounted
    // archive.
    struct Copy {
        std::string path;  // the file on disk, when archive is null
        const Archive* archive = nullptr;
        const Archive::Entry* entry = nullptr;
    };
    struct Located : Copy {
        // The copies of the same name in the mounts behind, in search order:
        // read when this one cannot be.
        std::vector<Copy> behind;
        InflateBudget* budget = nullptr;
    };

    FileSystem();
    ~FileSystem();

    // The process-wide instance every reader gets its bytes from (see above).
    static FileSystem& Get();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Mounts a folder and its archives (see above). False (logged) when the
    // folder cannot be listed; an archive that cannot be opened is logged by
    // Archive::Open and left out, the others still mounted.
    bool AddFolder(const std::string& dir, Place place = Place::Back);
    // Mounts one archive file (a ZIP archive whatever its extension), as
    // AddFolder mounts the archives of a folder. False (logged) when it
    // cannot be opened.
    bool AddArchive(const std::string& path, Place place = Place::Back);
    // Mounts the working directory as plain paths (see above).
    void AddWorkingDirectory(Place place = Place::Back);
    void Clear();

    // The bytes of a file, in out (replaced; empty on failure). status, when
    // given, tells Missing (quiet) from Refused and Failed (logged); archive,
    // when given, receives the path of the archive the bytes came from
    // (empty for a file on disk), for the entries of the file's readers.
    bool Read(std::string_view name, std::vector<uint8_t>& out, ReadStatus* status = nullptr,
              std::string* archive = nullptr);
    // Read in two halves. Locate finds the name as Read does (Read: found;
    // Missing, quiet; Refused, logged) and reads nothing; ReadLocated reads
    // it, on any thread, with Read's result and log entries.
    ReadStatus Locate(std::string_view name, Located& where);
    static bool ReadLocated(const Located& where, std::vector<uint8_t>& out, ReadStatus* status = nullptr,
                            std::string* archive = nullptr);
    // Whether a mount has the name (a refused name is logged). status, when
    // given, tells Read from Missing and Refused (Failed is never set: the
    // bytes are not read).
    bool Exists(std::string_view name, ReadStatus* status = nullptr);
    // The first of several names of one file (the same picture saved in
    // other formats, say) in search order: the mounts are tried in turn and,
    // within each, the names in the order given, so that a mount in front
    // holding any of them wins over the mounts behind it. The index of the
    // name found, or -1 (quiet when none is found; a refused name is logged
    // once and ends the search).
    int FindFirst(const std::vector<std::string>& names);
    // The path on disk of the name when the mount that has it first is a
    // loose folder; false (quiet) when it is missing or in an archive.
    bool LoosePath(std::string_view name, std::string& path);

    // Every file below a folder prefix ("scripts/", "maps"; "" for all) with
    // an extension (".shader"; "" for any), both compared without case, in
    // search-path order and by name within each mount; of several files with
    // one normalised name only the first in search order is listed.
    std::vector<Listed> List(std::string_view folder, std::string_view extension);

    // The mounts in search order: loose folders and archive paths.
    std::vector<std::string> SearchPath() const;

    // Reads a whole file given by its path on disk (a map named on the
    // command line); false (logged) when it cannot be read or is over the
    // size limit of its kind.
    static bool ReadDiskFile(const std::string& path, std::vector<uint8_t>& out);

    // A new load: its inflation budget starts empty.
    void StartLoad(uint64_t budget = read_limits::kLoadBytes) { budget_.Reset(budget); }
    // Bytes inflated from archives since the load started.
    uint64_t InflatedBytes() const { return budget_.Inflated(); }

private:
    struct Mount;
    bool Refused(const char* operation, std::string_view name);
    // Whether one mount has the name (key: its normalised form).
    static bool Holds(Mount& mount, std::string_view name, const std::string& key, std::string& path);

    std::vector<std::unique_ptr<Mount>> mounts_;
    InflateBudget budget_;
};
