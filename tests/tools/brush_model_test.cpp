// Brush models in the compiler: they follow the world in the model, face and
// brush lumps, are in no leaf and out of the world's tree, the entity that
// places one names it "*N", and a model placed with an origin is stored
// relative to it (lit where it stands in the map).
#include <gtest/gtest.h>

#include <functional>

#include "desc_parts.h"
#include "map_checks.h"
#include "mapc/compiler.h"
#include "mapc/convex_shapes.h"

namespace {

using mapc::MapDesc;

using desctest::B;

// Two rooms, 0..512 and 528..1040 in x, joined by a doorway 200..328 in y;
// a door model (with an origin) in the doorway and a platform model (a box
// and a ramp, without an origin) in the west room.
MapDesc Doorway() {
    MapDesc d;
    desctest::AddClosedRoom(d, 1040, 512, 256);
    d.brushes.push_back(B({512, 0, 0}, {528, 200, 256}));
    d.brushes.push_back(B({512, 328, 0}, {528, 512, 256}));
    d.brushes.push_back(B({512, 200, 160}, {528, 328, 256}));
    d.lights.push_back({{300, 264, 120}, 800, {1, 1, 1}});
    d.entities.push_back({{{"classname", "info_player_deathmatch"}, {"origin", "100 100 1"}, {"angle", "0"}}});

    mapc::BrushModel door;
    door.name = "door";
    door.brushes.push_back(B({516, 200, 0}, {524, 328, 160}, "textures/test/door"));
    d.models.push_back(door);
    d.entities.push_back({{{"classname", "func_door"}, {"model", "door"}, {"origin", "520 264 0"}}});

    mapc::BrushModel platform;
    platform.name = "lift";
    platform.brushes.push_back(B({100, 300, 0}, {200, 400, 32}, "textures/test/lift"));
    mapc::ConvexBrush ramp;
    std::string why;
    EXPECT_TRUE(mapc::MakeRamp({200, 300, 0}, {300, 400, 32}, 0, -1, 30, ramp, why)) << why;
    ramp.texture = "textures/test/lift";
    platform.convexBrushes.push_back(ramp);
    d.models.push_back(platform);
    d.entities.push_back({{{"classname", "func_plat"}, {"model", "lift"}}});
    return d;
}

TEST(BrushModels, FollowTheWorldAndAreInNoLeaf) {
    mapc::CompileStats stats;
    const mapc::BspFile f = mapc::Compile(Doorway(), {}, &stats);
    for (const auto& p : maptest::MapProblems(f)) ADD_FAILURE() << p;
    EXPECT_EQ(2, stats.models);
    const auto models = f.Array<maptest::ModelRecord>(bsp::kModels);
    ASSERT_EQ(3u, models.size());
    // The world's brushes are the nine boxes; the door has one, the lift two.
    EXPECT_EQ((std::vector<int>{0, 9, 9, 1, 10, 2}),
              (std::vector<int>{models[0].brush, models[0].brushCount, models[1].brush, models[1].brushCount,
                                models[2].brush, models[2].brushCount}));
    EXPECT_EQ(models[0].faceCount, models[1].face);
    EXPECT_EQ(models[1].face + models[1].faceCount, models[2].face);
    EXPECT_EQ(f.Count<bsp::FaceRecord>(bsp::kFaces), models[2].face + models[2].faceCount);
    // The door: its six sides (nothing of the world hides them); the lift:
    // the box's six and the ramp's six sides less the two where they meet.
    EXPECT_EQ(6, models[1].faceCount);
    EXPECT_EQ(10, models[2].faceCount);

    const std::string text = f.Entities();
    EXPECT_NE(std::string::npos,
              text.find("\"classname\" \"func_door\"\n\"model\" \"*1\"\n\"origin\" \"520 264 0\"\n"));
    EXPECT_NE(std::string::npos, text.find("\"classname\" \"func_plat\"\n\"model\" \"*2\"\n"));

    // The world's tree does not know the models: the doorway is open.
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    EXPECT_EQ(0, leafs[maptest::FindLeaf(f, 520, 264, 80)].cluster);
    EXPECT_EQ(0, leafs[maptest::FindLeaf(f, 150, 350, 16)].cluster);
}

TEST(BrushModels, AModelWithAnOriginIsStoredRelativeToIt) {
    const mapc::BspFile f = mapc::Compile(Doorway());
    const auto models = f.Array<maptest::ModelRecord>(bsp::kModels);
    const auto& door = models[1];
    const auto& lift = models[2];
    const float doorLo[3] = {-4, -64, 0}, doorHi[3] = {4, 64, 160};
    const float liftLo[3] = {100, 300, 0}, liftHi[3] = {300, 400, 32};
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(doorLo[a], door.mins[a]);
        EXPECT_FLOAT_EQ(doorHi[a], door.maxs[a]);
        EXPECT_FLOAT_EQ(liftLo[a], lift.mins[a]);
        EXPECT_FLOAT_EQ(liftHi[a], lift.maxs[a]);
    }
    // The door's side planes: x from -4 to 4 about the origin.
    const auto brush = f.Get<bsp::Brush>(bsp::kBrushes, door.brush);
    const auto planes = f.Array<bsp::PlaneRecord>(bsp::kPlanes);
    const auto& minusX = planes[f.Get<bsp::BrushSide>(bsp::kBrushSides, brush.brushSide).plane];
    const auto& plusX = planes[f.Get<bsp::BrushSide>(bsp::kBrushSides, brush.brushSide + 1).plane];
    EXPECT_EQ((std::vector<float>{-1, 4, 1, 4}),
              (std::vector<float>{minusX.normal[0], minusX.distance, plusX.normal[0], plusX.distance}));

    // Lit where it stands: the door's west side faces the light, its east
    // side does not, and its light-map origin moved with it.
    const auto faces = f.Array<bsp::FaceRecord>(bsp::kFaces);
    int west = -1, east = -1;
    for (int i = door.face; i < door.face + door.faceCount; ++i) {
        const auto& fr = faces[i];
        if (fr.normal[0] < -0.5f) west = maptest::LuxelValue(f, fr, -4, 0, 80);
        if (fr.normal[0] > 0.5f) east = maptest::LuxelValue(f, fr, 4, 0, 80);
    }
    EXPECT_GT(west, 40);
    EXPECT_GE(east, 0);
    EXPECT_LT(east, west);
}

TEST(BrushModels, MistakesAreRejected) {
    struct Case {
        const char* name;
        std::function<void(MapDesc&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"placed by no entity", [](MapDesc& d) { d.entities.pop_back(); },
         "model \"lift\": placed by 0 entities, one is needed"},
        {"placed twice", [](MapDesc& d) { d.entities.push_back(d.entities.back()); },
         "model \"lift\": placed by 2 entities, one is needed"},
        {"placed by the worldspawn",
         [](MapDesc& d) {
             d.entities.pop_back();
             d.entities.push_back({{{"classname", "worldspawn"}, {"model", "lift"}}});
         },
         "model \"lift\": the worldspawn cannot place a model"},
        {"without brushes",
         [](MapDesc& d) {
             d.models[1].brushes.clear();
             d.models[1].convexBrushes.clear();
         },
         "model \"lift\": has no brushes"},
        {"a name twice", [](MapDesc& d) { d.models[1].name = "door"; }, "model \"door\": the name is given twice"},
        {"a name with a blank", [](MapDesc& d) { d.models[0].name = "a door"; },
         "model 0: a name without blanks or quotes is needed"},
        {"an origin that does not read", [](MapDesc& d) { d.entities[1].keys[2].second = "520 264"; },
         "model \"door\": its entity's origin is not three numbers"},
        {"an inverted brush", [](MapDesc& d) { std::swap(d.models[0].brushes[0].min.z, d.models[0].brushes[0].max.z); },
         "model \"door\" brush 0: min must be below max on every axis"},
        {"a convex brush open below",
         [](MapDesc& d) { d.models[1].convexBrushes[0].planes.erase(d.models[1].convexBrushes[0].planes.begin()); },
         "model \"lift\" convex brush 0: its planes leave it open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDesc d = Doorway();
        c.edit(d);
        EXPECT_EQ(desctest::RefusalOf(d), c.message);
    }
}

}  // namespace
