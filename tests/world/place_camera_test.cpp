// The camera placed at a random spawn point, and at a given one.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/log.h"
#include "core/random.h"
#include "view/camera.h"
#include "world/world.h"

namespace {

// Scans text as an entity lump of its own length plus the terminator.
void Scan(World& world, const std::string& text) {
    std::istringstream in(text + '\0');
    LogCapture cap;
    world.LoadEntities(in, 0, static_cast<int32_t>(text.size() + 1));
}

// The draw that PlaceCamera makes, computed from the generator's rule.
int32_t DrawAfterSeed(uint32_t seed) {
    const uint32_t state = seed * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

TEST(PlaceCamera, RandomSpawnPointWithTheEyeAboveIt) {
    World world;
    Scan(world,
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 64 32\"\n\"angle\" \"90\"\n}\n"
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"100 0 0\"\n\"angle\" \"0\"\n}\n"
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 -50\"\n\"angle\" \"180\"\n}\n");
    ASSERT_EQ(world.level().spawnPoints.size(), 3u);
    const Vec3 eyes[] = {{0, 77, -64}, {100, 45, 0}, {0, -5, 0}};
    const float yaws[] = {0, 90, -90};
    for (uint32_t seed : {0u, 1u, 2u, 3u, 12345u, 0xFFFFFFFFu}) {
        SeedRandom(seed);
        const int index = DrawAfterSeed(seed) % 3;
        Camera camera;
        camera.pitch = 0.3f;
        world.PlaceCamera(camera);
        EXPECT_EQ(camera.position.x, eyes[index].x) << seed;
        EXPECT_EQ(camera.position.y, eyes[index].y) << seed;
        EXPECT_EQ(camera.position.z, eyes[index].z) << seed;
        EXPECT_FLOAT_EQ(camera.yaw, yaws[index] * kPi / 180) << seed;
        EXPECT_EQ(camera.pitch, 0);
        EXPECT_EQ(camera.roll, 0);
    }

    World empty;
    Camera camera;
    camera.SetPosition(Vec3(1, 2, 3));
    empty.PlaceCamera(camera);
    EXPECT_EQ(camera.position.x, 1);
    EXPECT_EQ(camera.position.y, 2);
    EXPECT_EQ(camera.position.z, 3);
}

// A start's angle is degrees counter-clockwise seen from above, 0 looking
// along the file's +x axis, as the tools that write maps mean it.
TEST(PlaceCamera, StartLooksWhereItsAngleSays) {
    struct Case {
        const char* angle;
        float x, y;  // the direction of the view in the file's frame
    } cases[] = {{"0", 1, 0},
                 {"90", 0, 1},
                 {"180", -1, 0},
                 {"270", 0, -1},
                 {"45", 0.70710678f, 0.70710678f},
                 {"135", -0.70710678f, 0.70710678f}};
    for (const Case& c : cases) {
        World world;
        Scan(world, std::string("{\n\"classname\" \"info_player_start\"\n\"angle\" \"") + c.angle + "\"\n}\n");
        ASSERT_EQ(world.level().spawnPoints.size(), 1u);
        Camera camera;
        camera.freeFlight = false;
        world.PlaceCamera(camera);
        camera.UpdateVectors();
        const Vec3 view = -camera.back;  // the World's frame: file (x, y, z) is (x, z, -y)
        EXPECT_NEAR(view.x, c.x, 1e-5f) << c.angle;
        EXPECT_NEAR(-view.z, c.y, 1e-5f) << c.angle;
        EXPECT_NEAR(view.y, 0, 1e-5f) << c.angle;
    }
}

TEST(PlaceCamera, NothingWithoutSpawnPoints) {
    World empty;
    Camera camera;
    camera.SetPosition(Vec3(1, 2, 3));
    empty.PlaceCamera(camera);
    EXPECT_EQ(camera.position.x, 1);
    EXPECT_EQ(camera.position.y, 2);
    EXPECT_EQ(camera.position.z, 3);
}

}  // namespace
