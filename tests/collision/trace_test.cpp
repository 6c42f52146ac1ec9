// The box trace through the tree and the brushes of compiled maps: where a
// swept player box is stopped, by what, and that records pointing outside
// their arrays are passed over instead of read. On a level alone.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "collision/collision_scene.h"
#include "support/many_sided_brush.h"

namespace {

using collisiontest::Box;
using collisiontest::Scene;

constexpr float kEps = 1.0f / 32;

// A cube of 128 units around the origin.
std::vector<mapc::BoxBrush> Cube() { return {Box({-64, -64, -64}, {64, 64, 64})}; }

struct TraceCase {
    const char* name;
    Vec3 start, end;
    float initialFraction;
    float fraction;  // expected
    Vec3 normal;     // expected
};

void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << collisiontest::Text(c.start) << " to " << collisiontest::Text(c.end) << " from fraction "
        << c.initialFraction << ": expects fraction " << c.fraction << ", normal " << collisiontest::Text(c.normal);
}

class CubeTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(CubeTrace, StopsTheBoxAtTheFirstSideItEnters) {
    const TraceCase& c = GetParam();
    Scene s;
    ASSERT_TRUE(s.Build(Cube(), {300, 0, 0}));
    TraceResult r{c.initialFraction, Vec3(0, 0, 0)};
    s.collision.CheckNode(0, c.start, c.end, r);
    EXPECT_NEAR(r.fraction, c.fraction, 1e-5f);
    EXPECT_EQ(r.normal.x, c.normal.x);
    EXPECT_EQ(r.normal.y, c.normal.y);
    EXPECT_EQ(r.normal.z, c.normal.z);
}

// The box reaches 20 units along x and z and 45 along y from the eye, so it
// touches the cube's +x side with the eye at x = 84.
INSTANTIATE_TEST_SUITE_P(
    Segments, CubeTrace,
    ::testing::Values(TraceCase{"FromPlusX", {200, 0, 0}, {0, 0, 0}, 1, (116 - kEps) / 200, {1, 0, 0}},
                      TraceCase{"FromAbove", {0, 300, 0}, {0, 0, 0}, 1, (191 - kEps) / 300, {0, 1, 0}},
                      TraceCase{"FromBelow", {0, -300, 0}, {0, 0, 0}, 1, (191 - kEps) / 300, {0, -1, 0}},
                      TraceCase{"FromMinusZ", {10, 5, -150}, {10, 5, 150}, 1, (66 - kEps) / 300, {0, 0, -1}},
                      TraceCase{"PassesBeside", {200, 0, 100}, {-200, 0, 100}, 1, 1, {0, 0, 0}},
                      TraceCase{"StopsShort", {200, 0, 0}, {100, 0, 0}, 1, 1, {0, 0, 0}},
                      TraceCase{"MovesAway", {100, 0, 0}, {300, 0, 0}, 1, 1, {0, 0, 0}},
                      TraceCase{"StartsInside", {0, 0, 0}, {300, 0, 0}, 1, 1, {0, 0, 0}},
                      TraceCase{"StartsAtTheContactDistance", {84 + kEps, 0, 0}, {0, 0, 0}, 1, 0, {1, 0, 0}},
                      TraceCase{"StartsExactlyTouching", {84, 0, 0}, {0, 0, 0}, 1, 0, {1, 0, 0}},
                      TraceCase{"StartsWithinEpsilon", {84 + kEps / 2, 0, 0}, {0, 0, 0}, 1, 0, {1, 0, 0}},
                      // Already closer than the contact distance and creeping in slowly:
                      // stopped where it is, not let through.
                      TraceCase{"CreepsInWithinEpsilon", {84.006f, 0, 0}, {83.996f, 0, 0}, 1, 0, {1, 0, 0}},
                      // A segment that would end exactly touching the top is stopped before.
                      TraceCase{"WouldEndTouching", {0, 300, 0}, {0, 109, 0}, 1, (191 - kEps) / 191, {0, 1, 0}},
                      TraceCase{"FartherThanAnEarlierHit", {200, 0, 0}, {0, 0, 0}, 0.25f, 0.25f, {0, 0, 0}},
                      TraceCase{"NothingHitKeepsTheInitialValue", {200, 0, 100}, {-200, 0, 100}, 2, 2, {0, 0, 0}}),
    [](const auto& instance) { return std::string(instance.param.name); });

struct NearestCase {
    const char* name;
    int nearContents;
    float fraction;
};

void PrintTo(const NearestCase& c, std::ostream* os) {
    *os << "near brush contents 0x" << std::hex << c.nearContents << std::dec << ": expects fraction " << c.fraction;
}

class NearestSolid : public ::testing::TestWithParam<NearestCase> {};

// Two brushes on the way: whatever order the tree tests them in, the nearest
// solid one stops the box; a brush without the solid flag is passed through.
TEST_P(NearestSolid, StopsAtTheNearestSolidBrush) {
    const NearestCase& c = GetParam();
    Scene s;
    ASSERT_TRUE(
        s.Build({Box({100, -64, -64}, {164, 64, 64}, c.nearContents, "test/near"), Box({300, -64, -64}, {364, 64, 64})},
                {0, 0, 0}));
    TraceResult r{1, Vec3(0, 0, 0)};
    s.collision.CheckNode(0, {0, 0, 0}, {500, 0, 0}, r);
    EXPECT_NEAR(r.fraction, c.fraction, 1e-5f);
    EXPECT_EQ(r.normal.x, -1);
}

INSTANTIATE_TEST_SUITE_P(Contents, NearestSolid,
                         ::testing::Values(NearestCase{"NearSolid", 0x1, (80 - kEps) / 500},
                                           NearestCase{"NearWater", 0x20, (280 - kEps) / 500},
                                           NearestCase{"NearEmpty", 0, (280 - kEps) / 500}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// ---------------------------------------------------------------- bad records

enum class Expect { kHits, kMisses, kEither };

struct DamageCase {
    const char* name;
    std::function<void(Level&)> damage;
    Expect expect;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << (c.expect == Expect::kHits     ? "the trace hits"
            : c.expect == Expect::kMisses ? "the trace misses"
                                          : "hit or miss");
}

class DamagedRecords : public ::testing::TestWithParam<DamageCase> {};

// A row of pillars gives a tree of some depth; the records are then damaged
// in memory (the loader refuses such files), and neither a trace nor whole
// frames may read outside an array or hang.
TEST_P(DamagedRecords, AreSkippedWithoutReadingOutside) {
    const DamageCase& c = GetParam();
    std::vector<mapc::BoxBrush> brushes = {collisiontest::Floor()};
    for (int i = 0; i < 24; ++i) {
        const float x = -600 + i * 50.0f;
        brushes.push_back(Box({x, 0, -200 - 10.0f * (i % 5)}, {x + 20, 150, -180}));
    }
    Scene s;
    ASSERT_TRUE(s.Build(brushes, {0, 46, 0}));
    ASSERT_GT(Count(s.level.nodes), 8);

    // A drop onto the floor, before the damage.
    TraceResult before{1, Vec3(0, 0, 0)};
    s.collision.CheckNode(0, {0, 100, 0}, {0, 0, 0}, before);
    ASSERT_LT(before.fraction, 1);

    c.damage(s.level);
    TraceResult r{1, Vec3(0, 0, 0)};
    s.collision.CheckNode(0, {0, 100, 0}, {0, 0, 0}, r);
    if (c.expect == Expect::kHits) {
        EXPECT_EQ(r.fraction, before.fraction);
    }
    if (c.expect == Expect::kMisses) {
        EXPECT_EQ(r.fraction, 1);
    }

    s.collision.CheckLeaf(0, {0, 100, 0}, {0, 0, 0}, r);
    s.collision.CheckLeaf(-1, {0, 100, 0}, {0, 0, 0}, r);
    s.collision.CheckLeaf(Count(s.level.leafs), {0, 100, 0}, {0, 0, 0}, r);
    s.collision.CheckBrush(-1, {0, 100, 0}, {0, 0, 0}, r);
    s.collision.CheckBrush(Count(s.level.brushes), {0, 100, 0}, {0, 0, 0}, r);
    for (int i = 0; i < 200; ++i) {
        const Vec3 strafe = i % 3 ? Vec3(0, 0, 0) : Vec3(-0.3f, 0, 0);
        s.Frame(i % 7 == 0 ? 400 : 16, Vec3(0, 0, -0.3f) + strafe);
    }
}

void AllNodes(Level& w, const std::function<void(Node&, int32_t)>& f) {
    for (int32_t i = 0; i < Count(w.nodes); ++i) f(w.nodes[i], i);
}
void AllLeafs(Level& w, const std::function<void(Leaf&)>& f) {
    for (int32_t i = 0; i < Count(w.leafs); ++i) f(w.leafs[i]);
}
void AllBrushes(Level& w, const std::function<void(Brush&)>& f) {
    for (int32_t i = 0; i < Count(w.brushes); ++i) f(w.brushes[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecords,
    ::testing::Values(
        DamageCase{"Intact", [](Level&) {}, Expect::kHits},
        DamageCase{"RootPlanePastTheEnd", [](Level& w) { w.nodes[0].plane = Count(w.planes); }, Expect::kMisses},
        DamageCase{"RootPlaneNegative", [](Level& w) { w.nodes[0].plane = -1; }, Expect::kMisses},
        DamageCase{"ChildrenPastTheNodes",
                   [](Level& w) { w.nodes[0].children[0] = w.nodes[0].children[1] = Count(w.nodes) + 7; },
                   Expect::kMisses},
        DamageCase{"ChildrenPastTheLeafs",
                   [](Level& w) {
                       AllNodes(w, [&](Node& n, int32_t) { n.children[0] = n.children[1] = -(Count(w.leafs) + 1); });
                   },
                   Expect::kMisses},
        DamageCase{"ChildrenMostNegative",
                   [](Level& w) { AllNodes(w, [](Node& n, int32_t) { n.children[0] = n.children[1] = INT32_MIN; }); },
                   Expect::kMisses},
        DamageCase{"NodesFormACycle",
                   [](Level& w) { AllNodes(w, [](Node& n, int32_t) { n.children[0] = n.children[1] = 0; }); },
                   Expect::kMisses},
        // Every node's two children are the next node: a walk that trusted
        // the records would make 2^n visits.
        DamageCase{"NodesShareTheirChildren",
                   [](Level& w) {
                       AllNodes(w, [&](Node& n, int32_t i) {
                           n.children[0] = n.children[1] = i + 1 < Count(w.nodes) ? i + 1 : -1;
                       });
                   },
                   Expect::kEither},
        DamageCase{"LeafBrushRangesRunPastTheEnd",
                   [](Level& w) {
                       AllLeafs(w, [&](Leaf& l) {
                           l.leafBrush = Count(w.leafBrushes) - 1;
                           l.leafBrushCount = INT32_MAX;
                       });
                   },
                   Expect::kEither},
        DamageCase{"LeafBrushRangesStartNegative",
                   [](Level& w) {
                       AllLeafs(w, [&](Leaf& l) {
                           l.leafBrush = INT32_MIN;
                           l.leafBrushCount = INT32_MAX;
                       });
                   },
                   Expect::kEither},
        // Every leaf lists every brush: still one bounded walk.
        DamageCase{"LeafsShareOneRange",
                   [](Level& w) {
                       AllLeafs(w, [&](Leaf& l) {
                           l.leafBrush = 0;
                           l.leafBrushCount = Count(w.leafBrushes);
                       });
                   },
                   Expect::kEither},
        DamageCase{"LeafBrushesPastTheBrushes",
                   [](Level& w) {
                       for (int32_t i = 0; i < Count(w.leafBrushes); ++i) w.leafBrushes[i] = Count(w.brushes) + i;
                   },
                   Expect::kMisses},
        DamageCase{"LeafBrushesNegative",
                   [](Level& w) {
                       for (int32_t i = 0; i < Count(w.leafBrushes); ++i) w.leafBrushes[i] = -1 - i;
                   },
                   Expect::kMisses},
        DamageCase{"SideRangesPastTheEnd",
                   [](Level& w) { AllBrushes(w, [&](Brush& b) { b.brushSideCount = Count(w.brushSides); }); },
                   Expect::kMisses},
        DamageCase{"SideRangesNegative", [](Level& w) { AllBrushes(w, [](Brush& b) { b.brushSide = -3; }); },
                   Expect::kMisses},
        DamageCase{"SideCountsHuge", [](Level& w) { AllBrushes(w, [](Brush& b) { b.brushSideCount = INT32_MAX; }); },
                   Expect::kMisses},
        DamageCase{"SidePlanesPastTheEnd",
                   [](Level& w) {
                       for (int32_t i = 0; i < Count(w.brushSides); ++i) w.brushSides[i].plane = Count(w.planes) + i;
                   },
                   Expect::kMisses},
        DamageCase{"BrushTexturesPastTheEnd",
                   [](Level& w) { AllBrushes(w, [&](Brush& b) { b.texture = Count(w.textures); }); }, Expect::kMisses},
        DamageCase{"BrushTexturesNegative", [](Level& w) { AllBrushes(w, [](Brush& b) { b.texture = -1; }); },
                   Expect::kMisses}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A leaf whose 20000 brush entries all name one solid brush of 20000 sides,
// every one with the box behind it (so none ends the walk early): the box,
// which starts inside every side, is never stopped.
TEST(TraceManySidedBrush, EntriesNamingOneBrushNeverStopABoxInsideIt) {
    Scene s;
    ASSERT_TRUE(s.Build({collisiontest::Floor()}, {0, 46, 0}));
    int32_t solid = -1;
    for (int32_t b = 0; b < Count(s.level.brushes) && solid < 0; ++b)
        if (s.level.textures[s.level.brushes[b].texture].contents & Collision::kContentsSolid) solid = b;
    ASSERT_GE(solid, 0);

    MakeManySidedBrush(s.level, solid);

    TraceResult r{1, Vec3(0, 0, 0)};
    s.collision.CheckLeaf(0, {0, 100, 0}, {0, 0, 0}, r);
    s.collision.CheckNode(0, {0, 100, 0}, {0, 0, 0}, r);
    EXPECT_EQ(r.fraction, 1);  // the box starts inside: never stopped
    // Its time is measured by the benchmark CostTraceManySidedBrush
    // (bench/cost_bench.cpp): two walks of 64 x 20000 side tests take
    // milliseconds, 20000 x 20000 take seconds.
}

}  // namespace
