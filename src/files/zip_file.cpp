// The ZIP reader: directory walk, entry checks and extraction of stored
// entries into a private temporary directory.
#include "files/zip_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/file_ptr.h"
#include "core/log.h"
#include "core/text.h"
#include "files/read_limits.h"
#include "files/zip_records.h"
#include "platform/platform.h"

namespace {

using namespace zip_records;

// The record sizes as signed numbers, for the offset arithmetic below.
constexpr int64_t kEndRecordSize = kEndSize;
constexpr int64_t kCentralHeaderSize = kCentralSize;
constexpr int64_t kLocalHeaderSize = kLocalSize;
constexpr size_t kCopyChunk = 4096;
// The largest archive read: every entry is extracted to disk, and all of them
// together are no larger than the archive.
constexpr uint64_t kMaxArchiveBytes = read_limits::kLoadBytes;

std::string g_tempRoot;

// long is 64 bits on the platforms we build for, so the standard calls reach
// every offset of an archive.
static_assert(sizeof(long) >= sizeof(int64_t));

// The archive opened for reading; null (errno set) when it is not a regular
// file, so that a FIFO never blocks the reader waiting for a writer.
std::FILE* OpenArchive(const std::string& path) {
    if (plat::GetPathKind(path.c_str()) != plat::PathKind::kFile) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), "rb");
}

// What a failed fopen adds to its message when the system has no descriptor
// left: the reader would otherwise just say it cannot open the file.
std::string WhyNotOpened() {
    const int error = errno;
    if (error != EMFILE && error != ENFILE) return "";
    return std::string(" : the system refuses another open file (") + std::strerror(error) + ")";
}

bool SeekTo(std::FILE* f, int64_t offset) { return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0; }

int64_t FileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t count) {
    if (offset < 0 || !SeekTo(f, offset)) return false;
    return std::fread(out, 1, count, f) == count;
}

// The archive's bytes for the record layer's searches.
ByteReader Reader(std::FILE* f) {
    return
        [f](uint64_t offset, void* out, size_t count) { return ReadAt(f, static_cast<int64_t>(offset), out, count); };
}

// An entry name may only name a place inside the extraction directory.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The steps of IZipFile::ReadFilesInfo. Each throws ErrMsg on a bad archive.

// Where the central directory lies, as the end record gives it.
struct CentralDirectory {
    int64_t start = 0;   // first byte of the records
    int64_t end = 0;     // the end record, right after the last record
    uint16_t total = 0;  // records announced
};

// The end record, searched backwards from the end of the archive of size
// bytes (-1 when unknown).
CentralDirectory ReadEndRecord(std::FILE* stream, int64_t size) {
    if (size < kEndRecordSize) throw ErrMsg("cannot found END CENTRAL DIRECTORY");
    // Only a comment may follow the record: the search reads no further back.
    const size_t span = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(kEndSearchSpan)));
    std::vector<uint8_t> tail(span);
    const int64_t tailStart = size - static_cast<int64_t>(span);
    EndRecord end;
    if (!ReadAt(stream, tailStart, tail.data(), span) ||
        !FindEndRecord(tail.data(), span, static_cast<uint64_t>(tailStart), EndSearch::kLastSignature, end))
        throw ErrMsg("cannot found END CENTRAL DIRECTORY");
    const int64_t eocd = static_cast<int64_t>(end.position);
    CentralDirectory directory;
    directory.total = end.total;
    const uint32_t dirSize = end.directorySize;
    if (dirSize == 0) throw ErrMsg("CENTRAL DIRECTORY is empty");
    if (directory.total == 0) throw ErrMsg("Invalid number of files");
    // The records lie right before the end record; searching further back
    // would read entry data as directory records.
    if (dirSize > eocd) throw ErrMsg("CENTRAL DIRECTORY exceeds the archive");
    directory.start = eocd - dirSize;
    directory.end = eocd;
    return directory;
}

// The record that starts before position (the start of the record found
// before it, or of the end record) and not before dirStart; position becomes
// its start. The entry it lists, when that is a usable file.
std::optional<IZipFile::Entry> ReadCentralRecord(std::FILE* stream, int64_t& position, int64_t dirStart) {
    const int64_t next = position;
    position = FindSignatureBackwards(Reader(stream), kCentralSignature, position - kCentralHeaderSize, dirStart);
    if (position < 0) throw ErrMsg("cannot found a CENTRAL DIRECTORY");
    uint8_t bytes[kCentralHeaderSize];
    CentralRecord h;
    if (!ReadAt(stream, position, bytes, sizeof bytes) || !ReadCentralRecord(bytes, h))
        throw ErrMsg("invalid CENTRAL DIRECTORY");
    const uint16_t nameLen = h.nameLength;
    if (nameLen > IZipFile::kMaxNameLength) throw ErrMsg("filename lentgh exceeds buffer size");
    const int64_t recordEnd = position + static_cast<int64_t>(h.Size());
    if (recordEnd > next) throw ErrMsg("CENTRAL DIRECTORY record overlaps the next record");

    if (!IsPlainFile(h)) return std::nullopt;

    IZipFile::Entry rec;
    if (nameLen == 0) throw ErrMsg("cannot read filename");
    rec.name.resize(nameLen);
    if (std::fread(rec.name.data(), 1, nameLen, stream) != nameLen) throw ErrMsg("cannot read filename");
    rec.localHeaderOffset = h.localHeaderOffset;
    rec.compressedSize = h.compressedSize;
    rec.uncompressedSize = h.uncompressedSize;
    rec.method = h.method;
    rec.dirPosition = static_cast<uint32_t>(position);
    rec.binary = !h.IsText();
    return rec;
}

// Walks the records backwards from the end record: each record must start
// before the one found before it, so the walk always ends. Stored entries go
// to entries; an entry of another method is logged and left out.
void ReadCentralDirectory(std::FILE* stream, const CentralDirectory& directory, std::vector<IZipFile::Entry>& entries) {
    int64_t position = directory.end;
    for (uint32_t k = 0; k < directory.total; ++k) {
        std::optional<IZipFile::Entry> rec = ReadCentralRecord(stream, position, directory.start);
        if (!rec) continue;
        if (rec->method == 0) {
            entries.push_back(std::move(*rec));
        } else {
            LogFail("IZipFile::ReadFilesInfo", "compression not supported for file : " + Quoted(rec->name) +
                                                   " (method : " + std::to_string(rec->method) + ")");
        }
    }
}

// The local header of an entry, in an archive of size bytes: its name (when
// it has one), and the sizes and method it sets, replace the central
// record's; the entry's data must lie inside the archive.
void ReadLocalHeader(std::FILE* stream, int64_t size, IZipFile::Entry& rec) {
    uint8_t bytes[kLocalHeaderSize];
    LocalRecord h;
    if (!ReadAt(stream, rec.localHeaderOffset, bytes, sizeof bytes)) throw ErrMsg("cannot read a file header");
    if (!ReadLocalRecord(bytes, h)) throw ErrMsg("Invalid file header");
    const uint16_t nameLen = h.nameLength;
    if (nameLen > IZipFile::kMaxNameLength) throw ErrMsg("filename lentgh exceeds buffer size");
    if (nameLen != 0) {
        std::string name(nameLen, '\0');
        if (std::fread(name.data(), 1, nameLen, stream) != nameLen) throw ErrMsg("cannot read a filename");
        rec.name = std::move(name);
    }
    const uint32_t compressed = h.compressedSize;
    const uint32_t uncompressed = h.uncompressedSize;
    const uint32_t method = h.method;
    if (uncompressed != 0 && uncompressed != rec.uncompressedSize) rec.uncompressedSize = uncompressed;
    if (compressed != 0 && compressed != rec.compressedSize) rec.compressedSize = compressed;
    if (method != rec.method) rec.method = method;
    const int64_t dataOffset = static_cast<int64_t>(h.DataOffset(rec.localHeaderOffset));
    if (dataOffset + rec.uncompressedSize > size || dataOffset > UINT32_MAX)
        throw ErrMsg("data of file " + Quoted(rec.name) + " exceed the archive");
    rec.dataOffset = static_cast<uint32_t>(dataOffset);
}

}  // namespace

IZipFile::~IZipFile() { Close(); }

void IZipFile::SetTempRoot(const std::string& root) { g_tempRoot = root; }

std::string IZipFile::GetTempRoot() {
    if (!g_tempRoot.empty()) return g_tempRoot;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : p.string();
}

void IZipFile::Close() {
    // The folders made are named by the entries: they go first.
    RemoveMadeDirectories();
    tempDir_.clear();
    byName_.clear();
    byTempName_.clear();
    entries_.clear();
    archiveName_.clear();
    directoryCalls_ = 0;
}

void IZipFile::RemoveMadeDirectories() {
    // rmdir only removes empty directories: files still on disk keep theirs.
    for (auto it = madeDirs_.rbegin(); it != madeDirs_.rend(); ++it) {
        const std::string path = tempDir_ + "/" + entries_[it->first].name.substr(0, it->second);
        plat::RemoveDirectory(path.c_str());
    }
    madeDirs_.clear();
    triedDirs_.clear();  // a later extraction makes them again
    if (!tempDir_.empty() && plat::RemoveDirectory(tempDir_.c_str())) tempDir_.clear();
}

void IZipFile::DropOverlappingEntries() {
    // What each entry claims of the file: its local header, name and extra
    // field, and the data an extraction copies.
    std::vector<Claim> claims;
    claims.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const uint64_t data = uint64_t{e.dataOffset} + std::max(e.compressedSize, e.uncompressedSize);
        claims.push_back({e.localHeaderOffset, std::max<uint64_t>(data, e.dataOffset), i});
    }
    const std::vector<bool> overlaps = FindOverlaps(claims, entries_.size());
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!overlaps[i]) {
            kept.push_back(std::move(entries_[i]));
            continue;
        }
        LogFail("IZipFile::ReadFilesInfo",
                "file " + Quoted(entries_[i].name) + " left out : its data overlap another entry's");
    }
    entries_ = std::move(kept);
}

void IZipFile::IndexNames() {
    byName_.clear();
    byName_.reserve(entries_.size());
    // The first in list order keeps a name that several entries share.
    for (size_t i = 0; i < entries_.size(); ++i) byName_.emplace(entries_[i].name, i);
}

bool IZipFile::Open(const char* path) {
    Close();
    try {
        if (!path) throw ErrMsg("Invalid filename");
        archiveName_ = path;
        const plat::PathKind kind = plat::GetPathKind(path);
        if (kind == plat::PathKind::kDirectory || kind == plat::PathKind::kOther)
            throw ErrMsg("it is no regular file, not read as an archive");
        FilePtr f(OpenArchive(archiveName_));
        if (!f) throw ErrMsg("cannot open file" + WhyNotOpened());
        uint8_t sig[4];
        if (std::fread(sig, 1, 4, f.get()) != 4) throw ErrMsg("Cannot read zip file signature");
        if (U32(sig) != kLocalSignature) throw ErrMsg("it does not seem to be a valid zip file");
        if (!ReadFilesInfo(f.get())) throw ErrMsg("Cannot read files info");
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("IZipFile::Open", "file " + Quoted(path ? path : "") + " : " + e.Message());
    }
}

bool IZipFile::ReadFilesInfo(std::FILE* stream) {
    try {
        const int64_t size = FileSize(stream);
        if (size > static_cast<int64_t>(kMaxArchiveBytes))
            throw ErrMsg("its size of " + std::to_string(size) + " bytes is over the limit of " +
                         std::to_string(kMaxArchiveBytes) + " bytes for a texture archive");
        const CentralDirectory directory = ReadEndRecord(stream, size);
        ReadCentralDirectory(stream, directory, entries_);
        for (Entry& rec : entries_) ReadLocalHeader(stream, size, rec);
        DropOverlappingEntries();
        IndexNames();
        return true;
    } catch (const ErrMsg& e) {
        Close();
        return LogFail("IZipFile::ReadFilesInfo", e.Message());
    }
}

const char* IZipFile::GetFilename(int32_t index) const {
    const int32_t count = GetFileCount();
    if (index < 0 || index >= count) {
        LogFail("IZipFile::GetFilename", "invalid filename id");
        return nullptr;
    }
    return entries_[static_cast<size_t>(count - 1 - index)].name.c_str();
}

const IZipFile::Entry* IZipFile::Find(const char* text) const {
    if (!text) return nullptr;
    const std::string_view key = text;
    if (const auto it = byName_.find(key); it != byName_.end()) return &entries_[it->second];
    if (const auto it = byTempName_.find(std::string(key)); it != byTempName_.end()) return &entries_[it->second];
    return nullptr;
}

IZipFile::Entry* IZipFile::FindEntry(const char* text) { return const_cast<Entry*>(Find(text)); }

bool IZipFile::UncompressFile(const char* name, char* buffer, int32_t size) {
    if (!name || !buffer || size < 1)
        return LogFail("IZipFile::UncompressFile", "invalid parameters for zip file " + Quoted(archiveName_));
    Entry* entry = FindEntry(name);
    if (!entry)
        return LogFail("IZipFile::UncompressFile",
                       "file " + Quoted(name) + " not found in zip file " + Quoted(archiveName_));
    if (entry->tempName.empty()) {
        const FileKind kind = read_limits::KindOf(entry->name);
        if (entry->uncompressedSize > read_limits::MaxBytes(kind))
            return LogFail("IZipFile::UncompressFile", "file " + Quoted(entry->name) + " of " + Quoted(archiveName_) +
                                                           " : its declared size of " +
                                                           std::to_string(entry->uncompressedSize) + " bytes is over " +
                                                           read_limits::LimitText(kind));
        if (!IsSafeEntryName(entry->name))
            return LogFail("IZipFile::UncompressFile",
                           "file " + Quoted(entry->name) + " refused : its name leaves the extraction directory");
        if (tempDir_.empty()) {
            std::string pattern = GetTempRoot() + "/orv-zip-XXXXXX";
            if (!plat::MakeUniqueDirectory(pattern))
                return LogFail("IZipFile::UncompressFile",
                               "cannot create a temporary directory under " + Quoted(GetTempRoot()));
            tempDir_ = pattern;
        }
        entry->tempName = tempDir_ + "/" + entry->name;
        if (!ExtractEntry(*entry)) {
            entry->tempName.clear();
            return LogFail("IZipFile::UncompressFile",
                           "cannot uncompress file " + Quoted(entry->name) + " from " + Quoted(archiveName_));
        }
        byTempName_.emplace(entry->tempName, static_cast<size_t>(entry - entries_.data()));
    }
    if (entry->tempName.size() >= static_cast<size_t>(size))
        return LogFail("IZipFile::UncompressFile",
                       "file " + Quoted(name) + " cannot copy destination filename, buffer too short");
    std::memcpy(buffer, entry->tempName.c_str(), entry->tempName.size() + 1);
    return true;
}

bool IZipFile::ExtractEntry(Entry& entry) {
    if (entry.method == 0) return UnstoreFile(entry);
    return LogFail("IZipFile::UncompressFile", "file " + Quoted(entry.name) + " compression method not handled");
}

bool IZipFile::UnstoreFile(Entry& entry) {
    // Text entries are copied like binary ones: this platform has no newline
    // translation.
    bool created = false;
    try {
        MakeFolders(entry);
        FilePtr in(OpenArchive(archiveName_));
        if (!in) throw ErrMsg("cannot open zipfile " + Quoted(archiveName_) + WhyNotOpened());
        FilePtr out(std::fopen(entry.tempName.c_str(), "wb"));
        created = out != nullptr;
        if (!out) throw ErrMsg("cannot create destination file " + Quoted(entry.tempName) + WhyNotOpened());
        if (!SeekTo(in.get(), entry.dataOffset)) throw ErrMsg("cannot set the file pointer in " + Quoted(archiveName_));
        uint8_t buf[kCopyChunk];
        uint32_t left = entry.uncompressedSize;
        while (left > 0) {
            size_t chunk = std::min<size_t>(left, kCopyChunk);
            if (std::fread(buf, 1, chunk, in.get()) != chunk)
                throw ErrMsg("Error while reading zipfile " + Quoted(archiveName_));
            if (std::fwrite(buf, 1, chunk, out.get()) != chunk)
                throw ErrMsg("Error while writing " + Quoted(entry.tempName));
            left -= static_cast<uint32_t>(chunk);
        }
        if (std::fclose(out.release()) != 0) throw ErrMsg("Error while writing " + Quoted(entry.tempName));
        return true;
    } catch (const ErrMsg& e) {
        // A partial copy is useless and nobody would delete it later.
        if (created) std::remove(entry.tempName.c_str());
        return LogFail("IZipFile::UnstoreFile", e.Message());
    }
}

void IZipFile::MakeFolders(const Entry& entry) {
    // Sub-folders of the entry name are made inside the private directory.
    // The path grows a component at a time, and a folder that an earlier
    // entry tried is not tried again.
    const std::string_view name = entry.name;
    const size_t index = static_cast<size_t>(&entry - entries_.data());
    std::string dir = tempDir_ + "/";
    size_t appended = 0;
    for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        dir.append(name.substr(appended, slash - appended));
        appended = slash;
        if (!triedDirs_.insert(name.substr(0, slash)).second) continue;
        ++directoryCalls_;
        if (plat::MakeDirectory(dir.c_str())) madeDirs_.emplace_back(index, slash);
    }
}

bool IZipFile::RemoveAllTempFile() {
    bool result = true;
    for (Entry& e : entries_) {
        if (e.tempName.empty()) continue;
        if (std::remove(e.tempName.c_str()) == 0) {
            byTempName_.erase(e.tempName);
            e.tempName.clear();
        } else {
            result = LogFail("IZipFile::RemoveAllTempFile", "cannot remove temp file : " + Quoted(e.tempName));
        }
    }
    RemoveMadeDirectories();
    return result;
}
