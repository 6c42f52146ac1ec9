// A level read alone (Level::Load): the small map is read whole, and each
// broken lump fails at its step with the step's entry, the level left
// empty; no OpenGL context is involved.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "level/level.h"
#include "level/level_map.h"

namespace {

// Serializes the small map from level_map.h to bytes, reads it with Level::Load and compares the
// result with the records the map was built from. The second test makes one change per case to a
// fresh copy of that map and expects exactly one log entry, which shows that loading stops at the
// first failing step. A change to SmallMap changes the counts expected here.
TEST(LevelLoad, ReadsEveryLumpOfTheSmallMap) {
    Level level;
    LogCapture cap;
    ASSERT_TRUE(maptest::LoadLevel(maptest::SmallMap(), level)) << cap.Text();
    EXPECT_EQ(cap.Text(), "");
    EXPECT_EQ(Count(level.textures), 1);
    EXPECT_EQ(Count(level.vertices), 7);
    EXPECT_EQ(Count(level.meshVertIdx), 3);
    EXPECT_EQ(Count(level.faceRecords), 2);
    EXPECT_EQ(Count(level.planes), 1);
    EXPECT_EQ(Count(level.nodes), 1);
    EXPECT_EQ(Count(level.leafs), 2);
    EXPECT_EQ(Count(level.brushes), 1);
    // The map's only plane lies at height 0 and the point 10 above it, so the walk takes the front
    // child. That child is -1, which stands for leaf 0, as -2 stands for leaf 1.
    EXPECT_EQ(level.FindLeaf(Vec3(0, 10, 0)), 0);
}

TEST(LevelLoad, EachBrokenLumpFailsAtItsStep) {
    struct Case {
        const char* what;
        // Changes the file before it is serialized; it should break one thing only, or an earlier
        // step may fail first.
        std::function<void(mapc::BspFile&)> edit;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"not a map", [](mapc::BspFile& f) { f.magic[0] = 'X'; }, "\n[Level::Load] Invalid IBSP"},
        {"texture lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kTextures].clear(); },
         "\n[World::LoadTextures] Invalid number of Textures / Texture array"},
        {"vertex lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kVertices].clear(); },
         "\n[World::LoadVerts] Invalid number"},
        {"plane lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kPlanes].clear(); },
         "\n[World::LoadPlanes] Invalid number"},
        {"node lump past the end", [](mapc::BspFile& f) { f.offsetOverride[bsp::kNodes] = 1 << 20; },
         "\n[World::LoadNodes] Memory allocation failed"},
        {"leaf brush lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kLeafBrushes].clear(); },
         "\n[World::LoadLeafBrushes] Invalid number"},
        {"node plane beyond the planes",
         [](mapc::BspFile& f) {
             // The record is changed in a local copy, so it must be written back with Set. The map
             // has one plane, so index 5 is out of range.
             bsp::Node n = f.Get<bsp::Node>(bsp::kNodes, 0);
             n.plane = 5;
             f.Set(bsp::kNodes, 0, n);
         },
         "\n[World::CheckReferences] Invalid plane index in node 0"},
        {"negative cluster count", [](mapc::BspFile& f) { f.SetVisData(-1, 1, {}); },
         "\n[World::LoadVisData]Invalid VISDATA"},
    };
    for (const Case& c : cases) {
        mapc::BspFile f = maptest::SmallMap();
        c.edit(f);
        Level level;
        LogCapture cap;
        EXPECT_FALSE(maptest::LoadLevel(f, level)) << c.what;
        EXPECT_EQ(cap.Text(), c.log) << c.what;
        // The bad plane index is found only after the nodes were read, so this also requires a
        // failed load to drop what it had already filled.
        EXPECT_TRUE(level.vertices.empty() && level.planes.empty() && level.nodes.empty()) << c.what;
    }
}

}  // namespace
