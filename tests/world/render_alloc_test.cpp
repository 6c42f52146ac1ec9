// Frames allocate nothing once a map is loaded: the walk, the face sets, the
// frustum, shader stages of every kind, vertex deformations, the sky, fog,
// the translucent pass and the statistics text, then the overlay drawing
// that ends the frame; drawn from the static buffers (the batches) and face
// by face alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <new>
#include <string>

#include "render_scene.h"
#include "support/alloc_counter.h"
#include "support/effects_map.h"
#include "render/fog.h"
#include "render/sky.h"

namespace rendertest {
namespace {

// Allocations made by `frames` frames of varied length from the camera's
// place, the overlay drawing included; the first frame is left out. What the
// OpenGL driver allocates for itself is not counted: llvmpipe compiles a
// shader, through LLVM, a C++ library that allocates through the counted
// operator new, whenever a combination of states is first drawn, which a
// frame with animated stages may bring about after the first.
long FrameAllocations(int frames, const std::function<void(uint32_t)>& frame) {
    frame(16);
    TextMgr::Get().Render(16);
    IgnoreDriverAllocations(true);
    const long before = AllocationCount();
    for (int i = 0; i < frames; ++i) {
        const uint32_t ms = 1 + static_cast<uint32_t>(i * 7 % 40);
        frame(ms);
        TextMgr::Get().Render(ms);
    }
    const long made = AllocationCount() - before;
    IgnoreDriverAllocations(false);
    return made;
}

class RenderAllocTest : public RenderTest {
protected:
    long Count(int frames) {
        return FrameAllocations(frames, [this](uint32_t ms) { Frame(ms); });
    }
};

TEST_F(RenderAllocTest, FramesOfAMapWithEveryKindOfFace) {
    dir.Write("textures/red.tga", SolidTga({128, 0, 0}));
    dir.Write("textures/blue.tga", SolidTga({0, 0, 128}));
    dir.Write("test/plain.tga", SolidTga({90, 90, 90}));
    dir.Write("scripts/test.shader",
              "test/fx\n{\ncull none\n"
              "{\nmap textures/red.tga\ntcMod rotate 10\ntcMod scroll 1 1\ntcMod scale 1 1\n"
              "rgbGen wave noise 0 1 0 1\nalphaGen wave triangle 0 1 0 1\nblendfunc blend\n}\n"
              "{\nanimMap 4 textures/red.tga textures/blue.tga\ntcGen environment\nrgbGen vertex\n}\n"
              "{\nmap $lightmap\ntcGen lightmap\nblendfunc filter\n}\n}\n"
              "test/glass\n{\nsurfaceparm trans\n{\nmap $whiteimage\nrgbGen wave sin 0.5 0.5 0 1\n"
              "blendfunc add\n}\n}\n"
              "test/hidden\n{\nsurfaceparm nodraw\n{\nmap $whiteimage\n}\n}\n");
    mapc::MapDesc desc = Room({0, 0, 0}, {512, 512, 256}, "test/plain", "test/fx");
    mapc::BoxBrush glass;
    glass.min = {100, 300, 0};
    glass.max = {140, 340, 100};
    glass.texture = "test/glass";
    desc.brushes.push_back(glass);
    mapc::BoxBrush hidden = glass;
    hidden.min = {300, 300, 0};
    hidden.max = {340, 340, 100};
    hidden.texture = "test/hidden";
    desc.brushes.push_back(hidden);
    mapc::PatchFace patch;
    patch.texture = "test/fx";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) patch.points.push_back({{200.0f + 40 * x, 400, 20.0f + 40 * y}});
    desc.patches.push_back(patch);
    mapc::MeshFace mesh;
    mesh.texture = "test/plain";
    mesh.vertices = {{{250, 200, 10}}, {{290, 200, 10}}, {{270, 200, 60}}};
    mesh.indices = {0, 2, 1, 0, 1, 2};
    desc.meshes.push_back(mesh);
    desc.billboards.push_back({"test/fx", {256, 256, 128}});
    ASSERT_TRUE(LoadCompiled(desc));
    ASSERT_GT(world.renderer().patchCount, 0);
    ASSERT_GT(world.renderer().meshCount, 0);

    ASSERT_TRUE(world.DrawsFromBuffers());
    for (bool buffers : {true, false}) {
        world.SetUseStaticBuffers(buffers);
        for (float yaw : {0.0f, 1.5f, 3.1f, 4.7f}) {
            SCOPED_TRACE(std::string(buffers ? "from the buffers, " : "face by face, ") + std::to_string(yaw));
            Look(FromFile(256, 100, 128), 0.2f, yaw);
            EXPECT_EQ(Count(60), 0);
            EXPECT_GT(stats.faces, 0);
        }
    }
}

TEST_F(RenderAllocTest, FramesWithDeformationsSkyAndFog) {
    const mapc::BspFile file =
        effects::Scene([this](const std::string& path, const std::string& bytes) { dir.Write(path, bytes); });
    ASSERT_TRUE(LoadRecords(file));
    ASSERT_NE(world.renderer().sky, nullptr);
    ASSERT_NE(world.renderer().fog, nullptr);
    ASSERT_FALSE(world.renderer().lateFaces.empty());
    // From outside the fog and from inside it, looking every way and up.
    for (bool buffers : {true, false}) {
        world.SetUseStaticBuffers(buffers);
        for (const Vec3& at : {FromFile(512, 200, 64), FromFile(512, 800, 100), FromFile(200, 700, 300)}) {
            for (float yaw : {0.0f, 1.5f, 3.1f, 4.7f}) {
                for (float pitch : {0.2f, -1.2f}) {
                    SCOPED_TRACE(std::string(buffers ? "from the buffers, " : "face by face, ") + std::to_string(at.x) +
                                 " " + std::to_string(at.z) + " yaw " + std::to_string(yaw) + " pitch " +
                                 std::to_string(pitch));
                    Look(at, pitch, yaw);
                    EXPECT_EQ(Count(30), 0);
                    EXPECT_GT(stats.faces, 0);
                }
            }
        }
    }
}

TEST_F(RenderAllocTest, FramesOfTheDefaultMap) {
    const char* build = std::getenv("ORV_BUILD_DIR");
    const std::filesystem::path data =
        (build ? std::filesystem::path(build) : std::filesystem::current_path()) / "data";
    if (!std::filesystem::exists(data / "map/T8dm6.bsp")) GTEST_SKIP() << "no default map in " << data;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data);
    frameClock = 0;
    const bool loaded = world.Load("map/T8dm6.bsp");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(world.level().spawnPoints.empty());
    for (bool buffers : {true, false}) {
        world.SetUseStaticBuffers(buffers);
        for (const SpawnPoint& spawn : world.level().spawnPoints) {
            for (float turn : {0.0f, 1.6f, 3.2f, 4.8f}) {
                Look(spawn.origin + Vec3(0, World::kPlayerExtents.y, 0), 0.1f, turn);
                EXPECT_EQ(Count(20), 0) << (buffers ? "from the buffers" : "face by face") << ", from "
                                        << spawn.origin.x << " " << spawn.origin.y << " " << spawn.origin.z;
            }
        }
    }
}

}  // namespace
}  // namespace rendertest
