// ScriptIndex: the answers of the shader script search for every name, from
// one pass over the scripts instead of one pass per name.
//
// The scripts are every scripts/*.shader of the game data (FileSystem::Get:
// loose files and archives), in search-path order and by name within each
// folder or archive (FileSystem::List; a file hidden by one of the same name
// in front is not listed). Their bytes are read through the file system
// once and kept while the index lives: the parser reads the definition found
// from the same bytes (Hit::text).
//
// A name is defined by the first script file, in that order, that has a
// line heading a definition of the name (letters compared without regard to
// case; which lines head a definition: definition_headers.h), and the search
// reports that file and that line. A map looks up dozens of names in
// megabytes of scripts; reading every file for every name makes the load
// grow with names times script bytes. The index reads each file once, in
// listing order, and records the first file and line of every distinct
// definition name. It reads lazily: a look-up reads files only until the
// name turns up, so a name near the front costs little and a name found
// nowhere reads the rest once for all later names.
//
// The results are those of reading the files one by one with World::Grep:
//  - lines end as script_lines.h says and are split into tokens by
//    script::LineLexer, comments and a byte-order mark dropped;
//  - a line of more than 4095 characters ends the reading of its file, and
//    what follows a zero byte on a line is not seen (both as Grep reads);
//  - each look-up writes, in listing order, the entries the one-file-at-a-
//    time search writes for the files it passes before the one that defines
//    the name (all files when none does): "shader file path too long" for a
//    name that does not fit the path buffer, "cannot be opened" for a file
//    that cannot be opened.
//
// The index sees the directory as it was when it read each file: it lives
// for one load of the map's textures (from the start of World::Load, which
// has the files read beside its own read of the map file, to the end of
// World::LoadTextures) and is dropped then. Memory: the bytes of the
// scripts read so far and the read buffer, plus one table entry and the
// bytes of each distinct definition name.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_log.h"
#include "files/file_system.h"
#include "shader/definition_headers.h"
#include "shader/script_lexer.h"

class JobQueue;
class WorkerPool;

class ScriptIndex {
public:
    // The folder of the shader scripts in the game data.
    static constexpr const char* kScriptDir = "scripts";
    // "scripts/" plus the file name must fit this buffer with its terminator.
    static constexpr size_t kPathSize = 128;

    // Lists kScriptDir ("*.shader", not its sub-folders) at the first look-up.
    ScriptIndex() = default;
    // The files of dir, named in listing order (tests give their own order,
    // also names of files that are not there); each is read through the
    // file system as dir + "/" + name.
    ScriptIndex(const char* dir, std::vector<std::string> files);
    // Waits for the work PrepareBeside handed over.
    ~ScriptIndex();
    ScriptIndex(const ScriptIndex&) = delete;
    ScriptIndex& operator=(const ScriptIndex&) = delete;

    struct Hit {
        const char* path = nullptr;  // "scripts/<file>", valid while the index lives; null: not found
        int line = 0;                // 1-based
        int64_t offset = 0;          // of the line's first byte in the file
        std::string_view text;       // the file's bytes, valid while the index lives
        explicit operator bool() const { return path != nullptr; }
    };

    // The file and line that define name, or an empty Hit. Writes the log
    // entries of the files passed on the way (see above), at every call.
    Hit Find(const char* name);
    // Find without the log entries, for a look ahead at what the loader
    // will ask (the entries then come with its own Find).
    Hit Peek(const char* name);

    // Reads and scans every listed file ahead, on the pool. The look-ups
    // then take each file's headers in listing order as they would have
    // read it, and write its read's log entries then: they find and log
    // what they find and log without it.
    void Prepare(WorkerPool& pool);
    // Prepare's work handed to the queue's threads: it returns once the
    // files are located, and the first look-up waits for the rest, so that
    // the caller goes on meanwhile (a load reads its map file).
    void PrepareBeside(JobQueue& queue);

    // Files read so far, and distinct names recorded (for benchmarks).
    size_t FilesRead() const { return scanned_; }
    size_t TokenCount() const { return used_; }

private:
    Hit Locate(const char* name, bool log);
    enum class FileState : uint8_t { kListed, kRead, kPathTooLong, kCannotOpen };
    // A header found ahead: its name in the file's names (in lower case),
    // its hash, where it was.
    struct Found {
        uint64_t hash = 0;
        uint32_t at = 0, length = 0;
        int32_t line = 0;
        int64_t offset = 0;
    };
    struct File {
        std::string name;
        std::string path;
        FileState state = FileState::kListed;
        std::vector<uint8_t> bytes;  // once read
        // Prepare's work: whether it read the file, what the read logged,
        // and the headers in file order.
        bool prepared = false, readOk = false;
        JobLog readLog;
        std::string names;
        std::vector<Found> found;
    };
    // The scanning state of one file: the read buffer, the lexer and the
    // header scan.
    struct Scanner {
        std::vector<char> buffer;
        script::LineLexer lexer{true};
        script::HeaderScan headers;
    };
    // Calls found(name, length, line, offset) for every header of bytes,
    // in file order, reading its lines as World::Grep does.
    template <typename FoundFn>
    static void Scan(const std::vector<uint8_t>& bytes, Scanner& scanner, FoundFn&& found);
    template <typename FoundFn>
    static void ScanLine(Scanner& scanner, const char* line, size_t length, int32_t number, int64_t offset,
                         FoundFn&& found);
    // A name's first place. The table holds small slots (a part of the
    // hash and the name's number) so that probing touches little memory.
    struct Token {
        uint32_t text = 0;  // offset of the lower-case name in text_
        uint32_t length = 0;
        int32_t file = 0;
        int32_t line = 0;
        int64_t offset = 0;  // of the line in the file
    };
    struct Slot {
        uint32_t tag = 0;    // high half of the hash
        uint32_t token = 0;  // 1 + index in tokens_; 0: free
    };

    void List();
    // The files Prepare reads, located (where_); the others are left to
    // ReadFile.
    std::vector<size_t> LocateAhead();
    // Prepare's reading and scanning of one located file.
    void PrepareFile(size_t index);
    // One of PrepareBeside's jobs: PrepareFile, a failure left to ReadFile.
    void PrepareBesideJob(size_t index);
    // Waits for PrepareBeside's jobs.
    void AwaitBeside();
    // AwaitBeside, then Reserve.
    void Settle();
    // Room in the table for every header the files prepared found.
    void Reserve();
    void ReadFile(size_t index);
    // Sets the file's path; false when it does not fit kPathSize.
    bool PathOf(size_t index);
    // Where the names being added come from.
    struct Place {
        int32_t file;
        int32_t line;
        int64_t offset;
    };
    // lowered: name is in lower case already; hash is HashOf(name, length).
    void AddName(const char* name, size_t length, uint64_t hash, const Place& place, bool lowered);
    const Token* Lookup(const char* token, size_t length, uint64_t hash) const;
    // A table with room for names (its size a power of two, at least twice
    // names), every name moved over.
    void Grow(size_t names);

    bool listed_ = false;
    std::string dir_ = kScriptDir;
    std::vector<File> files_;
    size_t scanned_ = 0;                      // files [0, scanned_) are in the table
    std::vector<size_t> passedOver_;          // files with a log entry, in listing order
    std::vector<Slot> slots_;                 // open addressing, size a power of two
    size_t mask_ = 0;                         // slots_.size() - 1
    std::vector<Token> tokens_;               // in the order first met
    size_t used_ = 0;                         // tokens_.size()
    std::string text_;                        // the distinct names, lower case, back to back
    Scanner scanner_;                         // of the file being read
    std::vector<FileSystem::Located> where_;  // of the files prepared
    // The jobs of PrepareBeside not finished yet.
    struct Beside {
        std::mutex mutex;
        std::condition_variable done;
        size_t left = 0;
    };
    std::unique_ptr<Beside> beside_;
};
