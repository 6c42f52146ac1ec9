// IZipFile: lists the files of a ZIP archive and extracts its stored
// (uncompressed) entries to temporary files, so that image loaders can read
// them like any other file. Nothing is ever decompressed: entries with
// another method are reported and left out of the listing.
//
// The archive is read only where needed: the end record, the central
// directory records (found by searching backwards from the end), and the
// local headers. Entry data are read on extraction only.
//
// Extracted files go into a private directory created for the archive with
// mkdtemp under the temporary root (a setting, by default the system's
// temporary directory). RemoveAllTempFile deletes the files and then the
// directory. Entry names that would leave that directory (absolute names,
// drive names, ".." components) are refused.
//
// The archive is untrusted input: every offset, size and count read from it
// is checked against the file before use; a bad archive gives a log entry and
// a false result.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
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
    // Private directory of the extracted files; empty before the first extraction.
    const std::string& TempDirectory() const { return tempDir_; }

    // Directory under which the private extraction directories are made.
    // An empty text (the default) means the system's temporary directory.
    static void SetTempRoot(const std::string& root);
    static std::string GetTempRoot();

private:
    bool ReadFilesInfo(std::FILE* stream);
    Entry* FindEntry(const char* text);
    bool ExtractEntry(Entry& entry);
    bool UnstoreFile(Entry& entry);
    // Removes the sub-folders made for entry names and the private directory,
    // each only when empty.
    void RemoveMadeDirectories();

    std::string archiveName_;
    std::vector<Entry> entries_;  // last central directory record first
    std::string tempDir_;
    std::vector<std::string> madeDirs_;  // inside tempDir_, in order of creation
};
