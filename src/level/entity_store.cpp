// The entity store of the map tools: every point entity of the lump with
// all its keys, the trigger entities' brush models, and the target lines
// between the point entities, made once at load.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "level/point_entities.h"

namespace {

// Three numbers, or false (the vector left alone).
bool ReadVec3(const std::string& text, Vec3& out) {
    float v[3];
    char rest = 0;
    if (std::sscanf(text.c_str(), "%f %f %f %c", &v[0], &v[1], &v[2], &rest) != 3) return false;
    for (float f : v)
        if (!(f == f)) return false;  // NaN
    out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

void KeepEntity(PointEntities& tools, const EntityRecord& entity) {
    PointEntity point;
    bool hasOrigin = false;
    std::string model;
    // A key's first occurrence wins, as everywhere in the entity lump.
    auto first = [&](const EntityPair& pair, const char* key) {
        if (pair.key != key) return false;
        for (const EntityPair& earlier : entity.pairs) {
            if (&earlier == &pair) return true;
            if (earlier.key == key) return false;
        }
        return true;
    };
    for (const EntityPair& pair : entity.pairs) {
        Vec3 v;
        if (first(pair, "classname")) {
            point.classname = pair.value;
        } else if (first(pair, "origin") && ReadVec3(pair.value, v)) {
            point.origin = Vec3(v.x, v.z, -v.y);  // the file's frame (z up) to the World's
            hasOrigin = true;
        } else if (first(pair, "angle")) {
            const float a = std::strtof(pair.value.c_str(), nullptr);
            point.angle = a == a ? a : 0;
        } else if ((first(pair, "_color") || (first(pair, "color") && !point.hasColor)) && ReadVec3(pair.value, v)) {
            // Given either as 0..1 or as 0..255.
            const float top = std::max(v.x, std::max(v.y, v.z));
            point.color = top > 1 ? v * (1.0f / 255) : v;
            point.hasColor = true;
        } else if (first(pair, "target")) {
            point.target = pair.value;
        } else if (first(pair, "targetname")) {
            point.targetname = pair.value;
        } else if (first(pair, "model")) {
            model = pair.value;
        }
    }
    const bool placesModel = StartsWith(model, "*");
    if (placesModel && StartsWith(point.classname, "trigger_")) {
        char* end = nullptr;
        const long n = std::strtol(model.c_str() + 1, &end, 10);
        if (end && *end == '\0' && n > 0 && n <= INT32_MAX) tools.triggerModels.push_back(static_cast<int32_t>(n));
    }
    if (!hasOrigin || placesModel) return;
    point.pairs = entity.pairs;
    tools.points.push_back(std::move(point));
}

void LinkEntityTargets(PointEntities& tools) {
    tools.links.clear();
    std::unordered_multimap<std::string, int32_t> named;
    for (size_t i = 0; i < tools.points.size(); ++i)
        if (!tools.points[i].targetname.empty()) named.emplace(tools.points[i].targetname, static_cast<int32_t>(i));
    for (size_t i = 0; i < tools.points.size(); ++i) {
        if (tools.points[i].target.empty()) continue;
        const auto [from, to] = named.equal_range(tools.points[i].target);
        for (auto it = from; it != to; ++it)
            if (it->second != static_cast<int32_t>(i)) tools.links.push_back({static_cast<int32_t>(i), it->second});
    }
}
