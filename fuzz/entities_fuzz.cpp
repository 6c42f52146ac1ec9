// The entity lump scan on arbitrary text: World::LoadEntities over the whole
// input as the lump, the camera placed at what it found, and
// World::Entity::GetData asked for every key of the key table at once, each
// into a destination of exactly its size on the heap (so that the sanitizer
// sees any value written past it).
//
// Checks: texts stay terminated inside their 256 characters; a failed scan
// logs its entry.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "fuzz_support.h"
#include "view/camera.h"
#include "level/entities.h"
#include "world/world.h"

namespace {

constexpr const char* kTarget = "entities";

void CheckText(const char* text, const char* what) {
    FUZZ_CHECK(kTarget, std::memchr(text, '\0', EntityKey::kTextSize) != nullptr,
               std::string(what) + " is not terminated inside its buffer");
}

// Every key of the table, from the start of the lump, over all its lines.
void AskEveryKey(const std::string& text) {
    struct Request {
        const char* key;
        size_t bytes;
    };
    const Request requests[] = {
        {"classname", EntityKey::kTextSize},  {"music", EntityKey::kTextSize}, {"message", EntityKey::kTextSize},
        {"targetname", EntityKey::kTextSize}, {"model", EntityKey::kTextSize}, {"angle", sizeof(float)},
        {"origin", 3 * sizeof(float)},        {"_color", 3 * sizeof(float)},   {"spawnflags", sizeof(int32_t)},
        {"light", sizeof(int32_t)},           {"ambient", sizeof(int32_t)},    {"unknown_key", EntityKey::kTextSize},
    };
    constexpr int32_t kCount = sizeof requests / sizeof requests[0];
    std::unique_ptr<std::unique_ptr<char[]>[]> buffers(new std::unique_ptr<char[]>[kCount]);
    EntityKey keys[kCount];
    for (int32_t i = 0; i < kCount; ++i) {
        buffers[i].reset(new char[requests[i].bytes]());
        keys[i] = EntityKey(requests[i].key, buffers[i].get());
    }
    int32_t lines = 1;
    for (char c : text) lines += c == '\n';
    std::istringstream in(text);
    World::Entity::GetData(in, lines, keys, kCount);
    for (int32_t i = 0; i < kCount; ++i)
        if (requests[i].bytes == EntityKey::kTextSize) CheckText(buffers[i].get(), requests[i].key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterWorkDir();  // made and entered once; later calls return at once

    const std::string text(reinterpret_cast<const char*>(data), size);
    World world;
    {
        std::istringstream in(text);
        LogCapture cap;
        try {
            world.LoadEntities(in, 0, static_cast<int32_t>(size));
        } catch (const ErrMsg& e) {
            FUZZ_CHECK(kTarget, e.Message() == "[World::LoadEntities] error while loading entities",
                       "unexpected failure: " + e.Message());
            FUZZ_CHECK(kTarget, cap.Text().find("\n[World::LoadEntities] ") != std::string::npos,
                       "a failed scan without its log entry");
        }
    }
    CheckText(world.level().worldspawn.music, "the worldspawn music");
    CheckText(world.level().worldspawn.message, "the worldspawn message");
    Camera camera;
    world.PlaceCamera(camera);
    AskEveryKey(text);
    fuzz::Note(std::to_string(world.level().spawnPoints.size()) + " spawn points, message \"" +
               world.level().worldspawn.message + "\"");
    return 0;
}
