// The tree and brush lumps as loaded (planes and leaf bounds in the y-up
// frame), the effects lump's log entries, and the visibility rows with the
// cluster test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/err_msg.h"

#include "small_map.h"
#include "world/world.h"

namespace {

using maptest::MapTest;

using TreeTest = MapTest;

// A map normal (x, y, z) becomes (x, z, -y), and the map's distance becomes the fourth term with
// its sign flipped: (0, 1, 0) at 8 turns into (0, 0, -1, -8).
TEST_F(TreeTest, PlanesTurnToTheYUpFrame) {
    struct Case {
        float normal[3];
        float distance;
        Plane expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, 64, Plane(0, 1, 0, -64)},
        {{0, 1, 0}, 8, Plane(0, 0, -1, -8)},
        {{-1, 0, 0}, -16, Plane(-1, 0, 0, 16)},
    };
    mapc::BspFile f = maptest::SmallMap();
    // The small map's own plane has to go first, so that plane i of the loaded level is case i and
    // the count is exactly three.
    f.lumps[bsp::kPlanes].clear();
    for (const Case& c : cases) f.AddPlane(c.normal[0], c.normal[1], c.normal[2], c.distance);
    ASSERT_TRUE(Load(f));
    ASSERT_EQ(Count(world.level().planes), 3);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(world.level().planes[i][k], cases[i].expected[k]) << "plane " << i << " " << k;
    // A point at height 100 lies 36 above the plane at height 64.
    EXPECT_EQ(world.level().planes[0].PlaneValue(Vec3(5, 100, -7)), 36);
}

TEST_F(TreeTest, LeafBoundsTurnAndStayOrdered) {
    mapc::BspFile f = maptest::SmallMap();
    bsp::Leaf leaf = f.Get<bsp::Leaf>(bsp::kLeafs, 0);
    const int32_t mins[3] = {0, 10, 20}, maxs[3] = {5, 30, 40};
    std::copy(mins, mins + 3, leaf.mins);
    std::copy(maxs, maxs + 3, leaf.maxs);
    f.Set(bsp::kLeafs, 0, leaf);
    ASSERT_TRUE(Load(f));
    const Leaf& l = world.level().leafs[0];
    // Height 20..40 moves to y unchanged, while the map's y range 10..30 is negated into z.
    // Negating swaps the ends, so the new minimum is -30, from the old maximum, and the new
    // maximum is -10.
    EXPECT_EQ(l.mins[0], 0);
    EXPECT_EQ(l.mins[1], 20);
    EXPECT_EQ(l.mins[2], -30);
    EXPECT_EQ(l.maxs[0], 5);
    EXPECT_EQ(l.maxs[1], 40);
    EXPECT_EQ(l.maxs[2], -10);
    // The other records are used as read.
    EXPECT_EQ(world.level().nodes[0].children[0], -1);
    // A negative child stands for leaf -(child + 1), so -1 and -2 are leafs 0 and 1.
    EXPECT_EQ(world.level().nodes[0].children[1], -2);
    EXPECT_EQ(world.level().brushes[0].brushSideCount, 1);
    EXPECT_EQ(world.level().leafBrushes[0], 0);
}

TEST_F(TreeTest, EffectNamesAreListedInLumpOrder) {
    mapc::BspFile f = maptest::SmallMap();
    f.AddEffect("fx/fog", 1, 2);
    f.AddEffect("fx/water", 0, 0);
    f.AddEffect(std::string(64, 'n'), 0, 0);  // a name without its terminator
    std::string log;
    ASSERT_TRUE(Load(f, &log));
    // The name field has 64 bytes, so the unterminated name comes out as 63 letters, its last byte
    // giving way to the terminator.
    EXPECT_EQ(log,
              "\nOBSELETE : This file contains shaders, here the list : "
              "\n - fx/fog\n - fx/water\n - " +
                  std::string(63, 'n') + "\n[World::Load] map \"m.bsp\" successfully loaded");
    EXPECT_EQ(Count(world.level().hshaders), 3);
    std::string quiet;
    // The same world loads again, now without effects: the list heading must not appear for an
    // empty lump.
    ASSERT_TRUE(Load(maptest::SmallMap(), &quiet));
    EXPECT_EQ(quiet, "\n[World::Load] map \"m.bsp\" successfully loaded");
}

using VisibilityTest = MapTest;

TEST_F(VisibilityTest, RowsDecideWhatEachClusterSees) {
    mapc::BspFile f = maptest::SmallMap();
    // One byte per row, the lowest bit being cluster 0: 0x05 lets cluster 0 see 0 and 2, 0x02 lets
    // cluster 1 see only itself, 0x07 lets cluster 2 see all three.
    f.SetVisData(3, 1, {0x05, 0x02, 0x07});
    ASSERT_TRUE(Load(f));
    EXPECT_EQ(world.level().visClusterCount, 3);
    EXPECT_EQ(world.level().visBytesPerCluster, 1);
    struct Case {
        int32_t from, to;
        bool visible;
    };
    // Sight need not be mutual: 2 sees 1, but 1 does not see 2. Bit 3 of row 1 is clear, yet 1 ->
    // 3 is visible, because the limit is the cluster count of 3 and not the eight bits a row has
    // room for.
    const Case cases[] = {
        {0, 0, true}, {0, 1, false}, {0, 2, true},       {1, 0, false},      {1, 1, true},  {1, 2, false},
        {2, 0, true}, {2, 1, true},  {2, 2, true},       {-1, 1, true},      {1, -1, true},  // no cluster: seen, sees all
        {3, 1, true}, {1, 3, true},  {1 << 30, 1, true}, {1, 1 << 30, true},                 // beyond the rows
    };
    for (const Case& c : cases) EXPECT_EQ(world.IsClusterVisible(c.from, c.to), c.visible) << c.from << " -> " << c.to;
}

TEST_F(VisibilityTest, WithoutRowsEveryClusterSeesEveryOther) {
    struct Case {
        const char* what;
        int32_t clusters, bytes;
    };
    const Case cases[] = {{"no visibility lump", -1, 0}, {"zero clusters", 0, 4}, {"rows of zero bytes", 4, 0}};
    for (const Case& c : cases) {
        mapc::BspFile f = maptest::SmallMap();
        // A count of -1 leaves the small map's visibility lump as it is; the other cases write a
        // lump whose counts describe no row data.
        if (c.clusters >= 0) f.SetVisData(c.clusters, c.bytes, {});
        std::string log;
        ASSERT_TRUE(Load(f, &log)) << c.what << log;
        for (int32_t from = -1; from < 12; ++from)
            for (int32_t to = -1; to < 12; ++to) EXPECT_TRUE(world.IsClusterVisible(from, to)) << c.what;
    }
}

// LoadVisData is called directly on a world that already holds rows, since it must throw instead
// of replacing them. The offset comes from the header of a second file written from the same map.
TEST_F(VisibilityTest, SecondLoadOfTheRowsIsRefused) {
    mapc::BspFile f = maptest::SmallMap();
    f.SetVisData(1, 1, {0x01});
    ASSERT_TRUE(f.WriteFile("v.bsp"));
    ASSERT_TRUE(Load(f));
    std::ifstream file("v.bsp", std::ios::binary);
    bsp::Header header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    try {
        world.LoadVisData(file, header.lumps[bsp::kVisData].offset);
        ADD_FAILURE() << "rows loaded twice";
    } catch (const ErrMsg& e) {
        EXPECT_EQ(e.Message(), "[World::LoadVisData]Invalid VISDATA");
    }
}

}  // namespace
