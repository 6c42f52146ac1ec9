// Entities: the lump is read line by line into entities of quoted key/value
// pairs (level/entity_text.h); the worldspawn entity's values, every player
// start's origin and angle and every brush model placement are kept.
//
// An entity's keys are looked for only among its own pairs, so stray lines
// before an entity never make the scan run on into the next one.
#include "level/entities.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "level/entity_text.h"
#include "core/log.h"
#include "core/math.h"
#include "core/text.h"
#include "level/level.h"

namespace {

struct KeyInfo {
    const char* name;
    ENTITY_TYPE type;
    int values;
};

constexpr KeyInfo kKeyTable[] = {
    {"classname", ENTITY_TYPE::kString, 1},  {"music", ENTITY_TYPE::kString, 1}, {"message", ENTITY_TYPE::kString, 1},
    {"targetname", ENTITY_TYPE::kString, 1}, {"model", ENTITY_TYPE::kString, 1}, {"angle", ENTITY_TYPE::kFloat, 1},
    {"origin", ENTITY_TYPE::kFloat, 3},      {"_color", ENTITY_TYPE::kFloat, 3}, {"spawnflags", ENTITY_TYPE::kInt, 1},
    {"light", ENTITY_TYPE::kInt, 1},         {"ambient", ENTITY_TYPE::kInt, 1},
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

bool EntityReader::Lookup(const char* key, ENTITY_TYPE& type, int& values) {
    for (const KeyInfo& k : kKeyTable) {
        if (EqualNoCase(k.name, key)) {
            type = k.type;
            values = k.values;
            return true;
        }
    }
    return false;
}

namespace {

// Stores one value into the request by the key's type. False when a numeric
// value holds more numbers than the key takes (those that fit stay written).
bool StoreValue(EntityKey& request, ENTITY_TYPE type, int values, const std::string& value) {
    if (type == ENTITY_TYPE::kString) {
        // An empty value leaves a single space, as it always has.
        std::snprintf(static_cast<char*>(request.destination), EntityKey::kTextSize, "%s",
                      value.empty() ? " " : value.c_str());
        return true;
    }
    std::string numbers = value;
    char* cursor = numbers.data();
    int stored = 0;
    while (const char* token = NextToken(cursor, " \t\r\n")) {
        if (stored >= values) return false;
        if (type == ENTITY_TYPE::kFloat)
            static_cast<float*>(request.destination)[stored] = ToFloat(token);
        else
            static_cast<int32_t*>(request.destination)[stored] = ToInt(token);
        ++stored;
    }
    return true;
}

bool CheckRequests(EntityKey* keys, int32_t count) {
    if (count < 1 || !keys) {
        LogEntry("[World::Entity::GetData] invalid parameters");
        return false;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!keys[k].destination) {
            LogEntry("[World::Entity::GetData] pointer data not initialized");
            return false;
        }
    }
    return true;
}

// The requests answered from the pairs in order; the first occurrence of a
// key wins. False at once for a value with too many numbers.
bool Answer(const std::vector<EntityPair>& pairs, EntityKey* keys, int32_t count) {
    for (int32_t k = 0; k < count; ++k) keys[k].found = false;
    int32_t found = 0;
    for (const EntityPair& pair : pairs) {
        EntityKey* request = nullptr;
        for (int32_t k = 0; k < count && !request; ++k)
            if (EqualNoCase(keys[k].name, pair.key.c_str())) request = &keys[k];
        ENTITY_TYPE type;
        int values = 0;
        if (!request || request->found || !EntityReader::Lookup(pair.key.c_str(), type, values)) continue;
        if (!StoreValue(*request, type, values, pair.value)) return false;
        request->found = true;
        ++found;
    }
    return found > 0;
}

// "*n": the number of a brush model, or -1.
int32_t ModelNumber(const char* text) {
    if (text[0] != '*' || !IsDigit(text[1])) return -1;
    int64_t n = 0;
    for (const char* p = text + 1; *p; ++p) {
        if (!IsDigit(*p)) return -1;
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return -1;
    }
    return static_cast<int32_t>(n);
}

}  // namespace

bool EntityReader::GetData(const std::vector<EntityPair>& pairs, EntityKey* keys, int32_t count) {
    return CheckRequests(keys, count) && Answer(pairs, keys, count);
}

bool EntityReader::GetData(std::istream& in, int32_t lines, EntityKey* keys, int32_t count) {
    if (lines < 1) {
        LogEntry("[World::Entity::GetData] invalid parameters");
        return false;
    }
    if (!CheckRequests(keys, count)) return false;
    // One pair a line: its first two quoted tokens.
    std::vector<EntityPair> pairs;
    char line[kKeyLineSize + 1];
    for (int32_t n = 0; n < lines; ++n) {
        in.getline(line, sizeof line);
        if (in.fail()) break;
        const std::vector<std::string> tokens = QuotedTokens(line, std::strlen(line));
        if (!tokens.empty()) pairs.push_back({tokens[0], tokens.size() > 1 ? tokens[1] : std::string()});
    }
    return Answer(pairs, keys, count);
}

bool EntityReader::LoadSpawnPoint(const std::vector<EntityPair>& pairs, SpawnPoint& out) {
    out.origin = Vec3(0, 0, 0);
    out.angle = 0;
    out.spawnflags = 0;
    float origin[3] = {0, 0, 0};
    EntityKey keys[] = {{"spawnflags", &out.spawnflags}, {"angle", &out.angle}, {"origin", origin}};
    if (!GetData(pairs, keys, 3)) return false;
    out.origin = Vec3(origin[0], origin[2], -origin[1]);
    // The file's angle turns counter-clockwise seen from above, from the
    // file's +x axis; the camera's yaw turns the other way, from its +y.
    out.angle = 90 - out.angle;
    return true;
}

bool EntityReader::LoadWorldSpawn(const std::vector<EntityPair>& pairs, WorldSpawn& out) {
    out.music[0] = '\0';
    out.message[0] = '\0';
    out.ambient = 0;
    out.color = Vec3(0, 0, 0);
    float color[3] = {0, 0, 0};
    EntityKey keys[] = {{"music", out.music}, {"ambient", &out.ambient}, {"message", out.message}, {"_color", color}};
    const bool ok = GetData(pairs, keys, 4);
    out.color = Vec3(color[0], color[1], color[2]);
    return ok;
}

bool EntityReader::LoadModelPlacement(const std::vector<EntityPair>& pairs, ModelPlacement& out) {
    char model[EntityKey::kTextSize] = {};
    float origin[3] = {0, 0, 0};
    EntityKey keys[] = {{"model", model}, {"origin", origin}};
    GetData(pairs, keys, 2);
    if (!keys[0].found) return false;
    out.model = ModelNumber(model);
    out.origin = Vec3(origin[0], origin[2], -origin[1]);
    return out.model >= 0;
}

void Level::LoadEntities(std::istream& file, int32_t offset, int32_t length) {
    file.clear();
    file.seekg(offset, std::ios::beg);
    int64_t consumed = 0;
    char line[EntityReader::kLineSize + 1];
    EntityTextReader reader;
    std::vector<EntityRecord> closed;

    while (consumed < static_cast<int64_t>(length) - 1) {
        file.getline(line, sizeof line);
        if (file.fail()) {
            LogEntry("[World::LoadEntities] " + std::to_string(consumed) + " characters read");
            throw ErrMsg("[World::LoadEntities] error while loading entities");
        }
        const std::streamsize taken = file.gcount();
        consumed += taken;
        // The characters of the line, its line feed (when one ended it) left out.
        const size_t n = static_cast<size_t>(taken) - (file.eof() ? 0 : 1);
        reader.Feed(line, n, closed);
        for (const EntityRecord& entity : closed)
            if (!entity.oneLine) ProcessEntity(entity);  // an entity on one line never was
        closed.clear();
    }
    LinkEntityTargets(entities);
}

void Level::ProcessEntity(const EntityRecord& entity) {
    char classname[EntityKey::kTextSize] = {};
    EntityKey key("classname", classname);
    EntityReader::GetData(entity.pairs, &key, 1);
    KeepEntity(entities, entity);

    if (EqualNoCase(classname, "worldspawn")) {
        EntityReader::LoadWorldSpawn(entity.pairs, worldspawn);
    } else if (EqualNoCase(classname, "info_player_deathmatch") || EqualNoCase(classname, "info_player_start")) {
        SpawnPoint point;
        if (EntityReader::LoadSpawnPoint(entity.pairs, point))
            spawnPoints.push_back(point);
        else
            LogEntry("[World::LoadEntities] error while loading an info_player_deathmatch");
    } else {
        ModelPlacement placement;
        if (EntityReader::LoadModelPlacement(entity.pairs, placement) && placement.model > 0)
            modelPlacements.push_back(placement);
    }
}
