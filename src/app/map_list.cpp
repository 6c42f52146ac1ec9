// Listing the maps of the file system with their titles and pictures.
#include "app/map_list.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/text.h"
#include "files/file_name.h"
#include "files/file_system.h"
#include "level/entity_text.h"

namespace {

// Builds the map list once and keeps it in file-wide state: MapList fills g_list while g_read is
// false, then hands out the same vector by reference. MapIndexOf searches that list, so its result
// may no longer fit after a rebuild. Each map file is read for its title, but only its first
// entity is parsed.
std::vector<MapEntry> g_list;
bool g_read = false;

int32_t ReadInt(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

std::string MapTitle(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "IBSP", 4) != 0) return {};
    // The first lump entry follows the 8 bytes of magic and version, so the 16 bytes tested above
    // cover both reads.
    const int64_t offset = ReadInt(bytes, 8), length = ReadInt(bytes, 12);
    if (offset < 0 || length <= 0 || offset + length > static_cast<int64_t>(bytes.size())) return {};
    const char* text = reinterpret_cast<const char*>(bytes.data()) + offset;
    EntityTextReader reader;
    std::vector<EntityRecord> closed;
    // Feeds one line at a time and stops once an entity has closed.
    for (int64_t at = 0; at < length && closed.empty();) {
        int64_t end = at;
        while (end < length && text[end] != '\n') ++end;
        reader.Feed(text + at, static_cast<size_t>(end - at), closed);
        at = end + 1;
    }
    // The first entity is the worldspawn.
    if (closed.empty()) return {};
    for (const EntityPair& pair : closed.front().pairs)
        if (EqualNoCase(pair.key.c_str(), "message")) return pair.value;
    return {};
}

const std::vector<MapEntry>& MapList() {
    if (g_read) return g_list;
    g_read = true;
    g_list.clear();
    FileSystem& files = FileSystem::Get();
    std::vector<uint8_t> bytes;
    for (const FileSystem::Listed& f : files.List("", ".bsp")) {
        MapEntry entry;
        entry.name = f.name;
        if (files.Read(f.name, bytes)) entry.title = MapTitle(bytes);
        const std::string stem = std::filesystem::path(f.name).stem().string();
        // The order is the preference: a .tga hides a .jpg or .png of the same stem.
        for (const char* ext : {".tga", ".jpg", ".png"}) {
            const std::string shot = "levelshots/" + stem + ext;
            if (!file_name::Problem(shot) && files.Exists(shot)) {
                entry.shot = shot;
                break;
            }
        }
        g_list.push_back(std::move(entry));
    }
    return g_list;
}

// Clears only the flag; the old entries stay readable until the next MapList empties the vector.
void ForgetMapList() { g_read = false; }

int MapIndexOf(const std::string& path) {
    const std::vector<MapEntry>& list = MapList();
    const std::string key = file_name::Normalize(path);
    for (size_t i = 0; i < list.size(); ++i)
        if (file_name::Normalize(list[i].name) == key) return static_cast<int>(i);
    return -1;
}
