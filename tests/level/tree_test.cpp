// The tree and brush lumps as a level reads them (planes and leaf bounds in
// the y-up frame), and the visibility rows with the cluster test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "level/level.h"
#include "level/level_map.h"

namespace {

using maptest::LoadLevel;

// Checks how planes, leaf bounds and visibility rows look once a level has read them. Each test
// starts from the small map, replaces or adds the records it is about, loads the file through
// LoadLevel and then inspects the level or asks IsClusterVisible. File records are z-up and become
// (x, z, -y), with the plane distance negated; tree indices stay as written. The last test calls
// LoadVisData directly on a level that already has its rows.
TEST(TreeTest, PlanesTurnToTheYUpFrame) {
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
    // The new planes take the place of the map's own, so plane i belongs to case i. Index 0 still
    // exists for the node and the brush side that refer to it.
    f.lumps[bsp::kPlanes].clear();
    for (const Case& c : cases) f.AddPlane(c.normal[0], c.normal[1], c.normal[2], c.distance);
    Level level;
    ASSERT_TRUE(LoadLevel(f, level));
    ASSERT_EQ(Count(level.planes), 3);
    // Components 0 to 2 are the normal and 3 is the negated distance.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(level.planes[i][k], cases[i].expected[k]) << "plane " << i << " " << k;
    // A point at height 100 lies 36 above the plane at height 64.
    EXPECT_EQ(level.planes[0].PlaneValue(Vec3(5, 100, -7)), 36);
}

// Negating an axis swaps its ends: the file's y range 10 to 30 becomes z from -30 to -10, so the
// new minimum comes from the old maximum. Turning mins and maxs separately would leave mins[2]
// above maxs[2].
TEST(TreeTest, LeafBoundsTurnAndStayOrdered) {
    mapc::BspFile f = maptest::SmallMap();
    bsp::Leaf leaf = f.Get<bsp::Leaf>(bsp::kLeafs, 0);
    const int32_t mins[3] = {0, 10, 20}, maxs[3] = {5, 30, 40};
    std::copy(mins, mins + 3, leaf.mins);
    std::copy(maxs, maxs + 3, leaf.maxs);
    f.Set(bsp::kLeafs, 0, leaf);
    Level level;
    ASSERT_TRUE(LoadLevel(f, level));
    const Leaf& l = level.leafs[0];
    EXPECT_EQ(l.mins[0], 0);
    EXPECT_EQ(l.mins[1], 20);
    EXPECT_EQ(l.mins[2], -30);
    EXPECT_EQ(l.maxs[0], 5);
    EXPECT_EQ(l.maxs[1], 40);
    EXPECT_EQ(l.maxs[2], -10);
    // The other records are used as read.
    EXPECT_EQ(level.nodes[0].children[0], -1);
    EXPECT_EQ(level.nodes[0].children[1], -2);
    EXPECT_EQ(level.brushes[0].brushSideCount, 1);
    EXPECT_EQ(level.leafBrushes[0], 0);
}

TEST(VisibilityTest, RowsDecideWhatEachClusterSees) {
    mapc::BspFile f = maptest::SmallMap();
    // One byte per cluster, with bit n set if cluster n is seen: 0x05 lets cluster 0 see 0 and 2,
    // 0x02 lets 1 see only itself, 0x07 lets 2 see all three.
    f.SetVisData(3, 1, {0x05, 0x02, 0x07});
    Level level;
    ASSERT_TRUE(LoadLevel(f, level));
    EXPECT_EQ(level.visClusterCount, 3);
    EXPECT_EQ(level.visBytesPerCluster, 1);
    struct Case {
        int32_t from, to;
        bool visible;
    };
    // Visibility need not be mutual: 2 sees 1, but 1 does not see 2. For 1 -> 3, bit 3 of 0x02
    // exists and is clear, so the expected true must come from comparing with the cluster count,
    // not from the row.
    const Case cases[] = {
        {0, 0, true}, {0, 1, false}, {0, 2, true},       {1, 0, false},      {1, 1, true},  {1, 2, false},
        {2, 0, true}, {2, 1, true},  {2, 2, true},       {-1, 1, true},      {1, -1, true},  // no cluster: seen, sees all
        {3, 1, true}, {1, 3, true},  {1 << 30, 1, true}, {1, 1 << 30, true},                 // beyond the rows
    };
    for (const Case& c : cases) EXPECT_EQ(level.IsClusterVisible(c.from, c.to), c.visible) << c.from << " -> " << c.to;
}

TEST(VisibilityTest, WithoutRowsEveryClusterSeesEveryOther) {
    struct Case {
        const char* what;
        int32_t clusters, bytes;
    };
    // A count of -1 means SetVisData is not called at all. In the last case clusters 0 to 3 are
    // within the count but have no bytes to look up, and must still be seen.
    const Case cases[] = {{"no visibility lump", -1, 0}, {"zero clusters", 0, 4}, {"rows of zero bytes", 4, 0}};
    for (const Case& c : cases) {
        mapc::BspFile f = maptest::SmallMap();
        if (c.clusters >= 0) f.SetVisData(c.clusters, c.bytes, {});
        LogCapture log;
        Level level;
        ASSERT_TRUE(LoadLevel(f, level)) << c.what << log.Text();
        for (int32_t from = -1; from < 12; ++from)
            for (int32_t to = -1; to < 12; ++to) EXPECT_TRUE(level.IsClusterVisible(from, to)) << c.what;
    }
}

TEST(VisibilityTest, SecondLoadOfTheRowsIsRefused) {
    mapc::BspFile f = maptest::SmallMap();
    f.SetVisData(1, 1, {0x01});
    Level level;
    ASSERT_TRUE(LoadLevel(f, level));
    const std::vector<uint8_t> bytes = f.Serialize();
    // Built from a pair of iterators, so the zero bytes of the binary file are kept.
    std::istringstream file(std::string(bytes.begin(), bytes.end()));
    bsp::Header header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    try {
        // The header read above supplies the lump's offset. The level still holds the rows of its
        // first load, so this call has to throw.
        level.LoadVisData(file, header.lumps[bsp::kVisData].offset);
        ADD_FAILURE() << "rows loaded twice";
    } catch (const ErrMsg& e) {
        EXPECT_EQ(e.Message(), "[World::LoadVisData]Invalid VISDATA");
    }
}

}  // namespace
