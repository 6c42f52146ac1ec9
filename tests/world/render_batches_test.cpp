// Frames drawn from the static buffers: how many draw calls the opaque
// faces of a frame take (one per texture and light map, one per pass of a
// shader's group, one per face of a shader that draws each face its own
// way), where faces whose first pass writes no depth are drawn, that the
// translucent faces keep their order, and the one thing the order of the
// opaque faces shows: which of two fragments at exactly the same depth
// stays.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render_scene.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/static_geometry.h"

namespace rendertest {
namespace {

const char* const kBatchShaders =
    "test/two\n{\n{\nmap test/red.tga\n}\n{\nmap $whiteimage\nblendfunc add\nrgbGen wave sin 0.25 0 0 0\n}\n}\n"
    "test/noise\n{\n{\nmap test/red.tga\nrgbGen wave noise 0.5 0.5 0 1\n}\n}\n"
    "test/glass\n{\nsurfaceparm trans\n{\nmap $whiteimage\nblendfunc add\nrgbGen wave sin 0.25 0 0 0\n}\n}\n"
    // A grey the frame doubles to a quarter.
    "test/flare\n{\n{\nmap $whiteimage\nblendfunc add\nrgbGen wave sin 0.125 0 0 0\n}\n}\n"
    // Half of the image's colour over what is behind.
    "test/redglass\n{\nsurfaceparm trans\n{\nmap test/red.tga\nblendfunc blend\nalphaGen wave sin 0.5 0 0 0\n}\n}\n"
    "test/blueglass\n{\nsurfaceparm trans\n{\nmap test/blue.tga\nblendfunc blend\nalphaGen wave sin 0.5 0 0 0\n}\n}\n";

class BatchTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir.Write("scripts/test.shader", kBatchShaders);
        dir.Write("test/red.tga", SolidTga({128, 0, 0}));
        dir.Write("test/blue.tga", SolidTga({0, 0, 128}));
    }

    // Quads side by side at file depth 200 with the given textures, in face
    // order, all in one leaf in that order, before a far grey wall.
    ::testing::AssertionResult LoadRow(const std::vector<std::string>& textures) {
        mapc::BspFile f;
        f.AddTexture("test/none", 0, 1);
        std::map<std::string, int32_t> entries;  // one texture lump entry a name
        std::vector<int32_t> listed;
        for (size_t k = 0; k < textures.size(); ++k) {
            auto at = entries.find(textures[k]);
            if (at == entries.end()) at = entries.emplace(textures[k], f.AddTexture(textures[k], 0, 1)).first;
            listed.push_back(AddQuad(f, {200, 40, at->second, true, -250.0f + 100.0f * static_cast<float>(k)}));
        }
        listed.push_back(AddQuad(f, {600, 2000, 0}));
        FinishRecordMap(f, listed, {});
        return LoadRecords(f);
    }

    // One frame from the origin by the given renderer.
    void FrameBy(bool buffers) {
        world.SetUseStaticBuffers(buffers);
        Look({0, 0, 0});
        Frame(16);
        DropText();
    }
};

TEST_F(BatchTest, DrawCallsFollowWhatTheFacesSetUp) {
    const std::string red = "test/red", blue = "test/blue", flare = "test/flare";
    struct Case {
        const char* what;
        std::vector<std::string> textures;
        int drawCalls;  // of the whole frame, the far wall's one included
        int groups;     // drawn after the walk
        int alone;      // faces drawn by themselves
    } cases[] = {
        {"one texture", {red, red, red, red, red, red}, 2, 2, 0},
        {"two textures in turns", {red, blue, red, blue, red, blue}, 3, 3, 0},
        // One set-up of each pass for all six: a call per pass.
        {"a shader of two passes", std::vector<std::string>(6, "test/two"), 3, 2, 0},
        // Noise draws a value of its own for every face.
        {"a noise shader", std::vector<std::string>(6, "test/noise"), 7, 1, 6},
        // Translucent neighbours of one single-pass shader: one call.
        {"a translucent shader", std::vector<std::string>(6, "test/glass"), 2, 1, 0},
        // Each flare where the walk met it, the faces between in groups.
        {"faces that write no depth", {red, flare, red, red, flare, red}, 6, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadRow(c.textures));
        ASSERT_TRUE(world.DrawsFromBuffers());
        FrameBy(true);
        EXPECT_EQ(world.renderer().staticGeometry->DrawCalls(), c.drawCalls);
        EXPECT_EQ(world.renderer().faceBatches->LastGroupsDrawn(), c.groups);
        EXPECT_EQ(world.renderer().faceBatches->LastFacesAlone(), c.alone);
        EXPECT_EQ(world.renderer().staticGeometry->Passes(), c.drawCalls) << "one draw call a pass";
        EXPECT_EQ(stats.faces, 7);
    }
}

TEST_F(BatchTest, FacesThatWriteNoDepthShowWhatTheWalkDrewAroundThem) {
    // A flare before a red quad of the same size, the flare listed first
    // and then again after the quad: face by face, the quad drawn after the
    // flare covers it, and the flare drawn after the quad is added to it.
    for (bool flareFirst : {true, false}) {
        SCOPED_TRACE(flareFirst ? "flare, then the quad behind it" : "the quad, then the flare before it");
        mapc::BspFile f;
        const int32_t red = f.AddTexture("test/red", 0, 1);
        const int32_t flare = f.AddTexture("test/flare", 0, 1);
        const int32_t quad = AddQuad(f, {300, 100, red});
        const int32_t glow = AddQuad(f, {200, 60, flare});
        FinishRecordMap(f, flareFirst ? std::vector<int32_t>{glow, quad} : std::vector<int32_t>{quad, glow}, {});
        ASSERT_TRUE(LoadRecords(f));
        const Rgb expected = flareFirst ? Rgb{255, 0, 0} : Rgb{255, 64, 64};
        for (bool buffers : {false, true}) {
            FrameBy(buffers);
            ExpectNear(Pixel(), expected, 2, buffers ? "from the buffers" : "face by face");
        }
    }
}

TEST_F(BatchTest, TranslucentFacesKeepTheirOrderWhenDrawnTogether) {
    // Three overlapping panes of half-transparent glass in face order: red,
    // red (both drawn by one call from the buffers), blue; then blue first.
    // Each blend depends on the order.
    for (bool blueLast : {true, false}) {
        SCOPED_TRACE(blueLast ? "red, red, blue" : "blue, red, red");
        mapc::BspFile f;
        const int32_t wall = f.AddTexture("test/none", 0, 1);
        const int32_t red = f.AddTexture("test/redglass", 0, 1);
        const int32_t blue = f.AddTexture("test/blueglass", 0, 1);
        std::vector<int32_t> panes;
        const std::vector<int32_t> order =
            blueLast ? std::vector<int32_t>{red, red, blue} : std::vector<int32_t>{blue, red, red};
        for (size_t k = 0; k < order.size(); ++k)
            panes.push_back(AddQuad(
                f, {300.0f - 50.0f * static_cast<float>(k), 100, order[k], true, 20.0f * static_cast<float>(k)}));
        const int32_t back = AddQuad(f, {600, 2000, wall});
        FinishRecordMap(f, {back, panes[2], panes[1], panes[0]}, {});
        ASSERT_TRUE(LoadRecords(f));
        std::vector<uint8_t> pixels[2];
        for (bool buffers : {false, true}) {
            FrameBy(buffers);
            pixels[buffers ? 1 : 0] = ReadPixelsRGBA(0, 0, width_, height_);
            if (buffers) {
                EXPECT_EQ(world.renderer().staticGeometry->DrawCalls(), 3);  // the wall, the reds, the blue
            }
        }
        EXPECT_TRUE(pixels[0] == pixels[1]);
        // Where all three overlap: white, then each pane's half over it.
        const Rgb centre = Pixel(0.52f, 0.5f);
        if (blueLast)
            ExpectNear(centre, {128, 32, 159}, 3, "blue over red over red over white");
        else
            ExpectNear(centre, {223, 32, 64}, 3, "red over red over blue over white");
    }
}

TEST_F(BatchTest, AnImageAndTheLightMapMultipliedDrawInOnePass) {
    // A quad over the whole view with a light map dark on the left and
    // bright on the right, its light-map coordinates running over the page.
    // An image and the plain light map filtered over it (either way round)
    // are one pass; with anything more to either stage, two. The picture is
    // the product either way, within the rounding of one blend.
    const char* const shaders =
        "test/lit\n{\n{\nmap test/red.tga\n}\n{\nmap $lightmap\nblendfunc filter\n}\n}\n"
        "test/litspelled\n{\n{\nmap test/red.tga\nrgbGen identity\n}\n{\nmap $lightmap\ntcGen lightmap\n"
        "blendfunc GL_ZERO GL_SRC_COLOR\n}\n}\n"
        "test/litfirst\n{\n{\nmap $lightmap\n}\n{\nmap test/red.tga\nblendfunc filter\n}\n}\n"
        "test/litalpha\n{\n{\nmap test/red.tga\n}\n{\nmap $lightmap\nalphaGen const 1\nblendfunc filter\n}\n}\n"
        "test/litwave\n{\n{\nmap test/red.tga\n}\n{\nmap $lightmap\nrgbGen wave sin 1 0 0 0\n"
        "blendfunc filter\n}\n}\n"
        "test/litadded\n{\n{\nmap test/red.tga\n}\n{\nmap $lightmap\nblendfunc add\n}\n}\n";
    dir.Write("scripts/lit.shader", shaders);
    struct Case {
        const char* shader;
        int passes;
        bool product;  // the image times the light map
    } cases[] = {
        {"test/lit", 1, true},      {"test/litspelled", 1, true}, {"test/litfirst", 1, true},
        {"test/litalpha", 2, true}, {"test/litwave", 2, true},    {"test/litadded", 2, false},
    };
    std::vector<uint8_t> page(128 * 128 * 3);
    for (size_t p = 0; p < 128 * 128; ++p)
        for (int c = 0; c < 3; ++c) page[3 * p + static_cast<size_t>(c)] = p % 128 < 64 ? 24 : 96;
    Rgb reference[2] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        mapc::BspFile f;
        const int32_t texture = f.AddTexture(c.shader, 0, 1);
        f.AddLightmap(page);
        const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
        const float corners[4][2] = {{-400, -400}, {-400, 400}, {400, 400}, {400, -400}};
        for (const auto& k : corners) {
            bsp::Vertex v = QuadVertex(k[0], 100, k[1], (k[0] + 400) / 800, (k[1] + 400) / 800);
            v.lightmapCoord[0] = (k[0] + 400) / 800;
            v.lightmapCoord[1] = (k[1] + 400) / 800;
            f.AddVertex(v);
        }
        bsp::FaceRecord face{};
        face.type = 1;
        face.texture = texture;
        face.effect = -1;
        face.vertex = first;
        face.vertexCount = 4;
        face.lightmap = 0;
        face.normal[1] = -1;
        FinishRecordMap(f, {f.AddFace(face)}, {});
        ASSERT_TRUE(LoadRecords(f));
        for (bool buffers : {false, true}) {
            FrameBy(buffers);
            const Rgb dark = Pixel(0.25f, 0.5f), bright = Pixel(0.75f, 0.5f);
            if (buffers) {
                EXPECT_EQ(world.renderer().staticGeometry->Passes(), c.passes);
                EXPECT_EQ(world.renderer().staticGeometry->DrawCalls(), c.passes);
            }
            if (!c.product) continue;
            EXPECT_EQ(dark.g, 0);
            if (c.shader == std::string("test/lit") && !buffers) {
                reference[0] = dark;
                reference[1] = bright;
            }
            ExpectNear(dark, reference[0], 1, "dark half");
            ExpectNear(bright, reference[1], 1, "bright half");
        }
    }
    // The light map's bright half is four times its dark half, and so is
    // the product.
    EXPECT_GT(reference[0].r, 20);
    EXPECT_NEAR(reference[1].r, 4 * reference[0].r, 4);
}

TEST_F(BatchTest, CoplanarFacesShowTheOrderOfTheDrawing) {
    // Two quads in one plane and a pair apart, listed red then blue: face by
    // face the walk's later one stays where they are at one depth; the
    // buffers draw near to far, the walk's order backwards, so the earlier
    // one stays. Apart, the nearer one shows either way, and the depths of
    // the two frames are the same.
    struct Case {
        const char* what;
        float blueDepth;
        Rgb faceByFace, fromBuffers;
    } cases[] = {
        {"one plane", 300, {0, 0, 255}, {255, 0, 0}},
        {"blue nearer", 250, {0, 0, 255}, {0, 0, 255}},
        {"blue farther", 350, {255, 0, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mapc::BspFile f;
        const int32_t red = f.AddTexture("test/red", 0, 1);
        const int32_t blue = f.AddTexture("test/blue", 0, 1);
        AddQuad(f, {300, 100, red});
        AddQuad(f, {c.blueDepth, 100 * c.blueDepth / 300, blue});
        FinishRecordMap(f, {0, 1}, {});
        ASSERT_TRUE(LoadRecords(f));
        float depth[2];
        for (bool buffers : {false, true}) {
            FrameBy(buffers);
            ExpectNear(Pixel(), buffers ? c.fromBuffers : c.faceByFace, 2,
                       buffers ? "from the buffers" : "face by face");
            depth[buffers ? 1 : 0] = Depth();
        }
        EXPECT_EQ(depth[0], depth[1]);
    }
}

}  // namespace
}  // namespace rendertest
