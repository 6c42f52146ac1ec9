// Long scripted walks: thousands of frames of mixed input at frame times from
// a few milliseconds to several seconds, through the default map and through
// a sealed room crowded with thin walls, pillars, stairs, ledges and low
// ceilings. However the frames come, the camera stays inside the map and
// never ends a frame inside a solid brush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "world/movement_maps.h"

namespace {

using movetest::Box;

std::string DefaultMapPath() {
    const char* build = std::getenv("ORV_BUILD_DIR");
    std::filesystem::path base = build ? std::filesystem::path(build) : std::filesystem::current_path();
    return (base / "data" / "map" / "T8dm6.bsp").string();
}

// A closed room, 1024 x 256 x 1024 inside, with obstacles of every kind the
// movement meets: sheets 1 and 8 units thin, a gap one unit wider than the
// box, pillars, a staircase of 16-unit steps, a ledge too high to step on,
// a step under a block too low to climb it, a low ceiling to jump into.
std::vector<mapc::BoxBrush> ObstacleCourse() {
    std::vector<mapc::BoxBrush> b = {
        Box({-16, -16, -1040}, {1040, 0, 16}),    // floor
        Box({-16, 256, -1040}, {1040, 272, 16}),  // ceiling
        Box({-16, 0, -1040}, {0, 256, 16}),       // walls
        Box({1024, 0, -1040}, {1040, 256, 16}),  Box({0, 0, 0}, {1024, 256, 16}),
        Box({0, 0, -1040}, {1024, 256, -1024}),  Box({200, 0, -600}, {201, 256, -100}),  // a sheet 1 unit thin
        Box({400, 0, -900}, {408, 200, -300}),                                           // 8 units thin, open above
        Box({100, 0, -800}, {150, 256, -750}),                                           // a 41-unit gap
        Box({191, 0, -800}, {240, 256, -750}),   Box({850, 0, -700}, {1024, 24, -600}),  // a ledge of 24
        Box({0, 110, -400}, {180, 256, -200}),                                           // a low ceiling
        Box({250, 0, -1024}, {350, 12, -950}),                                           // a step of 12 ...
        Box({250, 95, -1024}, {350, 256, -900}),                                         // ... under a block
        Box({300, 0, -300}, {340, 4, -260}),                                             // a bump
    };
    for (int i = 0; i < 6; ++i) b.push_back(Box({600 + i * 60.0f, 0, -200}, {616 + i * 60.0f, 256, -184}));
    for (int i = 0; i < 4; ++i)  // stairs up to a platform of 64
        b.push_back(Box({500 + i * 40.0f, 0, -1024}, {i == 3 ? 1024 : 540 + i * 40.0f, 16 * (i + 1.0f), -900}));
    return b;
}

// The box around every solid brush of the map, from their axis-aligned
// sides: nothing that stays inside the map's outer walls gets out of it.
void SolidBounds(const World& w, Vec3& lo, Vec3& hi) {
    lo = Vec3(1e30f, 1e30f, 1e30f);
    hi = Vec3(-1e30f, -1e30f, -1e30f);
    for (int32_t b = 0; b < Count(w.level().brushes); ++b) {
        const Brush& br = w.level().brushes[b];
        if (!(w.materials().materials[br.texture].contents & 1)) continue;
        for (int32_t s = br.brushSide; s < br.brushSide + br.brushSideCount; ++s) {
            const Plane& p = w.level().planes[w.level().brushSides[s].plane];
            for (int a = 0; a < 3; ++a) {
                if (p[a] == 1) hi[a] = std::fmax(hi[a], -p.w);  // normal +axis: the plane is at -d
                if (p[a] == -1) lo[a] = std::fmin(lo[a], p.w);
            }
        }
    }
}

// A fixed sequence of pseudo-random numbers, the same on every run.
struct Script {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

struct WalkCase {
    const char* name;
    bool defaultMap;  // otherwise the obstacle course
    uint32_t seed;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << (c.defaultMap ? "the default map" : "the obstacle course") << ", seed " << c.seed;
}

class LongWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LongWalk, NeverLeavesTheMapNorEndsAFrameInsideABrush) {
    const WalkCase& c = GetParam();
    ASSERT_TRUE(EnsureGlContext());
    TempDir dir;  // the log of the load stays in it
    World world;
    if (c.defaultMap) {
        const std::string path = DefaultMapPath();
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no default map at " << path;
        ASSERT_TRUE(world.Load(path.c_str()));
    } else {
        mapc::MapDesc desc;
        desc.brushes = ObstacleCourse();
        mapc::Entity start;
        start.keys = {{"classname", "info_player_start"}, {"origin", "512 512 1"}};
        desc.entities.push_back(start);
        std::filesystem::create_directories(dir.Path() + "/map");
        ASSERT_TRUE(mapc::Compile(desc).WriteFile(dir.Path() + "/map/course.bsp"));
        ASSERT_TRUE(world.Load("map/course.bsp"));
    }
    ASSERT_GT(Count(world.level().nodes), 0);
    Vec3 lo, hi;
    SolidBounds(world, lo, hi);
    ASSERT_LT(lo.x, hi.x);

    Camera camera;
    camera.freeFlight = false;
    // Where the camera is placed at a spawn point: the eye half the box's
    // height above its origin. The first one, so that every run is the same.
    ASSERT_FALSE(world.level().spawnPoints.empty());
    PlayerBody body;
    body.PlaceAt(world.level().spawnPoints[0].origin + Vec3(0, 45, 0));
    ASSERT_FALSE(movetest::InsideSolid(world, body.position));
    Input input;

    const uint32_t moves[] = {0,
                              kActionForward,
                              kActionForward,
                              kActionForward | kActionJump,
                              kActionBackward,
                              kActionStrafeLeft,
                              kActionStrafeRight,
                              kActionForward | kActionStrafeLeft,
                              kActionForward | kActionStrafeRight,
                              kActionBackward | kActionStrafeRight,
                              kActionJump};
    Script script{c.seed};
    uint32_t actions = 0;
    float turn = 0;
    int segmentLeft = 0;
    int contacts = 0;
    uint64_t totalMs = 0;
    for (int frame = 0; frame < 5000; ++frame) {
        if (segmentLeft-- <= 0) {
            segmentLeft = 10 + static_cast<int>(script.Below(120));
            actions = moves[script.Below(sizeof(moves) / sizeof(moves[0]))];
            turn = static_cast<float>(static_cast<int>(script.Below(5)) - 2);
        }
        const uint32_t kind = script.Below(100);
        uint32_t ms;
        if (kind < 70)
            ms = 1 + script.Below(40);
        else if (kind < 90)
            ms = 40 + script.Below(80);
        else if (kind < 98)
            ms = 120 + script.Below(480);
        else if (kind < 99)
            ms = 1000 + script.Below(4000);
        else
            ms = 10000 + script.Below(600000);
        totalMs += ms;

        input.actions = actions;
        input.mouseMotion = Vec3(turn, 0, 0);
        camera.Update(ms, input, 800, 600);
        SteerBody(body, ms, input, camera);
        world.MoveCamera(body, ms);
        if (body.onGround) ++contacts;

        const Vec3 p = body.position;
        SCOPED_TRACE(::testing::Message()
                     << "frame " << frame << ", " << ms << " ms, at " << p.x << " " << p.y << " " << p.z);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        int32_t brush = -1;
        ASSERT_FALSE(movetest::InsideSolid(world, p, &brush)) << "inside brush " << brush;
        for (int a = 0; a < 3; ++a) {
            ASSERT_GT(p[a], lo[a]) << "axis " << a;
            ASSERT_LT(p[a], hi[a]) << "axis " << a;
        }
    }
    // The walk spent much of its time on the floors of the map.
    EXPECT_GT(contacts, 1000);
    EXPECT_GT(totalMs, 100000u);
}

INSTANTIATE_TEST_SUITE_P(Maps, LongWalk,
                         ::testing::Values(WalkCase{"DefaultMap", true, 12345}, WalkCase{"DefaultMapOther", true, 1074},
                                           WalkCase{"ObstacleCourse", false, 12345},
                                           WalkCase{"ObstacleCourseOther", false, 1243},
                                           WalkCase{"ObstacleCourseThird", false, 1633}),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
