// The level's lumps alone, in the order of the World's load, for what needs
// the map's records without drawing them (the collision's tests, tools):
// the same checks and the same log entries for the lumps it reads.
#include <cstdint>
#include <new>

#include "core/byte_stream.h"
#include "core/err_msg.h"
#include "core/log.h"
#include "core/text.h"
#include "level/level.h"

// Fills the level from a map file held in memory: the header is checked, its directory gives the
// record counts, and then each lump step reads its array. Steps report failure by throwing, and
// the handlers here turn that into a log entry, an emptied level and false.
bool Level::Load(const uint8_t* bytes, size_t size) {
    *this = Level{};
    ByteStream file;
    file.open(bytes, size);
    try {
        bsp::Header header;
        if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
            throw ErrMsg("[Level::Load] failed to load header");
        if (!EqualPrefixNoCase(header.magic, "IBSP", 4)) throw ErrMsg("[Level::Load] Invalid IBSP");
        if (header.version != bsp::kVersion) throw ErrMsg("[Level::Load] Invalid file version (MUST BE 46)");
        // Must precede the lump steps, which size their arrays by these counts: a vertex lump of
        // 100 bytes gives 100 / 44 = 2 vertices.
        SetDirectory(header, static_cast<int64_t>(size));
        const bsp::LumpEntry* lumps = header.lumps;
        LoadEntities(file, lumps[bsp::kEntities].offset, lumps[bsp::kEntities].length);
        try {
            LoadTextureRecords(file, lumps[bsp::kTextures].offset);
        } catch (const ErrMsg& e) {
            throw ErrMsg("[World::LoadTextures] " + e.Message());
        }
        LoadVerts(file, lumps[bsp::kVertices].offset);
        LoadMeshVertIdx(file, lumps[bsp::kMeshVerts].offset);
        LoadFaceRecords(file, lumps[bsp::kFaces].offset);
        LoadPlanes(file, lumps[bsp::kPlanes].offset);
        LoadNodes(file, lumps[bsp::kNodes].offset);
        LoadLeafs(file, lumps[bsp::kLeafs].offset);
        LoadLeafFaces(file, lumps[bsp::kLeafFaces].offset);
        LoadBrushes(file, lumps[bsp::kBrushes].offset);
        LoadBrushSides(file, lumps[bsp::kBrushSides].offset);
        LoadLeafBrushes(file, lumps[bsp::kLeafBrushes].offset);
        CheckReferences();
        // Needs the placements kept by LoadEntities and the brushes already read, since each
        // model's brush range is checked against that array.
        LoadModels(file, lumps[bsp::kModels]);
        if (counts.effects > 0) LoadHShaders(file, lumps[bsp::kEffects].offset);
        // No count is kept for this lump, so its signed length decides: zero or negative leaves
        // visRows empty.
        if (lumps[bsp::kVisData].length > 0) LoadVisData(file, lumps[bsp::kVisData].offset);
    } catch (const ErrMsg& e) {
        // Earlier steps may have filled their arrays by now, hence the reset after logging.
        LogEntry(e.Message());
        *this = Level{};
        return false;
    } catch (const std::bad_alloc&) {
        LogEntry("[World::LoadScene] Memory allocation failed");
        *this = Level{};
        return false;
    }
    return true;
}
