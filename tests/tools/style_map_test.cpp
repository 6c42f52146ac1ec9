// The map laid out the way other tools write maps (maps/Foundry.txt): it
// compiles into a sound map that holds every feature it is there for, its
// player starts stand in the open, and the build's copy is this compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "map_checks.h"
#include "mapc/compiler.h"
#include "mapc/description.h"

namespace {

namespace fs = std::filesystem;

struct StyleMap : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(mapc::ParseDescriptionFile(maptest::SourceDir() + "/tools/mapc/maps/Foundry.txt", &desc, &error))
            << error;
        file = mapc::Compile(desc, {}, &stats);
    }
    static mapc::MapDesc desc;
    static mapc::BspFile file;
    static mapc::CompileStats stats;
};
mapc::MapDesc StyleMap::desc;
mapc::BspFile StyleMap::file;
mapc::CompileStats StyleMap::stats;

TEST_F(StyleMap, CompilesIntoASoundMap) {
    for (const auto& p : maptest::MapProblems(file)) ADD_FAILURE() << p;
    EXPECT_FALSE(stats.leaked);
    EXPECT_EQ(2, stats.clusters);
}

// Whether some brush side's plane leans by `degrees` from level (0: a floor).
bool HasSlope(const mapc::BspFile& f, double degrees) {
    for (const auto& s : f.Array<bsp::BrushSide>(bsp::kBrushSides)) {
        const auto& p = f.Get<bsp::PlaneRecord>(bsp::kPlanes, s.plane);
        if (std::fabs(std::acos(std::fabs(p.normal[2])) * 180 / 3.14159265358979 - degrees) < 0.01) return true;
    }
    return false;
}

// The area a face would cover drawn as a fan of its corners.
double FanArea(const mapc::BspFile& f, const bsp::FaceRecord& fr) {
    auto at = [&](int k) {
        const auto& p = f.Get<bsp::Vertex>(bsp::kVertices, fr.vertex + k).position;
        return Vec3(p[0], p[1], p[2]);
    };
    double area = 0;
    for (int k = 1; k + 1 < fr.vertexCount; ++k) area += 0.5 * Cross(at(k) - at(0), at(k + 1) - at(0)).Length();
    return area;
}

TEST_F(StyleMap, HoldsEveryFeature) {
    EXPECT_TRUE(HasSlope(file, 30));
    EXPECT_TRUE(HasSlope(file, 60));
    // The wedge: a brush with two slanted sides leaning opposite ways.
    bool wedge = false;
    for (const auto& b : file.Array<bsp::Brush>(bsp::kBrushes)) {
        int east = 0, west = 0;
        for (int k = 0; k < b.brushSideCount; ++k) {
            const auto& p = file.Get<bsp::PlaneRecord>(
                bsp::kPlanes, file.Get<bsp::BrushSide>(bsp::kBrushSides, b.brushSide + k).plane);
            if (p.normal[2] > 0.1f && p.normal[2] < 0.9f) ++(p.normal[0] > 0 ? east : west);
        }
        wedge = wedge || (east == 1 && west == 1);
    }
    EXPECT_TRUE(wedge);

    // Merged faces whose corners are not a fan, drawn by index runs; shared
    // runs; billboards without vertices.
    const auto faces = file.Array<bsp::FaceRecord>(bsp::kFaces);
    int merged = 0, billboards = 0, sharedVertices = 0;
    size_t named = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        const auto& fr = faces[i];
        named += static_cast<size_t>(fr.meshVertCount);
        if (fr.type == 1 && fr.vertexCount > 4 && std::fabs(FanArea(file, fr) - maptest::FaceArea(file, fr)) > 1)
            ++merged;
        if (fr.type == 4 && fr.vertexCount == 0 && (fr.vertex == -1 || fr.vertex == INT_MAX)) ++billboards;
        for (size_t j = 0; j < i; ++j)
            if (fr.vertexCount > 0 && faces[j].vertex == fr.vertex && faces[j].vertexCount == fr.vertexCount)
                ++sharedVertices;
    }
    EXPECT_GE(merged, 2);  // the dais's L, the floor round it and the pillars
    EXPECT_EQ(3, billboards);
    EXPECT_GE(sharedVertices, 1);
    EXPECT_LT(static_cast<size_t>(file.Count<int32_t>(bsp::kMeshVerts)), named);

    // Nodes not parent-first; a leaf hanging from two nodes.
    const auto nodes = file.Array<bsp::Node>(bsp::kNodes);
    int childBefore = 0;
    std::vector<int> parents(file.Array<bsp::Leaf>(bsp::kLeafs).size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int c : nodes[i].children) {
            if (c >= 0 && c < static_cast<int>(i)) ++childBefore;
            if (c < 0) ++parents[-(c + 1)];
        }
    EXPECT_GT(childBefore, 0);
    EXPECT_GT(*std::max_element(parents.begin(), parents.end()), 1);

    // A brush naming no texture.
    bool untextured = false;
    for (const auto& b : file.Array<bsp::Brush>(bsp::kBrushes)) untextured = untextured || b.texture == -1;
    EXPECT_TRUE(untextured);

    // The door (model *2) stored about its origin, the lift (model *1) where it stands.
    const auto models = file.Array<maptest::ModelRecord>(bsp::kModels);
    ASSERT_EQ(3u, models.size());
    EXPECT_FLOAT_EQ(-4, models[2].mins[0]);
    EXPECT_FLOAT_EQ(4, models[2].maxs[0]);
    EXPECT_FLOAT_EQ(160, models[1].mins[0]);

    // Entity text: CR LF, tabs, a brace inside a value, the models named.
    const std::string text = file.Entities();
    EXPECT_EQ(0u, text.find("{\r\n\"classname\"\t\"worldspawn\"\r\n\"message\"\t\"Foundry {merged} - "));
    EXPECT_NE(std::string::npos,
              text.find("\"classname\"\t\"func_door\"\r\n\"model\"\t\"*2\"\r\n\"origin\"\t\"1032 384 0\"\r\n"));
    EXPECT_NE(std::string::npos, text.find("\"message\"\t\"a {brace} inside\"\r\n"));
    EXPECT_NE(std::string::npos, text.find("\"classname\"\t\"func_plat\"\r\n\"model\"\t\"*1\"\r\n}"));
}

TEST_F(StyleMap, PlayerStartsStandInTheOpen) {
    std::string why;
    const auto ents = maptest::ParseEntities(file.Entities(), &why);
    ASSERT_EQ("", why);
    const auto leafs = file.Array<bsp::Leaf>(bsp::kLeafs);
    int starts = 0;
    for (const auto& e : ents) {
        if (e.at("classname") != "info_player_deathmatch") continue;
        ++starts;
        EXPECT_EQ(1u, e.count("angle"));
        std::istringstream in(e.at("origin"));
        float x, y, z;
        ASSERT_TRUE(in >> x >> y >> z);
        // The corners and the middle of the player box (40 x 40, 90 up).
        for (float dx : {-20.0f, 0.0f, 20.0f})
            for (float dy : {-20.0f, 0.0f, 20.0f})
                for (float dz : {1.0f, 45.0f, 89.0f})
                    EXPECT_GE(leafs[maptest::FindLeaf(file, x + dx, y + dy, z + dz)].cluster, 0)
                        << "start at " << x << " " << y << " " << z << ", point " << dx << " " << dy << " " << dz;
    }
    EXPECT_GE(starts, 2);
}

TEST_F(StyleMap, TheBuildHoldsThisCompile) {
    const char* env = std::getenv("ORV_BUILD_DIR");
    const fs::path built = (env ? fs::path(env) : fs::current_path()) / "data/map/Foundry.bsp";
    if (!fs::exists(built)) GTEST_SKIP() << "no run-time tree built at " << built;
    std::ifstream in(built, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == file.Serialize());
}

}  // namespace
