// Shader faces as the world draws them: the stages run on the World's
// animation clock (the sum of the frame times given to World::Render), under
// the depth and culling state that World::Render sets up. The stage
// renderer's own cases are tested with the stage renderer; these follow a
// map's face through whole frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_scene.h"
#include "render/static_geometry.h"

namespace rendertest {
namespace {

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

// A room whose wall ahead uses the shader "test/fx" with the given stage;
// the texture repeats every 512 units, so the centre of the view (x = 128,
// z = 128 on the wall) is at texture coordinates (0.25, 0.25).
class StageTest : public RenderTest {
protected:
    ::testing::AssertionResult LoadStage(const std::string& stage) { return LoadBody("{\n" + stage + "\n}"); }
    ::testing::AssertionResult LoadBody(const std::string& body) {
        dir.Write("scripts/test.shader", "test/fx\n{\n" + body + "\n}\n");
        // Halves of 128 and 0 show as 255 and 0 once the frame is doubled.
        dir.Write("textures/split.tga", SplitTga({128, 0, 0}, {0, 0, 128}));
        dir.Write("textures/red.tga", SolidTga({128, 0, 0}));
        dir.Write("textures/blue.tga", SolidTga({0, 0, 128}));
        mapc::MapDesc desc = Room({0, 0, 0}, {256, 512, 256}, "test/side", "test/fx");
        desc.textureSizes["test/fx"] = {512, 512};
        auto loaded = LoadCompiled(desc);
        if (loaded) Look(FromFile(128, 64, 128));
        return loaded;
    }
};

TEST_F(StageTest, StagesFollowTheAnimationClock) {
    struct Step {
        uint32_t frameTime;
        Rgb expected;
    };
    struct Case {
        const char* stage;
        std::vector<Step> frames;  // the clock is the sum of the frame times so far
    } cases[] = {
        // 0.25 + 0.25 sin(2 pi t): 0.25, 0.5, 0.25, 0 at 0, 250, 500, 750 ms,
        // doubled by the frame.
        {"map $whiteimage\nrgbGen wave sin 0.25 0.25 0 1",
         {{0, {128, 128, 128}}, {250, {255, 255, 255}}, {250, {128, 128, 128}}, {250, {0, 0, 0}}}},
        // Half the texture's width per second: s = 0.25, 0.75, 1.25.
        {"map textures/split.tga\ntcMod scroll 0.5 0", {{0, kRed}, {1000, kBlue}, {1000, kRed}}},
        // One frame a second, two frames: red, blue, red.
        {"animMap 1 textures/red.tga textures/blue.tga", {{500, kRed}, {1000, kBlue}, {1000, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(LoadStage(c.stage));
        uint32_t clock = 0;
        for (const Step& s : c.frames) {
            clock += s.frameTime;
            Frame(s.frameTime);
            EXPECT_EQ(world.renderer().animationClock, clock);
            ExpectNear(Pixel(), s.expected, 8, "at " + std::to_string(clock) + " ms");
            DropText();
        }
    }
}

TEST_F(StageTest, BlendedStageWritesDepthOnlyWithDepthWrite) {
    ASSERT_TRUE(LoadStage("map $whiteimage"));
    Frame(16);
    const float wall = Depth();
    DropText();
    ASSERT_LT(wall, 1.0f);

    struct Case {
        const char* stage;
        bool writesDepth;
    } cases[] = {
        {"map $whiteimage\nblendfunc add", false},
        {"map $whiteimage\nblendfunc add\ndepthWrite", true},
        {"map $whiteimage\nblendfunc filter", false},
        {"map $whiteimage\ndepthWrite", true},  // no blending: depth as usual
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(LoadStage(c.stage));
        Frame(16);
        EXPECT_FLOAT_EQ(Depth(), c.writesDepth ? wall : 1.0f);
        // Depth writes are back on for whatever follows the frame.
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        DropText();
    }
}

TEST_F(StageTest, LaterPassesOfAFaceDrawOverItsFirst) {
    // Every pass of a face lies at the same depth as the first one.
    struct Case {
        const char* body;
        Rgb expected;
    } cases[] = {
        {"{\nmap $whiteimage\n}\n{\nmap textures/red.tga\nblendfunc filter\n}", kRed},
        {"{\nmap textures/red.tga\n}\n{\nmap $whiteimage\nrgbGen wave sin 0.25 0 0 0\nblendfunc add\n}",
         {255, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(LoadBody(c.body));
        Frame(16);
        ExpectNear(Pixel(), c.expected, 3, "centre");
        DropText();
    }
}

TEST_F(StageTest, ImageAddedOverALitPairDrawsAsItsOwnPassWould) {
    // The pair and the added image in one pass of three units (when the
    // driver can add on a unit), or in two passes: the same pixels, from
    // the buffers and face by face, and one pass fewer when merged.
    GlExtensions& ext = GlExtensions::Get();
    const bool canAdd = ext.gl_ati_texture_env_combine3;
    if (!canAdd || ext.maxTextureUnits < 3) {
        GTEST_SKIP() << "the driver cannot add on a third unit";
    }
    const std::string pair = "{\nmap textures/red.tga\n}\n{\nmap $lightmap\nblendfunc filter\n}\n";
    const std::string pairLightmapFirst = "{\nmap $lightmap\n}\n{\nmap textures/red.tga\nblendfunc filter\n}\n";
    const char* const bodies[] = {
        "{\nmap textures/blue.tga\nblendfunc add\nrgbGen wave sin 0.5 0 0 0\n}",
        "{\nmap textures/blue.tga\nblendfunc GL_ONE GL_ONE\nrgbGen wave sin 0.25 0 0 0\n}",
        "{\nmap textures/red.tga\nblendfunc add\n}",  // the sum passes full red
        "{\nmap textures/blue.tga\nblendfunc add\nalphaGen const 0.5\n}",
    };
    for (const std::string& first : {pair, pairLightmapFirst}) {
        for (const char* added : bodies) {
            SCOPED_TRACE(first + added);
            ASSERT_TRUE(LoadBody(first + added));
            for (bool buffers : {true, false}) {
                SCOPED_TRACE(buffers ? "from the buffers" : "face by face");
                world.SetUseStaticBuffers(buffers);
                Rgb pixels[2];
                int32_t passes[2] = {0, 0};
                for (int merged : {1, 0}) {
                    ext.gl_ati_texture_env_combine3 = merged != 0;
                    Frame(16);
                    pixels[merged] = Pixel();
                    if (buffers) passes[merged] = world.renderer().staticGeometry->Passes();
                    DropText();
                }
                ext.gl_ati_texture_env_combine3 = canAdd;
                ExpectNear(pixels[1], pixels[0], 2, "merged against two passes");
                if (buffers) {
                    EXPECT_EQ(passes[1], passes[0] - 1);
                }
            }
        }
    }
}

TEST_F(RenderTest, ShaderCullDirectiveAgainstTheWorldsWinding) {
    dir.Write("scripts/test.shader",
              "test/default\n{\n{\nmap $whiteimage\n}\n}\n"
              "test/none\n{\ncull none\n{\nmap $whiteimage\n}\n}\n"
              "test/disable\n{\ncull disable\n{\nmap $whiteimage\n}\n}\n"
              "test/back\n{\ncull back\n{\nmap $whiteimage\n}\n}\n");
    struct Case {
        const char* shader;
        bool frontFacing;
        bool drawn;
    } cases[] = {
        {"test/default", false, true},  // no cull directive: both sides
        {"test/none", false, true},    {"test/disable", false, true},
        {"test/back", false, false},   {"test/back", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + (c.frontFacing ? " front" : " back"));
        mapc::BspFile f;
        f.AddTexture(c.shader, 0, 1);
        Quad q;
        q.frontFacing = c.frontFacing;
        AddQuad(f, q);
        FinishRecordMap(f, {0}, {});
        ASSERT_TRUE(LoadRecords(f));
        Look({0, 0, 0});
        Frame(16);
        ExpectNear(Pixel(), c.drawn ? Rgb{255, 255, 255} : Rgb{0, 0, 0}, 1, "centre");
        DropText();
    }
}

}  // namespace
}  // namespace rendertest
