// The map the build compiles in other compilers' layout (tools/mapc/maps/
// Foundry.txt: shuffled nodes, shared solid leafs, merged floors drawn by
// index runs, brush models, flares, CR LF and tab entity text) loads whole
// and draws exactly the triangles of its index runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/gl_context.h"
#include "render/face.h"
#include "world/world.h"

namespace {

TEST(FoundryMap, LoadsWithItsModelsStartsAndIndexRuns) {
    const char* build = std::getenv("ORV_BUILD_DIR");
    const std::filesystem::path path =
        (build ? std::filesystem::path(build) : std::filesystem::current_path()) / "data" / "map" / "Foundry.bsp";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no map at " << path;
    ASSERT_TRUE(EnsureGlContext());
    World world;
    ASSERT_TRUE(world.Load(path.string().c_str()));
    EXPECT_EQ(world.level().spawnPoints.size(), 3u);
    EXPECT_EQ(world.level().brushModels.size(), 2u);  // the lift and the door
    int runs = 0, billboards = 0;
    for (int32_t i = 0; i < world.renderer().faceCount; ++i) {
        const Face* f = world.renderer().faces[i];
        ASSERT_NE(f, nullptr) << "face " << i;
        if (const auto* p = dynamic_cast<const Polygon*>(f); p && p->indices) {
            ++runs;
            EXPECT_EQ(p->TriangleCount() * 3, p->indexCount) << "face " << i;
        }
        if (f->GetType() == Face::kBillboard) ++billboards;
    }
    EXPECT_GT(runs, 0);
    EXPECT_EQ(billboards, 3);
    world.Clear();
}

}  // namespace
