// The one-sentence reason of a failed map load, found by looking at the file.
#include "app/load_failure.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/file_name.h"
#include "files/file_system.h"
#include "platform/platform.h"

namespace {

// Finds the reason of a failed load by looking at the path and the file again, from the most basic
// test to the finest: kind of path, existence, reading, size, magic, version, then the bounds of
// each lump. The first test that fails returns its sentence, so later ones may rely on what
// earlier ones proved. Only when the outline of the file holds is the load's log searched for the
// loader's own entry. A path found nowhere gets the places tried and the nearest map names
// instead.
constexpr size_t kHeaderBytes = 8 + 17 * 8;
// Indexed by the lump's place in the header, so the order here must stay that of the header.
constexpr const char* kLumpNames[17] = {
    "entities",     "textures", "planes",     "nodes",         "leafs",      "leaf faces",
    "leaf brushes", "models",   "brushes",    "brush sides",   "vertices",   "mesh vertices",
    "effects",      "faces",    "light maps", "light volumes", "visibility",
};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Assembles four bytes lowest first, whatever the host's byte order: 2E 00 00 00 gives 46. It
// checks no bounds; the caller must know that at + 4 bytes exist.
int32_t ReadInt(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Drops the folder and the last extension only: "maps/Old.Base.bsp" gives "old.base".
std::string Stem(const std::string& name) {
    std::string s = std::filesystem::path(name).stem().string();
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping one row of the
// table: after pass i, row[j] is the distance from the first i characters of a to the first j of
// b. "dm1" to "dm17" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Still the previous row's value here; it must be saved before the overwrite, as the
            // next column needs it as its diagonal.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The map's bytes from disk or from the game data; false when neither has it.
bool ReadMap(const std::string& path, std::vector<uint8_t>& bytes) {
    // A file on disk wins over a game data file of the same name.
    if (plat::GetPathKind(path.c_str()) == plat::PathKind::kFile) return FileSystem::ReadDiskFile(path, bytes);
    if (file_name::Problem(path)) return false;
    return FileSystem::Get().Read(path, bytes);
}

std::string NotFound(const std::string& path) {
    std::error_code ec;
    std::string tried = std::filesystem::absolute(path, ec).lexically_normal().string() + " on disk";
    const std::vector<std::string> mounts = FileSystem::Get().SearchPath();
    if (!mounts.empty()) {
        tried += ", " + Quote(path) + " in ";
        for (size_t i = 0; i < mounts.size(); ++i)
            tried += (i ? ", " : "") + std::filesystem::absolute(mounts[i], ec).lexically_normal().string();
    }
    std::vector<std::string> maps;
    for (const FileSystem::Listed& f : FileSystem::Get().List("", ".bsp")) maps.push_back(f.name);
    std::string sentence = "The map " + Quote(path) + " was not found: tried " + tried;
    const std::string nearest = NearestNames(path, maps, 3);
    sentence += nearest.empty() ? "; the game data hold no map." : "; nearest names: " + nearest + ".";
    return sentence;
}

// The loader's entry just before its closing "[World::Load] map ..." entry.
std::string LoaderEntry(std::string_view log) {
    // The newline is part of the pattern, so closing is also where the entry before it ends.
    const size_t closing = log.rfind("\n[World::Load] map \"");
    // At 0 nothing stands before the closing entry, and closing - 1 would wrap around.
    if (closing == std::string_view::npos || closing == 0) return {};
    const size_t start = log.rfind('\n', closing - 1);
    if (start == std::string_view::npos) return {};
    std::string entry(log.substr(start + 1, closing - start - 1));
    if (entry.rfind("[World::", 0) != 0) return {};
    return entry;
}

}  // namespace

std::string NearestNames(const std::string& wanted, const std::vector<std::string>& names, size_t count) {
    const std::string key = Stem(wanted);
    std::vector<std::pair<size_t, std::string>> ranked;
    for (const std::string& n : names) ranked.emplace_back(EditDistance(key, Stem(n)), n);
    // Stable, so names at equal distance keep the order in which they were given.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (size_t i = 0; i < ranked.size() && i < count; ++i) out += (i ? ", " : "") + ranked[i].second;
    return out;
}

std::string ExplainLoadFailure(const std::string& path, std::string_view loadLog) {
    const std::string file = Quote(path);
    const plat::PathKind kind = plat::GetPathKind(path.c_str());
    if (kind == plat::PathKind::kDirectory) return "The map " + file + " is a directory, not a map file.";
    std::vector<uint8_t> bytes;
    if (kind != plat::PathKind::kFile && (file_name::Problem(path) || !FileSystem::Get().Exists(path)))
        return NotFound(path);
    if (!ReadMap(path, bytes)) return "The map " + file + " cannot be read (see log.txt).";
    const size_t size = bytes.size();
    const std::string sizeText = std::to_string(size) + " bytes";
    if (size == 0) return "The map " + file + " is empty (0 bytes).";
    if (size < 4 || std::memcmp(bytes.data(), "IBSP", 4) != 0)
        return "The file " + file + " is not a map of this format: it does not begin with \"IBSP\".";
    // The header is 4 bytes of magic, 4 of version and 17 pairs of 4-byte offset and length, 144
    // in all. Past this test the ReadInt calls below stay inside the buffer.
    if (size < kHeaderBytes)
        return "The map " + file + " is truncated: its header needs " + std::to_string(kHeaderBytes) +
               " bytes, the file has " + sizeText + ".";
    if (const int32_t version = ReadInt(bytes, 4); version != 46)
        return "The map " + file + " is of version " + std::to_string(version) + "; this viewer reads version 46.";
    for (size_t lump = 0; lump < 17; ++lump) {
        // Widened to 64 bits so that the sum of two large values cannot overflow. Offset 1000 with
        // length 200 ends at 1200 and fails in a file of 1100 bytes.
        const int64_t offset = ReadInt(bytes, 8 + lump * 8);
        const int64_t length = ReadInt(bytes, 12 + lump * 8);
        if (offset < 0 || length < 0 || offset + length > static_cast<int64_t>(size))
            return "The map " + file + " is truncated: its " + kLumpNames[lump] + " lump (bytes " +
                   std::to_string(offset) + " to " + std::to_string(offset + length) +
                   ") passes the end of the file (" + sizeText + ").";
    }
    const std::string entry = LoaderEntry(loadLog);
    if (!entry.empty()) return "The map " + file + " has a lump that is inconsistent: " + entry;
    return "The map " + file + " cannot be loaded (see log.txt).";
}
