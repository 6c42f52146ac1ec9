// Entities: the lump is scanned line by line for brace-delimited entities;
// the worldspawn entity's values and every player start's origin and angle
// are kept, the camera is placed at a random player start.
//
// An entity's keys are looked for only between its opening and its closing
// line, so stray lines before an entity never make the scan run on into the
// next one.
#include "world/entities.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


#include "core/err_msg.h"
#include "core/log.h"
#include "core/math.h"
#include "core/text.h"
#include "core/random.h"
#include "view/camera.h"
#include "world/world.h"

namespace {

struct KeyInfo {
    const char* name;
    ENTITY_TYPE type;
    int values;
};

constexpr KeyInfo kKeyTable[] = {
    {"classname", ENTITY_TYPE::kString, 1}, {"music", ENTITY_TYPE::kString, 1},
    {"message", ENTITY_TYPE::kString, 1},   {"targetname", ENTITY_TYPE::kString, 1},
    {"model", ENTITY_TYPE::kString, 1},     {"angle", ENTITY_TYPE::kFloat, 1},
    {"origin", ENTITY_TYPE::kFloat, 3},     {"_color", ENTITY_TYPE::kFloat, 3},
    {"spawnflags", ENTITY_TYPE::kInt, 1},   {"light", ENTITY_TYPE::kInt, 1},
    {"ambient", ENTITY_TYPE::kInt, 1},
};

bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

// The next token of the text at cursor, in the manner of the C library's
// tokenizer: leading delimiters are skipped, the delimiter that ends the
// token is overwritten with a terminator and the cursor moves past it.
char* NextToken(char*& cursor, const char* delimiters) {
    while (IsDelimiter(*cursor, delimiters)) ++cursor;
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    while (*cursor != '\0' && !IsDelimiter(*cursor, delimiters)) ++cursor;
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal conversion of the longest numeric prefix (after white space and an
// optional sign); 0 when there is none. Only plain decimal notation counts as
// a number here, so texts such as "nan" or "0x10" never yield odd values.
float ToFloat(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (IsDigit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    const std::string number(s, p);
    const double v = std::strtod(number.c_str(), nullptr);
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

int32_t ToInt(const char* s) {
    const long long v = std::strtoll(s, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

EntityKey::EntityKey(const char* keyName, void* dest) : destination(dest) {
    if (keyName) std::snprintf(name, sizeof name, "%s", keyName);
}

bool World::Entity::Lookup(const char* key, ENTITY_TYPE& type, int& values) {
    for (const KeyInfo& k : kKeyTable) {
        if (EqualNoCase(k.name, key)) {
            type = k.type;
            values = k.values;
            return true;
        }
    }
    return false;
}

bool World::Entity::GetData(std::istream& in, int32_t lines, EntityKey* keys, int32_t count) {
    if (count < 1 || !keys || lines < 1) {
        LogEntry("[World::Entity::GetData] invalid parameters");
        return false;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!keys[k].destination) {
            LogEntry("[World::Entity::GetData] pointer data not initialized");
            return false;
        }
    }
    for (int32_t k = 0; k < count; ++k) keys[k].found = false;
    int32_t found = 0;

    char line[kKeyLineSize + 1];
    for (int32_t n = 0; n < lines; ++n) {
        in.getline(line, sizeof line);
        if (in.fail()) break;
        char* cursor = line;
        const char* key = NextToken(cursor, "\" ");
        if (!key) continue;
        EntityKey* request = nullptr;
        for (int32_t k = 0; k < count && !request; ++k)
            if (EqualNoCase(keys[k].name, key)) request = &keys[k];
        ENTITY_TYPE type;
        int values = 0;
        if (!request || request->found || !Lookup(key, type, values)) continue;

        if (type == ENTITY_TYPE::kString) {
            // Each piece between quotes replaces the previous one: the value
            // inside the last pair of quotes remains (a single space for "").
            char* text = static_cast<char*>(request->destination);
            while (const char* piece = NextToken(cursor, "\""))
                std::snprintf(text, EntityKey::kTextSize, "%s", piece);
        } else {
            int stored = 0;
            while (const char* token = NextToken(cursor, "\" ")) {
                if (stored >= values) return false;
                if (type == ENTITY_TYPE::kFloat)
                    static_cast<float*>(request->destination)[stored] = ToFloat(token);
                else
                    static_cast<int32_t*>(request->destination)[stored] = ToInt(token);
                ++stored;
            }
        }
        request->found = true;
        ++found;
    }
    return found > 0;
}

bool World::Entity::LoadSpawnPoint(std::istream& in, int32_t lines, SpawnPoint& out) {
    out.origin = Vec3(0, 0, 0);
    out.angle = 0;
    out.spawnflags = 0;
    float origin[3] = {0, 0, 0};
    EntityKey keys[] = {{"spawnflags", &out.spawnflags}, {"angle", &out.angle}, {"origin", origin}};
    if (!GetData(in, lines, keys, 3)) return false;
    out.origin = Vec3(origin[0], origin[2], -origin[1]);
    out.angle += 180;
    return true;
}

bool World::Entity::LoadWorldSpawn(std::istream& in, int32_t lines, WorldSpawn& out) {
    out.music[0] = '\0';
    out.message[0] = '\0';
    out.ambient = 0;
    out.color = Vec3(0, 0, 0);
    float color[3] = {0, 0, 0};
    EntityKey keys[] = {{"music", out.music}, {"ambient", &out.ambient}, {"message", out.message}, {"_color", color}};
    const bool ok = GetData(in, lines, keys, 4);
    out.color = Vec3(color[0], color[1], color[2]);
    return ok;
}

void World::LoadEntities(std::istream& file, int32_t offset, int32_t length) {
    file.clear();
    file.seekg(offset, std::ios::beg);
    int32_t depth = 0;
    int32_t lines = 0;  // lines of the current entity, its opening line included
    int64_t consumed = 0;
    std::streampos entityStart = 0;
    char line[Entity::kLineSize + 1];

    while (consumed < static_cast<int64_t>(length) - 1) {
        const std::streampos lineStart = file.tellg();
        file.getline(line, sizeof line);
        if (file.fail()) {
            LogEntry("[World::LoadEntities] " + std::to_string(consumed) + " characters read");
            throw ErrMsg("[World::LoadEntities] error while loading entities");
        }
        consumed += file.gcount();
        ++lines;
        if (std::strchr(line, '{')) {
            ++depth;
            if (depth == 1) {
                entityStart = lineStart;
                lines = 1;
            }
        }
        if (std::strchr(line, '}')) {
            --depth;
            if (depth == 0) {
                const std::streampos entityEnd = file.tellg();
                if (lines > 1) {
                    ProcessEntity(file, entityStart, lines);
                    file.clear();
                    file.seekg(entityEnd);
                }
                lines = 0;
            }
        }
    }
}

void World::ProcessEntity(std::istream& file, std::streampos start, int32_t lines) {
    char classname[EntityKey::kTextSize] = {};
    EntityKey key("classname", classname);
    file.clear();
    file.seekg(start);
    Entity::GetData(file, lines, &key, 1);
    file.clear();
    file.seekg(start);

    if (EqualNoCase(classname, "worldspawn")) {
        Entity::LoadWorldSpawn(file, lines, worldspawn);
    } else if (EqualNoCase(classname, "info_player_deathmatch") || EqualNoCase(classname, "info_player_start")) {
        SpawnPoint point;
        if (Entity::LoadSpawnPoint(file, lines, point))
            spawnPoints.push_back(point);
        else
            LogEntry("[World::LoadEntities] error while loading an info_player_deathmatch");
    }
}

void World::PlaceCamera(Camera& camera) {
    if (spawnPoints.empty()) return;
    const size_t index = static_cast<size_t>(NextRandom()) % spawnPoints.size();
    const SpawnPoint& spawn = spawnPoints[index];
    // The eye stands half the player box's height above the spawn origin.
    camera.SetPosition(spawn.origin + Vec3(0, kPlayerExtents.y, 0));
    camera.SetAngles(0, spawn.angle * kPi / 180.0f, 0);
}
