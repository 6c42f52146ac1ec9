// Gathering the map report from the map file and the loaded World, and its
// text form.
#include "app/map_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/math.h"
#include "core/text.h"
#include "level/bsp_format.h"
#include "level/entity_text.h"
#include "materials/material.h"
#include "world/world.h"

namespace {

// Fills a MapReport in two passes and prints it. ReadMapFacts checks the header and takes lumps,
// entities and texture names from the file's bytes; AddLoadFacts then adds what the loaded World
// knows to the same report, matching textures to materials by index, so it must run second.
// ReportText writes the sections that were filled, going by the loaded flag and by which lists are
// empty, so a map that failed to load still shows the facts of its file.
struct LumpKind {
    const char* name;
    int32_t recordSize;
};
// In the order of the header's entries.
constexpr LumpKind kLumps[bsp::kLumpCount] = {
    {"entities", 0},
    {"textures", sizeof(bsp::TexInfo)},
    {"planes", sizeof(bsp::PlaneRecord)},
    {"nodes", sizeof(bsp::Node)},
    {"leafs", sizeof(bsp::Leaf)},
    {"leaf faces", 4},
    {"leaf brushes", 4},
    {"models", sizeof(bsp::Model)},
    {"brushes", sizeof(bsp::Brush)},
    {"brush sides", sizeof(bsp::BrushSide)},
    {"vertices", sizeof(bsp::Vertex)},
    {"mesh vertices", 4},
    {"effects", sizeof(bsp::HShader)},
    {"faces", sizeof(bsp::FaceRecord)},
    {"light maps", bsp::kLampInfoBytes},
    {"light volumes", 8},
    {"visibility", 0},
};

using Entity = std::vector<EntityPair>;

// The first pair with the key wins. The pointer leads into the entity and lasts only as long as
// its pairs stay in place; a missing key gives null.
const std::string* Value(const Entity& entity, const char* key) {
    for (const EntityPair& pair : entity)
        if (EqualNoCase(pair.key.c_str(), key)) return &pair.value;
    return nullptr;
}

// Up to n numbers of a value ("x y z"); the others stay as they are.
void Numbers(const std::string* value, float* out, int n) {
    // A missing key leaves the defaults, so the result of Value can be passed in without a test.
    if (!value) return;
    const char* p = value->c_str();
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // Stops at the first thing that is no finite number: "10 20 x" sets two values and leaves
        // the third. The finite test is needed because strtof also accepts "inf" and "nan".
        if (end == p || !std::isfinite(v)) return;
        out[i] = v;
        p = end;
    }
}

// The entities as the World takes them: those of more than one line.
std::vector<Entity> ReadEntities(const uint8_t* text, size_t length) {
    std::vector<Entity> entities;
    EntityTextReader reader;
    std::vector<EntityRecord> closed;
    size_t at = 0;
    while (at < length) {
        // Null on a last line without a newline; the line then runs to the end of the lump.
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(text + at, '\n', length - at));
        const size_t n = end ? static_cast<size_t>(end - (text + at)) : length - at;
        // The lump's text ends at its first zero byte.
        const void* zero = std::memchr(text + at, '\0', n);
        const size_t used = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (text + at)) : n;
        reader.Feed(reinterpret_cast<const char*>(text + at), used, closed);
        for (EntityRecord& record : closed)
            if (!record.oneLine) entities.push_back(std::move(record.pairs));
        closed.clear();
        if (zero) break;
        // Skips the newline too. After an unterminated last line this lands one past length, which
        // ends the loop.
        at += n + 1;
    }
    return entities;
}

// Looking from `from` toward `to`, in the viewer's angles.
void Facing(const float* from, const float* to, float& pitch, float& yaw) {
    const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
    const float flat = std::sqrt(dx * dx + dy * dy);
    // The x difference comes first, so yaw is 0 along +y and grows toward +x: a target at (0, 1)
    // gives 0, one at (1, 0) gives 90.
    yaw = std::atan2(dx, dy) * 180.0f / kPi;
    // Negated because a positive pitch looks down: a target straight above has flat 0 and gives
    // -90.
    pitch = -std::atan2(dz, flat) * 180.0f / kPi;
}

// Counts classes and gathers player starts in one pass, remembering the first intermission point.
// Its view is worked out afterwards, since its target may stand anywhere in the list.
void ReadEntityFacts(const std::vector<Entity>& entities, MapReport& report) {
    // The ordered map is what sorts entityClasses by name. Its keys keep their case, so two
    // spellings of a class are counted apart although the tests below treat them alike.
    std::map<std::string, int> classes;
    const Entity* intermission = nullptr;
    for (const Entity& entity : entities) {
        const std::string* name = Value(entity, "classname");
        // An entity without a classname is counted under the empty name.
        const std::string classname = name ? *name : "";
        ++classes[classname];
        if (EqualNoCase(classname.c_str(), "worldspawn")) {
            if (const std::string* message = Value(entity, "message")) report.title = *message;
        } else if (EqualNoCase(classname.c_str(), "info_player_deathmatch") ||
                   EqualNoCase(classname.c_str(), "info_player_start")) {
            MapReport::Start start;
            start.classname = classname;
            Numbers(Value(entity, "origin"), start.origin, 3);
            Numbers(Value(entity, "angle"), &start.angle, 1);
            report.playerStarts.push_back(start);
        } else if (!intermission && EqualNoCase(classname.c_str(), "info_player_intermission")) {
            intermission = &entity;
        }
    }
    report.entities = static_cast<int>(entities.size());
    report.entityClasses.assign(classes.begin(), classes.end());
    if (!intermission) return;

    report.hasView = true;
    Numbers(Value(*intermission, "origin"), report.viewOrigin, 3);
    // The entity's own angles ("pitch yaw roll", yaw 0 along +x turning
    // left) or angle, unless a target says where it looks.
    float angles[3] = {0, 0, 0};
    // The single angle goes into the yaw slot first, so that "angles", read next, overrides it
    // when both are present.
    Numbers(Value(*intermission, "angle"), &angles[1], 1);
    Numbers(Value(*intermission, "angles"), angles, 3);
    report.viewPitch = angles[0];
    // Turns a yaw counted left from +x into one counted right from +y: 0 (along +x) becomes 90,
    // and 90 (along +y) becomes 0.
    report.viewYaw = 90.0f - angles[1];
    const std::string* target = Value(*intermission, "target");
    if (!target || target->empty()) return;
    for (const Entity& entity : entities) {
        const std::string* name = Value(entity, "targetname");
        // Target names are compared with case, unlike keys and class names. The first entity that
        // matches settles the view.
        if (!name || *name != *target) continue;
        float to[3] = {0, 0, 0};
        Numbers(Value(entity, "origin"), to, 3);
        // A target at the very point of the view gives no direction, so the entity's own angles
        // then stay.
        if (to[0] != report.viewOrigin[0] || to[1] != report.viewOrigin[1] || to[2] != report.viewOrigin[2])
            Facing(report.viewOrigin, to, report.viewPitch, report.viewYaw);
        return;
    }
}

}  // namespace

bool ReadMapFacts(const std::string& map, MapReport& report) {
    // Set before any test, so a report of a failed read still names its map. The early returns
    // leave the lump list empty, and ReportText then skips the lump and entity sections.
    report.map = map;
    std::vector<uint8_t> bytes;
    if (!World::ReadMapFile(map.c_str(), bytes)) {
        report.failure = "cannot read the map file";
        return false;
    }
    bsp::Header header;
    if (bytes.size() < sizeof header) {
        report.failure = "the file is shorter than a map header";
        return false;
    }
    // Copied out rather than read through a cast pointer, as the byte buffer promises no alignment
    // for the struct. The size test above must come first.
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, "IBSP", 4) != 0 || header.version != bsp::kVersion) {
        report.failure = "not a map of version 46 (no IBSP header)";
        return false;
    }
    const int64_t size = static_cast<int64_t>(bytes.size());
    // The sum is taken in 64 bits, since offset and length near the 32-bit limit would overflow
    // together. Each lump whose contents are read below has to pass this.
    auto inFile = [size](const bsp::LumpEntry& lump) {
        return lump.offset >= 0 && lump.length >= 0 && int64_t{lump.offset} + lump.length <= size;
    };
    // Entries that pass the end of the file are listed too, with their numbers as the header gives
    // them.
    for (int i = 0; i < bsp::kLumpCount; ++i) {
        const bsp::LumpEntry& entry = header.lumps[i];
        MapReport::Lump lump;
        lump.name = kLumps[i].name;
        lump.offset = entry.offset;
        lump.length = entry.length;
        lump.recordSize = kLumps[i].recordSize;
        // Whole records only: 10 bytes of 4-byte indices count as 2. Lumps with record size 0 keep
        // count 0 here; the entity and visibility counts are set further down.
        if (lump.recordSize > 0 && lump.length > 0) lump.count = lump.length / lump.recordSize;
        report.lumps.push_back(lump);
    }
    const bsp::LumpEntry& entities = header.lumps[bsp::kEntities];
    if (inFile(entities)) {
        const std::vector<Entity> read =
            ReadEntities(bytes.data() + entities.offset, static_cast<size_t>(entities.length));
        // Indexing by lump number works only if the list was empty on entry, so a report should be
        // fresh when it is passed in.
        report.lumps[bsp::kEntities].count = static_cast<int64_t>(read.size());
        ReadEntityFacts(read, report);
    }
    const bsp::LumpEntry& vis = header.lumps[bsp::kVisData];
    // The cluster count is the first four bytes of the lump; a shorter lump leaves the count at 0.
    if (inFile(vis) && vis.length >= 8) {
        int32_t clusters = 0;
        std::memcpy(&clusters, bytes.data() + vis.offset, 4);
        report.lumps[bsp::kVisData].count = clusters;
    }
    const bsp::LumpEntry& textures = header.lumps[bsp::kTextures];
    if (inFile(textures)) {
        // The division drops a partial record at the end, so each copy below stays inside the
        // lump.
        const size_t count = static_cast<size_t>(textures.length) / sizeof(bsp::TexInfo);
        for (size_t i = 0; i < count; ++i) {
            bsp::TexInfo info;
            std::memcpy(&info, bytes.data() + textures.offset + i * sizeof info, sizeof info);
            MapReport::Texture texture;
            // A name may fill its whole field without a closing zero, hence the bounded length.
            texture.name.assign(info.name, strnlen(info.name, sizeof info.name));
            report.textures.push_back(std::move(texture));
        }
    }
    return true;
}

void AddLoadFacts(const World& world, MapReport& report) {
    report.loaded = true;
    for (const ScriptFileRecord& file : world.materials().scriptFiles)
        report.scripts.push_back(MapReport::ScriptFile{file.path, file.problem, {}});
    // Finds a script's record by path, or appends one. An append may move the vector, so a
    // returned reference must not be kept across another call.
    auto scriptOf = [&report](const std::string& path) -> MapReport::ScriptFile& {
        for (MapReport::ScriptFile& file : report.scripts)
            if (file.path == path) return file;
        report.scripts.push_back(MapReport::ScriptFile{path, "", {}});
        return report.scripts.back();
    };
    // Texture i and material i are taken as the same thing, so the list is cut to the shorter of
    // the two. A negative material count is treated as 0.
    const size_t count =
        std::min(report.textures.size(), static_cast<size_t>(std::max(world.materials().materialCount, 0)));
    report.textures.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Material& material = world.materials().materials[static_cast<int32_t>(i)];
        const MaterialBinding& binding = material.binding;
        MapReport::Texture& texture = report.textures[i];
        texture.how = material.Type() == Material::kShader    ? "script"
                      : material.Type() == Material::kTexture ? "image"
                                                              : "missing";
        texture.scriptFile = binding.scriptFile;
        texture.scriptLine = binding.scriptLine;
        texture.scriptFailed = binding.scriptFailed;
        texture.imageFile = binding.imageFile;
        texture.tried = binding.tried;
        texture.missingImages = binding.missingImages;
        if (material.Type() == Material::kUnbound) ++report.texturesMissing;
        for (const std::string& image : binding.missingImages)
            report.missingImages.push_back(MapReport::MissingImage{image, texture.name});
        if (binding.scriptFile.empty()) continue;
        MapReport::ScriptFile& file = scriptOf(binding.scriptFile);
        // Entries of the log, each "\n" + text.
        const std::string& log = binding.scriptLog;
        // Here at stands on the newline that opens an entry, and the search for the next starts
        // one past it. In "\na\nbc" the first round takes end 2 and yields "a"; in the second no
        // newline is found, min turns that into the size 5, and "bc" follows.
        for (size_t at = 0; at < log.size();) {
            const size_t end = std::min(log.find('\n', at + 1), log.size());
            file.warnings.push_back(log.substr(at + 1, end - at - 1));
            ++report.warnings;
            at = end;
        }
    }
    report.lightmapPages = world.materials().lightmapCount;
    report.visClusters = world.level().visClusterCount;
    report.visBytesPerRow = world.level().visBytesPerCluster;
    // Without rows or clusters the mean stays 0, which also keeps the division below from dividing
    // by zero.
    if (!world.level().visRows.empty() && world.level().visClusterCount > 0 && world.level().visBytesPerCluster > 0) {
        int64_t visible = 0;
        const size_t rowBytes = static_cast<size_t>(world.level().visBytesPerCluster);
        // Rounds up to whole bytes, so 10 clusters use 2. A row may be longer, as padding, and
        // those bytes are left out; the minimum keeps the loop within one row.
        const size_t usedBytes = std::min(rowBytes, (static_cast<size_t>(world.level().visClusterCount) + 7) / 8);
        for (int32_t c = 0; c < world.level().visClusterCount; ++c) {
            const uint8_t* row = world.level().visRows.data() + static_cast<size_t>(c) * rowBytes;
            for (size_t b = 0; b < usedBytes; ++b) {
                // With 10 clusters the second byte is masked with (1 << 2) - 1 = 3, which keeps
                // the bits of clusters 8 and 9.
                uint8_t bits = row[b];
                // Bits past the last cluster name none.
                if (b == usedBytes - 1 && world.level().visClusterCount % 8 != 0)
                    bits &= static_cast<uint8_t>((1u << (world.level().visClusterCount % 8)) - 1);
                visible += __builtin_popcount(bits);
            }
        }
        // Averages over the clusters looked from: 10 set bits in the rows of 4 clusters give 2.5.
        report.meanVisible = static_cast<double>(visible) / world.level().visClusterCount;
    }
    report.faces = world.renderer().faceCount;
    report.polygons = world.renderer().polygonCount;
    report.patches = world.renderer().patchCount;
    report.meshes = world.renderer().meshCount;
    report.billboards = world.renderer().billboardCount;
}

std::string ReportText(const MapReport& r) {
    std::string t;
    char line[512];
    // snprintf returns the length the full text would have had, which can exceed the buffer, or a
    // negative value on error. The clamp appends at most the 511 characters that were written, and
    // nothing on an error.
    auto add = [&t, &line](int n) { t.append(line, static_cast<size_t>(std::clamp(n, 0, int(sizeof line) - 1))); };
    t += "map " + Quoted(r.map) + "\n";
    if (!r.title.empty()) t += "title " + Quoted(r.title) + "\n";
    if (!r.loaded) t += "not loaded: " + r.failure + "\n";
    if (!r.lumps.empty()) {
        t += "\nlumps (offset, bytes, count):\n";
        for (const MapReport::Lump& l : r.lumps) {
            add(std::snprintf(line, sizeof line, "  %-14s %10d %10d %8lld", l.name, l.offset, l.length,
                              static_cast<long long>(l.count)));
            // Record size 0 marks the two lumps that are not arrays, so the name decides which
            // unit their count gets.
            t += l.recordSize > 0                       ? " of " + std::to_string(l.recordSize) + " bytes\n"
                 : std::strcmp(l.name, "entities") == 0 ? " entities\n"
                                                        : " clusters\n";
        }
    }
    if (!r.textures.empty()) {
        add(std::snprintf(line, sizeof line, "\ntextures: %zu, %d missing\n", r.textures.size(), r.texturesMissing));
        for (const MapReport::Texture& x : r.textures) {
            t += "  " + Quoted(x.name) + " " + x.how;
            if (!x.scriptFile.empty())
                t += std::string(x.scriptFailed ? " (definition failed: " : " (") + Quoted(x.scriptFile) + " line " +
                     std::to_string(x.scriptLine) + ")";
            if (!x.imageFile.empty()) t += " " + Quoted(x.imageFile);
            if (!x.tried.empty()) {
                t += ", tried";
                for (const std::string& name : x.tried) t += " " + Quoted(name);
            }
            t += "\n";
        }
    }
    if (r.loaded) {
        add(std::snprintf(line, sizeof line, "\nscript files: %zu, %d warnings\n", r.scripts.size(), r.warnings));
        for (const MapReport::ScriptFile& s : r.scripts) {
            t += "  " + Quoted(s.path);
            if (!s.problem.empty()) t += " " + s.problem;
            t += "\n";
            for (const std::string& w : s.warnings) t += "    " + Escaped(w) + "\n";
        }
        add(std::snprintf(line, sizeof line, "\nstage images missing: %zu\n", r.missingImages.size()));
        for (const MapReport::MissingImage& m : r.missingImages)
            t += "  " + Quoted(m.image) + " of " + Quoted(m.texture) + "\n";
    }
    // Goes by the lump list, not by loaded: these facts come from the file's bytes and hold even
    // when the load failed.
    if (!r.lumps.empty()) {
        add(std::snprintf(line, sizeof line, "\nentities: %d\n", r.entities));
        for (const auto& [name, count] : r.entityClasses) {
            // Only the count passes through the fixed buffer; the class name is appended as a
            // string, so a long one is not cut.
            add(std::snprintf(line, sizeof line, "  %6d ", count));
            t += Quoted(name) + "\n";
        }
        add(std::snprintf(line, sizeof line, "\nplayer starts: %zu\n", r.playerStarts.size()));
        for (const MapReport::Start& s : r.playerStarts)
            add(std::snprintf(line, sizeof line, "  %s at %g %g %g, angle %g\n", Escaped(s.classname).c_str(),
                              s.origin[0], s.origin[1], s.origin[2], s.angle));
    }
    // These numbers come from AddLoadFacts alone; without a load they would print as zeros that
    // look like results.
    if (r.loaded) {
        add(std::snprintf(line, sizeof line, "\nlight-map pages: %d\n", r.lightmapPages));
        add(std::snprintf(line, sizeof line,
                          "visibility: %d clusters, %d bytes per row, %.2f clusters visible on mean\n", r.visClusters,
                          r.visBytesPerRow, r.meanVisible));
        add(std::snprintf(line, sizeof line, "faces: %d (%d polygons, %d patches, %d meshes, %d billboards)\n", r.faces,
                          r.polygons, r.patches, r.meshes, r.billboards));
    }
    return t;
}
