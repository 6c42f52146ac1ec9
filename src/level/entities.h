// The entity lump: brace-delimited entities of "key" "value" lines. The level
// keeps the worldspawn entity's values and one spawn point per player start.
//
// EntityReader (World::Entity to the World's users) reads the keys an
// entity is asked for. Only the keys of the entity key table are ever
// read; each has a type (text, float or int) and a number of values. A
// key's first occurrence in the entity wins.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "level/entity_text.h"
#include "level/level.h"

enum class ENTITY_TYPE { kFloat, kInt, kString };

// One request to EntityReader::GetData.
struct EntityKey {
    static constexpr int kNameSize = 64;
    static constexpr int kTextSize = 256;  // a text destination: 255 characters and the terminator

    char name[kNameSize] = {};
    void* destination = nullptr;  // a kTextSize text, or as many float / int32_t as the key takes
    bool found = false;

    EntityKey() = default;
    EntityKey(const char* keyName, void* dest);
};

class EntityReader {
public:
    // Longest line of the lump accepted by the scan (line feed excluded), and
    // longest line read when looking for keys.
    static constexpr int kLineSize = 510;
    static constexpr int kKeyLineSize = 511;

    // Answers the requests whose key appears among an entity's pairs. True
    // when at least one was answered. False (after logging) for bad
    // parameters, and at once when a numeric key has more numbers than it
    // takes; values written until then stay.
    static bool GetData(const std::vector<EntityPair>& pairs, EntityKey* keys, int32_t count);
    // The same over up to lines lines from the stream's position, each line
    // one pair (its first two quoted tokens).
    static bool GetData(std::istream& in, int32_t lines, EntityKey* keys, int32_t count);

    // The entity's "spawnflags", "angle" and "origin"; the origin converted
    // to the y-up frame, the angle (degrees counter-clockwise seen from
    // above, 0 looking along the file's +x) turned into the camera's yaw in
    // degrees, 90 - angle. False when no key could be read.
    static bool LoadSpawnPoint(const std::vector<EntityPair>& pairs, SpawnPoint& out);
    // "music", "ambient", "message" and "_color", after resetting all four.
    static bool LoadWorldSpawn(const std::vector<EntityPair>& pairs, WorldSpawn& out);
    // "model" and "origin" of an entity that places a brush model: true when
    // its model is "*n" (n in out.model), the origin converted to the y-up
    // frame (0 when absent).
    static bool LoadModelPlacement(const std::vector<EntityPair>& pairs, ModelPlacement& out);

    // The key table: type and number of values; false for an unknown key.
    static bool Lookup(const char* key, ENTITY_TYPE& type, int& values);
};
