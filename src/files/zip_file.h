// IZipFile: lists the files of a ZIP archive and extracts its stored
// (uncompressed) entries to temporary files, so that image loaders can read
// them like any other file. Nothing is ever decompressed: entries with
// another method are reported and left out of the listing.
//
// The archive is read only where needed: the end record, the central
// directory records (found by searching backwards from the end), and the
// local headers, decoded by the record layer (zip_records.h). Entry data are
// read on extraction only.
//
// Extracted files go into a private directory created for the archive with
// mkdtemp under the temporary root (a setting, by default the system's
// temporary directory). RemoveAllTempFile deletes the files and then the
// directory. Entry names that would leave that directory (absolute names,
// drive names, ".." components) are refused.
//
// The archive is untrusted input: every offset, size and count read from it
// is checked against the file before use; a bad archive gives a log entry and
// a false result. The work an archive can cause is held to its own size:
// entries whose byte ranges (local header, name, extra field and data)
// overlap are both left out with a log entry, so that no byte of the file is
// extracted twice and all extracted copies together are no larger than the
// archive; names are found through hash tables, not by scanning the
// entries; and each sub-folder of the extraction directory is made once,
// however many entries lie in it, so a name n folders deep costs n directory
// calls, never n for each entry beside it. An archive is read only when it
// is a regular file (a FIFO would block the reader) of at most 1 GiB, the
// end record is searched for only where it can lie (within its comment's
// reach of the end), and an entry is extracted only when its declared size
// is within the limit of its kind of file (files/read_limits.h). When the
// system refuses a descriptor, the entry says so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class IZipFile {
public:
    // One usable entry of the archive.
    struct Entry {
        std::string name;      // as stored in the local header
        std::string tempName;  // path of the extracted copy; empty until extracted
        uint32_t dataOffset = 0;
        uint32_t localHeaderOffset = 0;
        uint32_t dirPosition = 0;  // where its central directory record was found
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint32_t method = 0;
        bool binary = true;  // false when the entry is marked as text
    };

    // Longest name accepted from a central directory record or a local header.
    static constexpr uint32_t kMaxNameLength = 4096;

    IZipFile() = default;
    ~IZipFile();
    IZipFile(const IZipFile&) = delete;
    IZipFile& operator=(const IZipFile&) = delete;

    // Opens the archive, checks it and reads its whole directory. The archive
    // file is closed again before this returns.
    bool Open(const char* path);
    // Forgets the entries and the archive name. Extracted files are not
    // deleted (RemoveAllTempFile does that).
    void Close();

    // Name of the index-th usable file, in the order of the central
    // directory; null (and a log entry) when the index is out of range.
    const char* GetFilename(int32_t index) const;
    // Number of usable entries.
    int32_t GetFileCount() const { return static_cast<int32_t>(entries_.size()); }

    // Extracts the entry (once) and copies its temporary file name into
    // buffer, which holds size characters including the terminating zero.
    bool UncompressFile(const char* name, char* buffer, int32_t size);
    // Deletes every extracted file, then the private directory when empty.
    bool RemoveAllTempFile();

    const std::string& ArchiveName() const { return archiveName_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The first entry, in list order, whose name is text, or else whose
    // temporary name is; null when none is.
    const Entry* Find(const char* text) const;
    // Directories made for entry names so far, each at most once (for tests).
    size_t DirectoriesMade() const { return directoryCalls_; }
    // Private directory of the extracted files; empty before the first extraction.
    const std::string& TempDirectory() const { return tempDir_; }

    // Directory under which the private extraction directories are made.
    // An empty text (the default) means the system's temporary directory.
    static void SetTempRoot(const std::string& root);
    static std::string GetTempRoot();

private:
    bool ReadFilesInfo(std::FILE* stream);
    // Leaves out the entries whose ranges overlap another's (logged).
    void DropOverlappingEntries();
    // The look-up tables of the names, after the entries are final.
    void IndexNames();
    Entry* FindEntry(const char* text);
    // Makes the sub-folders of an entry's name in the private directory,
    // each that no earlier entry made.
    void MakeFolders(const Entry& entry);
    bool ExtractEntry(Entry& entry);
    bool UnstoreFile(Entry& entry);
    // Removes the sub-folders made for entry names and the private directory,
    // each only when empty.
    void RemoveMadeDirectories();

    std::string archiveName_;
    std::vector<Entry> entries_;  // last central directory record first
    std::string tempDir_;
    std::unordered_map<std::string_view, size_t> byName_;  // name -> first entry; views into entries_
    std::unordered_map<std::string, size_t> byTempName_;   // temporary name -> entry
    // Folders of entry names tried (made or not), as views into the entry
    // names; and those made, as (entry, length of the name's prefix), in
    // order of creation.
    std::unordered_set<std::string_view> triedDirs_;
    std::vector<std::pair<size_t, size_t>> madeDirs_;
    size_t directoryCalls_ = 0;
};
