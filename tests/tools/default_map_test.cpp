// The default map's description: it compiles quickly into a sound map that
// shows every feature, the reliquary is out of sight of the atrium, no
// player start is inside a brush, and every texture it names is bound to a
// generated image or to a shader of the committed scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "map_checks.h"
#include "mapc/compiler.h"
#include "mapc/description.h"

namespace {

namespace fs = std::filesystem;

// Reads the default map's description from the source tree, compiles it once for the whole suite
// and lets the tests inspect the shared result. The description, the compiled file and the
// statistics are static members filled before the first test, and the tests only read them. Some
// tests look at the compiled arrays, one goes back to the described brushes and entities, and the
// last compares texture names with the files of the build and source trees.
struct DefaultMap : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        // A failed parse returns from the set-up here, before Compile, so file and stats keep
        // their empty defaults.
        ASSERT_TRUE(mapc::ParseDescriptionFile(maptest::SourceDir() + "/tools/mapc/maps/T8dm6.txt", &desc, &error))
            << error;
        file = mapc::Compile(desc, {}, &stats);
    }
    static mapc::MapDesc desc;
    static mapc::BspFile file;
    static mapc::CompileStats stats;

    int ClusterAt(float x, float y, float z) {
        // Walks the tree to the leaf holding the point and gives that leaf's cluster, so callers
        // can name a place by coordinates and need not know how the compiler numbers clusters.
        return file.Get<bsp::Leaf>(bsp::kLeafs, maptest::FindLeaf(file, x, y, z)).cluster;
    }
};
mapc::MapDesc DefaultMap::desc;
mapc::BspFile DefaultMap::file;
mapc::CompileStats DefaultMap::stats;

// How long the compile takes is measured by the benchmark
// CostCompileDefaultMap (bench/cost_bench.cpp).
TEST_F(DefaultMap, CompilesIntoASoundMap) {
    for (const auto& p : maptest::MapProblems(file)) ADD_FAILURE() << p;
    EXPECT_FALSE(stats.leaked);
}

TEST_F(DefaultMap, ShowsEveryFeature) {
    EXPECT_GE(stats.patches, 2);
    EXPECT_GE(stats.meshes, 1);
    EXPECT_GE(stats.billboards, 1);
    EXPECT_GE(stats.lightmapPages, 2);
    EXPECT_EQ(4, stats.clusters);
    const std::string text = file.Entities();
    // The search text runs on through the opening quote of the value, so it matches the key with
    // any value but not the bare word elsewhere.
    EXPECT_NE(std::string::npos, text.find("\"message\" \""));
    EXPECT_NE(std::string::npos, text.find("\"_color\" \""));
    EXPECT_NE(std::string::npos, text.find("\"classname\" \"info_player_start\""));
    EXPECT_NE(std::string::npos, text.find("\"classname\" \"info_player_deathmatch\""));
    std::set<std::string> names;
    for (const auto& t : file.Array<bsp::TexInfo>(bsp::kTextures)) names.insert(t.name);
    for (const char* shader : {"textures/liquid/water", "textures/light/panel", "textures/sign/counter",
                               "textures/env/chrome_pillar", "textures/common/clip"})
        EXPECT_EQ(1u, names.count(shader)) << shader;
}

TEST_F(DefaultMap, TheReliquaryIsOutOfSightOfTheAtrium) {
    // One point stands for each place. The cluster numbers are looked up because they are the
    // compiler's choice.
    const int atrium = ClusterAt(384, 200, 40), vault = ClusterAt(1000, 320, 200);
    const int passage = ClusterAt(1400, 320, 170), reliquary = ClusterAt(1248, 700, 200);
    // If two points shared a cluster, the table below would compare a cluster with itself, so the
    // test stops here.
    ASSERT_EQ(4u, (std::set<int>{atrium, vault, passage, reliquary}.size()));
    // The places form a chain: atrium, vault, passage, reliquary. Neighbours must see each other's
    // cluster, and places farther apart in the rows must not. Atrium and reliquary are asked in
    // both directions.
    const struct {
        int from, to;
        bool visible;
    } rows[] = {
        {atrium, vault, true},      {vault, passage, true},     {passage, reliquary, true},
        {atrium, reliquary, false}, {reliquary, atrium, false}, {vault, reliquary, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.visible, maptest::ClusterVisible(file, r.from, r.to)) << r.from << " -> " << r.to;
}

TEST_F(DefaultMap, PlayerStartsStandClearOfSolidBrushes) {
    int starts = 0;
    for (const mapc::Entity& e : desc.entities) {
        const std::string* c = e.Find("classname");
        if (!c || (*c != "info_player_start" && *c != "info_player_deathmatch")) continue;
        ++starts;
        std::istringstream in(*e.Find("origin"));
        float x, y, z;
        ASSERT_TRUE(in >> x >> y >> z);
        // The player box: 40 x 40 across, 90 up from the origin.
        for (const mapc::BoxBrush& b : desc.brushes) {
            // Brushes without the solid bit may overlap a start, since they do not block a player.
            if (!(b.contents & mapc::kContentsSolid)) continue;
            // The comparisons are strict, so touching is allowed: a start at z 0 on a brush whose
            // top is z 0 gives 0 < 0, which is no overlap.
            const bool overlaps = x + 20 > b.min.x && x - 20 < b.max.x && y + 20 > b.min.y && y - 20 < b.max.y &&
                                  z + 90 > b.min.z && z < b.max.z;
            EXPECT_FALSE(overlaps) << "start at " << x << " " << y << " " << z << " overlaps brush at line " << b.line;
        }
    }
    // Without a minimum the loop would also pass on a map with no starts at all.
    EXPECT_GE(starts, 4);
}

// True when a committed script defines the name: a line holding only the
// name, followed by a line holding "{".
bool ScriptDefines(const std::string& name) {
    for (const auto& entry : fs::directory_iterator(maptest::SourceDir() + "/data/scripts")) {
        std::ifstream in(entry.path());
        std::string line, previous;
        while (std::getline(in, line)) {
            // The brace may stand anywhere in its line, but the name must be on the line directly
            // before it.
            if (line.find('{') != std::string::npos && previous == name) return true;
            std::istringstream words(line);
            std::string first, more;
            words >> first;
            // Reading by words drops indentation and a trailing carriage return. A line with two
            // or more words, or a blank one, clears the remembered name, so a name followed by an
            // empty line and then a brace does not count.
            previous = (words >> more) ? "" : first;
        }
    }
    return false;
}

TEST_F(DefaultMap, EveryTextureIsBound) {
    // The build directory (ctest runs the tests there).
    const char* env = std::getenv("ORV_BUILD_DIR");
    // ORV_BUILD_DIR lets the test run from another directory.
    const fs::path build = env ? fs::path(env) : fs::current_path();
    // The generated images exist only after the run-time tree is built, so without it the test is
    // skipped, not failed.
    if (!fs::exists(build / "data/map/T8dm6.bsp")) GTEST_SKIP() << "no run-time tree built in " << build;
    for (const auto& t : file.Array<bsp::TexInfo>(bsp::kTextures)) {
        const std::string name = t.name;
        const bool image = fs::exists(fs::path(build) / "data" / (name + ".tga"));
        const bool shader = ScriptDefines(name);
        // Exactly one of the two must hold. A name with neither is unbound, and one with both is
        // ambiguous; the message tells them apart by whether the image exists.
        EXPECT_TRUE(image != shader) << name << (image ? " has both an image and a shader" : " is not bound");
    }
}

}  // namespace
