// Brush models: the entities that name a model of the models lump ("model"
// "*n") place it at their origin. Each placement whose record exists and
// names faces and brushes inside their arrays becomes a BrushModel, which
// the renderer draws and the trace collides with where it stands; any other
// is logged and left out, since a map draws and walks well without it.
//
// Every placement costs each frame its faces and each trace its brushes, so
// all placements together may name no more faces and brushes than the map
// holds, however the records share their ranges.
#include <algorithm>
#include <cmath>
#include <vector>
#include <new>
#include <string>

#include "core/log.h"
#include "level/read_lump.h"
#include "core/index_range.h"
#include "level/level.h"

namespace {

void Skip(int32_t model, const char* why) {
    LogEntry("[World::LoadModels] model *" + std::to_string(model) + " left out: " + why);
}

// The record's bounds in the World's axes, moved by the origin; bounds that
// are no numbers (or beyond any map) are taken as everywhere, with a
// warning, so that the model is drawn and never culled.
void PlaceBounds(BrushModel& m, const bsp::Model& r, int32_t model) {
    constexpr float kFar = 1e30f;
    for (int a = 0; a < 3; ++a) {
        if (!(std::fabs(r.mins[a]) < kFar) || !(std::fabs(r.maxs[a]) < kFar)) {
            LogEntry("[World::LoadModels] model *" + std::to_string(model) +
                     " : its bounds are not finite or out of range, taken as everywhere");
            m.mins = Vec3(-kFar, -kFar, -kFar);
            m.maxs = Vec3(kFar, kFar, kFar);
            return;
        }
    }
    const Vec3 a(r.mins[0], r.mins[2], -r.mins[1]);
    const Vec3 b(r.maxs[0], r.maxs[2], -r.maxs[1]);
    m.mins = Vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) + m.origin;
    m.maxs = Vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + m.origin;
}

}  // namespace

void Level::LoadModels(std::istream& file, const bsp::LumpEntry& lump) {
    brushModels.clear();
    if (modelPlacements.empty()) return;
    // The lump is read only for the models the entities place; model 0 is
    // the world itself.
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(lump.length) / sizeof(bsp::Model));
    std::vector<bsp::Model> records;
    if (count > 1 && LumpFitsInFile(fileSize, lump.offset, count, sizeof(bsp::Model))) {
        try {
            ReadLumpArray(file, fileSize, lump.offset, count, records, "World::LoadModels");
        } catch (const ErrMsg&) {
            records.clear();
        }
    }
    if (!modelFaces.Create(counts.faces) || !modelBrushes.Create(Count(brushes)))
        throw ErrMsg("[World::LoadModels] Memory allocation failed");
    modelFaces.Zero();
    modelBrushes.Zero();

    int64_t facesLeft = counts.faces, brushesLeft = Count(brushes);
    for (const ModelPlacement& p : modelPlacements) {
        if (records.empty() || p.model < 1 || p.model >= count) {
            Skip(p.model, "no such model");
            continue;
        }
        const bsp::Model& r = records[static_cast<size_t>(p.model)];
        if (!RangeInside(r.face, r.faceCount, counts.faces) || !RangeInside(r.brush, r.brushCount, Count(brushes))) {
            Skip(p.model, "faces or brushes outside the map");
            continue;
        }
        if (r.faceCount > facesLeft || r.brushCount > brushesLeft) {
            Skip(p.model, "the models name more faces or brushes than the map holds");
            continue;
        }
        facesLeft -= r.faceCount;
        brushesLeft -= r.brushCount;
        BrushModel m;
        m.firstFace = r.face;
        m.faceCount = r.faceCount;
        m.firstBrush = r.brush;
        m.brushCount = r.brushCount;
        m.origin = p.origin;
        m.model = p.model;
        PlaceBounds(m, r, p.model);
        for (int32_t i = r.face; i < r.face + r.faceCount; ++i) modelFaces.Insert(i);
        for (int32_t i = r.brush; i < r.brush + r.brushCount; ++i) modelBrushes.Insert(i);
        brushModels.push_back(m);
    }
}
