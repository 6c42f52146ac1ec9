// Brush models: an entity that names a model of the models lump ("model"
// "*1") has its faces drawn and its brushes collided with where the
// entity's origin puts them; placements that name no usable model are
// logged and left out.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "record_brushes.h"
#include "render_scene.h"
#include "world/movement_maps.h"
#include "small_map.h"

namespace {

using brushmap::AddBoxModel;
using brushmap::BrushMap;

// A door 64 wide and 128 high, 16 deep, 150 units ahead of the World
// origin, in the blue texture 1; the placing entity moves it by the origin
// given in the file's frame.
mapc::BspFile DoorMap(const std::string& origin, const std::string& classname = "func_door") {
    mapc::BspFile f = BrushMap({brushmap::BoxSides({-1024, -32, -1024}, {1024, 0, 1024})});  // a floor
    f.AddTexture("test/door", 0, 1);
    AddBoxModel(f, {-32, 0, -166}, {32, 128, -150}, 1, classname, origin);
    return f;
}

}  // namespace

namespace rendertest {
namespace {

TEST_F(RenderTest, BrushModelIsDrawnWhereItsEntityPutsIt) {
    dir.Write("test/door.tga", SolidTga({0, 0, 128}));
    const float t = std::tan(OglMgr::Get().fov * 3.14159265f / 360.0f);
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    // The screen x of a point at World x, 150 ahead.
    auto fx = [&](float x) { return 0.5f + 0.5f * x / (150 * t * aspect); };
    struct Case {
        const char* label;
        std::string origin;  // file frame
        float centreX;       // World x of the door's centre
    } cases[] = {{"no origin", "", 0}, {"moved 60 along +x", "60 0 0", 60}, {"moved 60 along -x", "-60 0 0", -60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(LoadRecords(DoorMap(c.origin)));
        ASSERT_EQ(world.level().brushModels.size(), 1u);
        Look({0, 64, 0});
        Frame(16);
        ExpectNear(Pixel(fx(c.centreX), 0.5f), {0, 0, 255}, 2, "the door's centre");
        ExpectNear(Pixel(fx(c.centreX + 45), 0.5f), {0, 0, 0}, 2, "beside the door");
        ExpectNear(Pixel(fx(c.centreX - 45), 0.5f), {0, 0, 0}, 2, "beside the door");
        EXPECT_TRUE(world.renderer().drawnSet.IsSet(world.level().brushModels[0].firstFace));
        DropText();
    }
}

}  // namespace
}  // namespace rendertest

namespace {

// Walking forward at the door stops the box in front of it, where the
// placing entity put it; a model that is not placed does not block.
TEST(BrushModelCollision, DoorBlocksTheCameraWhereItStands) {
    struct Case {
        const char* label;
        std::string classname;
        std::string origin;  // file frame: y is the World's -z
        bool blocks;
        float stopZ;  // the door's near side, plus the box's half depth
    } cases[] = {
        {"door", "func_door", "", true, -150 + 20},
        {"door moved 100 away", "func_door", "0 100 0", true, -250 + 20},
        {"platform of another class", "func_plat", "", true, -150 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        movetest::Scene s;
        ASSERT_TRUE(s.Load(DoorMap(c.origin, c.classname), {0, 46, 0}));
        ASSERT_TRUE(s.Settle());
        for (int i = 0; i < 200; ++i) s.Frame(16, kActionForward);
        EXPECT_NEAR(s.camera.position.z, c.stopZ, 0.5f);
        EXPECT_FALSE(movetest::InsideSolid(s.world, s.camera.position));
    }
}

TEST(BrushModelCollision, UnusablePlacementsAreLoggedAndLeftOut) {
    struct Case {
        const char* label;
        std::string model;
        std::string log;
    } cases[] = {
        {"a model the lump does not hold", "*5", "\n[World::LoadModels] model *5 left out: no such model"},
        {"the world itself", "*0", ""},
        {"not a model number", "*1x", ""},
        {"a model of another kind", "models/box.md3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::BspFile f = DoorMap("");
        std::string text = f.Entities();
        const std::string door = "\"model\" \"*1\"";
        text.replace(text.find(door), door.size(), "\"model\" \"" + c.model + "\"");
        f.SetEntities(text);
        movetest::Scene s;
        LogCapture cap;
        ASSERT_TRUE(s.Load(f, {0, 46, 0}));
        EXPECT_EQ(maptest::WithoutTextureEntries(cap.Text()),
                  c.log + "\n[World::Load] map \"m.bsp\" successfully loaded");
        EXPECT_TRUE(s.world.level().brushModels.empty());
        // Nothing stops the walk where the door would stand.
        ASSERT_TRUE(s.Settle());
        for (int i = 0; i < 200; ++i) s.Frame(16, kActionForward);
        EXPECT_LT(s.camera.position.z, -300);
    }
}

}  // namespace
