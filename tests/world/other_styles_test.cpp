// Maps laid out as other compilers lay them out, written by our compiler in
// each of its file styles: merged polygons in no fan order drawn by shared
// index runs, billboards without vertices, nodes stored child first or
// shuffled, solid leafs shared by several nodes, CR LF and tab entity text,
// brushes without texture, a door brush model. Every one loads, every
// polygon with a run is drawn by exactly that run, the door stands where
// its entity puts it, and a walk through the hall never ends inside a brush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err_msg.h"
#include "mapc/compiler.h"
#include "mapc/convex_shapes.h"
#include "render/face.h"
#include "world/movement_maps.h"

namespace {

mapc::BoxBrush B(Vec3 lo, Vec3 hi, const std::string& texture = "test/wall") {
    mapc::BoxBrush b;
    b.min = lo;
    b.max = hi;
    b.texture = texture;
    return b;
}

// A hall (file frame, z up) whose floor is two touching boxes (merged into
// one L-shaped face around a pillar's corner), with a pillar, a 30-degree
// ramp, a wedge, a brush without texture, a door model, a billboard.
mapc::MapDesc Hall(const mapc::FileStyle& style) {
    mapc::MapDesc d;
    d.style = style;
    d.brushes.push_back(B({-16, -16, -16}, {1040, 512, 0}, "test/floor"));
    d.brushes.push_back(B({-16, 512, -16}, {512, 1040, 0}, "test/floor"));
    d.brushes.push_back(B({512, 512, -16}, {1040, 1040, 256}));  // the L's missing corner, solid
    d.brushes.push_back(B({-16, -16, 256}, {1040, 1040, 272}));
    d.brushes.push_back(B({-16, -16, 0}, {0, 1040, 256}));
    d.brushes.push_back(B({1024, -16, 0}, {1040, 512, 256}));
    d.brushes.push_back(B({0, -16, 0}, {1024, 0, 256}));
    d.brushes.push_back(B({0, 1024, 0}, {512, 1040, 256}));
    d.brushes.push_back(B({200, 200, 0}, {240, 240, 128}));  // a pillar
    mapc::ConvexBrush ramp;
    std::string why;
    if (!mapc::MakeRamp({600, 100, 0}, {900, 300, 64}, 0, 1, 30, ramp, why)) throw ErrMsg(why);
    ramp.texture = "test/ramp";
    d.convexBrushes.push_back(ramp);
    mapc::ConvexBrush wedge = mapc::MakeWedge({100, 700, 0}, {300, 900, 48}, 0);
    wedge.texture = "test/ramp";
    d.convexBrushes.push_back(wedge);
    mapc::ConvexBrush clip = mapc::MakeCylinder(400, 400, 0, 64, 24, 8);
    clip.texture = "test/ramp";
    clip.noTexture = true;
    d.convexBrushes.push_back(clip);
    mapc::BrushModel door;
    door.name = "door";
    door.brushes.push_back(B({-4, -64, 0}, {4, 64, 128}, "test/door"));
    d.models.push_back(door);
    d.entities.push_back({{{"classname", "func_door"}, {"model", "door"}, {"origin", "512 256 0"}}});
    d.entities.push_back({{{"classname", "info_player_start"}, {"origin", "100 100 1"}, {"angle", "45"}}});
    d.billboards.push_back({"test/flare", {300, 300, 200}});
    d.lights.push_back({{500, 500, 200}, 900, {1, 1, 1}});
    return d;
}

struct StyleCase {
    const char* name;
    mapc::FileStyle style;
};

mapc::FileStyle Style(bool merged, mapc::FileStyle::NodeOrder order, bool shared, bool crlf, bool tabs) {
    mapc::FileStyle s;
    s.merged = merged;
    s.nodeOrder = order;
    s.sharedLeafs = shared;
    s.crlf = crlf;
    s.tabs = tabs;
    s.seed = 7;
    return s;
}

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class OtherStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(OtherStyle, LoadsDrawsTheRunsAndWalks) {
    mapc::BspFile file;
    try {
        mapc::CompileOptions options;
        options.threads = 2;
        file = mapc::Compile(Hall(GetParam().style), options);
    } catch (const ErrMsg& e) {
        FAIL() << "compile: " << e.Message();
    }
    movetest::Scene s;
    ASSERT_TRUE(s.Load(file, {100, 46, -100}));

    // Every polygon record with an index run is drawn by exactly that run.
    const std::vector<bsp::FaceRecord> records = file.Array<bsp::FaceRecord>(bsp::kFaces);
    ASSERT_EQ(s.world.renderer().faceCount, static_cast<int32_t>(records.size()));
    int runs = 0;
    for (int32_t i = 0; i < s.world.renderer().faceCount; ++i) {
        const bsp::FaceRecord& r = records[i];
        if (r.type != Face::kPolygon) continue;
        const Polygon& p = static_cast<const Polygon&>(*s.world.renderer().faces[i]);
        if (r.meshVertCount > 0) {
            ++runs;
            EXPECT_EQ(p.indices, &s.world.level().meshVertIdx[r.meshVert]) << "face " << i;
            EXPECT_EQ(p.indexCount, r.meshVertCount) << "face " << i;
            EXPECT_EQ(p.vertices, &s.world.level().vertices[r.vertex]) << "face " << i;
            EXPECT_EQ(p.TriangleCount(), r.meshVertCount / 3) << "face " << i;
        } else {
            EXPECT_EQ(p.indices, nullptr) << "face " << i;
        }
    }
    if (GetParam().style.merged) {
        EXPECT_GT(runs, 0);
    }

    // The door, placed by its entity.
    ASSERT_EQ(s.world.level().brushModels.size(), 1u);
    EXPECT_EQ(s.world.level().brushModels[0].origin.x, 512);
    EXPECT_EQ(s.world.level().brushModels[0].origin.z, -256);
    // The start, read from the entity text whatever its line ends.
    ASSERT_EQ(s.world.level().spawnPoints.size(), 1u);

    // A walk round the hall, into the pillar, the ramp and the door.
    ASSERT_TRUE(s.Settle());
    for (int i = 0; i < 600; ++i) {
        s.Frame(16, kActionForward | (i / 100 % 2 ? kActionStrafeLeft : 0u));
        if (i % 50 == 0) s.camera.yaw += 0.9f;
        ASSERT_FALSE(movetest::InsideSolid(s.world, s.camera.position))
            << i << " " << movetest::Text(s.camera.position);
    }
}

using Order = mapc::FileStyle::NodeOrder;
INSTANTIATE_TEST_SUITE_P(
    Styles, OtherStyle,
    ::testing::Values(StyleCase{"Plain", Style(false, Order::kParentFirst, false, false, false)},
                      StyleCase{"Merged", Style(true, Order::kParentFirst, false, false, false)},
                      StyleCase{"MergedChildFirst", Style(true, Order::kChildFirst, true, false, false)},
                      StyleCase{"MergedShuffledSharedLeafs", Style(true, Order::kShuffled, true, true, true)},
                      StyleCase{"PlainShuffledCrLfTabs", Style(false, Order::kShuffled, false, true, true)}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
