// Shader directives as the world draws them, on small compiled maps read
// back pixel by pixel: alpha tests, clamped images, depth tests, colour and
// alpha generators, tcMod order, vertex deformations (autosprite, waves),
// stages whose image is missing, detail stages, the sort order of
// translucent faces, the sky and fog volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "render_scene.h"
#include "shader/shader.h"
#include "render/fog.h"
#include "materials/material.h"
#include "render/sky.h"

namespace rendertest {
namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};

// An uncompressed 32-bit TGA of w x h pixels: the left half of the columns
// one colour and alpha, the right half another.
std::string SplitTgaAlpha(Rgb left, int leftAlpha, Rgb right, int rightAlpha, int w = 8, int h = 8) {
    TgaHeader header;
    header.width = static_cast<uint16_t>(w);
    header.height = static_cast<uint16_t>(h);
    header.depth = 32;
    header.descriptor = 8;  // eight alpha bits
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool l = x < w / 2;
            const Rgb& c = l ? left : right;
            pixels += Bytes({c.b, c.g, c.r, l ? leftAlpha : rightAlpha});
        }
    return Tga(header, pixels);
}

// A quad as a mesh of two triangles, corners given clockwise as seen from
// its front (file frame).
mapc::MeshFace QuadMesh(const std::string& texture, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    mapc::MeshFace m;
    m.texture = texture;
    m.vertices = {{a}, {b}, {c}, {d}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.surfaceFlags = mapc::kSurfNoLightmap;
    return m;
}

// Scenes in a room 512 wide, 512 deep and 256 high whose walls are grey and
// whose wall ahead (at file y = 512) is blue, unless a test says otherwise;
// the shaders come from scripts/test.shader.
class DirectiveTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Colours of 128 and 0 are loaded brightened to 255 and 0.
        dir.Write("test/grey.tga", SolidTga({64, 64, 64}));
        dir.Write("test/blue.tga", SolidTga({0, 0, 128}));
        dir.Write("textures/red.tga", SolidTga({128, 0, 0}));
        dir.Write("textures/blue.tga", SolidTga({0, 0, 128}));
        dir.Write("textures/split.tga", SplitTga({128, 0, 0}, {0, 0, 128}));
    }

    mapc::MapDesc RoomDesc(const std::string& ahead = "test/blue") {
        return Room({0, 0, 0}, {512, 512, 256}, "test/grey", ahead);
    }
    static mapc::BoxBrush Box(Vec3 lo, Vec3 hi, const std::string& texture, int flags = 0) {
        mapc::BoxBrush b;
        b.min = lo;
        b.max = hi;
        b.texture = texture;
        b.surfaceFlags = flags;
        return b;
    }
    ::testing::AssertionResult Load(const std::string& script, const mapc::MapDesc& desc) {
        dir.Write("scripts/test.shader", script);
        return LoadCompiled(desc);
    }
    // The camera at a file-frame point, looking along file +y (yaw 0) or
    // +x (yaw pi / 2).
    void LookFrom(float x, float y, float z, float yaw = 0, float pitch = 0) { Look(FromFile(x, y, z), pitch, yaw); }

    // Where a file-frame point shows, as fractions of the window.
    Vec2 Screen(float x, float y, float z) const {
        Mat4 view;
        camera.GetViewMatrix(view);
        const Vec3 p = FromFile(x, y, z);
        const float vx = view.At(0, 0) * p.x + view.At(0, 1) * p.y + view.At(0, 2) * p.z + view.At(0, 3);
        const float vy = view.At(1, 0) * p.x + view.At(1, 1) * p.y + view.At(1, 2) * p.z + view.At(1, 3);
        const float vz = view.At(2, 0) * p.x + view.At(2, 1) * p.y + view.At(2, 2) * p.z + view.At(2, 3);
        const float t = std::tan(OglMgr::Get().fov * 0.5f * kPi / 180.0f);
        const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
        return Vec2(0.5f + 0.5f * (vx / -vz) / (t * aspect), 0.5f + 0.5f * (vy / -vz) / t);
    }
    Rgb PixelAt(float x, float y, float z) const {
        const Vec2 s = Screen(x, y, z);
        return Pixel(s.x, s.y);
    }
    float DepthAt(float x, float y, float z) const {
        const Vec2 s = Screen(x, y, z);
        return Depth(s.x, s.y);
    }
    void OneFrame(uint32_t ms = 16) {
        Frame(ms);
        DropText();
    }
};

// ---------------------------------------------------------------- stages

TEST_F(DirectiveTest, AlphaTestCutsHolesInAGrate) {
    // A grate panel in the middle of the room, its image opaque red on the
    // left half and fully transparent on the right; it repeats every 256
    // units (x 0 to 128 is the left half).
    dir.Write("textures/grate.tga", SplitTgaAlpha({128, 0, 0}, 255, {0, 0, 0}, 0));
    struct Case {
        const char* test;
        Rgb solidPart;  // seen at x = 64
        Rgb holePart;   // seen at x = 192
    } cases[] = {
        {"alphaFunc GE128", kRed, kBlue},
        {"alphaFunc GT0", kRed, kBlue},
        {"alphaFunc LT128", kBlue, kBlack},
        {"", kRed, kBlack},  // without a test the transparent texels draw black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        mapc::MapDesc desc = RoomDesc();
        desc.brushes.push_back(Box({32, 248, 32}, {480, 256, 224}, "test/grate", mapc::kSurfSeeThrough));
        desc.textureSizes["test/grate"] = {256, 256};
        // Culled from behind: through a hole the panel's other side would
        // show the image mirrored.
        ASSERT_TRUE(
            Load("test/grate\n{\ncull back\n{\nmap textures/grate.tga\n" + std::string(c.test) + "\n}\n}\n", desc));
        for (float x : {64.0f, 192.0f}) {
            LookFrom(x, 64, 128);
            OneFrame();
            ExpectNear(Pixel(), x < 128 ? c.solidPart : c.holePart, 3, "x = " + std::to_string(x));
        }
    }
}

TEST_F(DirectiveTest, ClampedImageIsNotRepeated) {
    // The split image repeats every 128 units on the wall ahead: at x = 160
    // the coordinate is 1.25, the red left half once more unless clamped.
    struct Case {
        const char* stage;
        Rgb at32, at160;
    } cases[] = {
        {"map textures/split.tga", kRed, kRed},
        {"clampMap textures/split.tga", kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        mapc::MapDesc desc = RoomDesc("test/fx");
        desc.textureSizes["test/fx"] = {128, 128};
        ASSERT_TRUE(Load("test/fx\n{\n{\n" + std::string(c.stage) + "\n}\n}\n", desc));
        LookFrom(32, 64, 64);
        OneFrame();
        ExpectNear(Pixel(), c.at32, 3, "x = 32");
        LookFrom(160, 64, 64);
        OneFrame();
        ExpectNear(Pixel(), c.at160, 3, "x = 160");
    }
}

TEST_F(DirectiveTest, StagesDrawTheirColoursDepthTestsAndTexModOrder) {
    // The wall ahead; the texture repeats every 1024 units, so the centre of
    // the view is at (0.25, 0.125). Vertex colours of the compiled map are
    // white at full light, their alpha 1.
    struct Case {
        const char* stage;
        uint32_t clock;
        Rgb expected;
    } cases[] = {
        {"map $whiteimage\nrgbGen const ( 0 0.25 0.5 )", 0, {0, 128, 255}},
        {"map textures/red.tga\nrgbGen identity", 0, kRed},
        {"map textures/red.tga\nrgbGen identityLighting", 0, kRed},
        {"map textures/red.tga\nrgbGen exactVertex", 0, kRed},
        {"map textures/red.tga\nrgbGen lightingDiffuse", 0, kRed},
        {"map textures/red.tga\nrgbGen entity", 0, kRed},
        // Alpha blends the stage over the wall's first pass (blue, 128 as
        // stored), and the frame then doubles both.
        {"map $whiteimage\nalphaGen const 0.25\nblendfunc blend", 0, {128, 128, 255}},
        {"map $whiteimage\nrgbGen vertex\nalphaGen const 0.25\nblendfunc blend", 0, {128, 128, 255}},
        {"map $whiteimage\nalphaGen oneMinusVertex\nblendfunc blend", 0, kBlue},
        {"map $whiteimage\nalphaGen vertex\nblendfunc blend", 0, kWhite},
        {"map $whiteimage\nalphaGen portal 256\nblendfunc blend", 0, kWhite},
        // The highlight at the wall's corners, seen from the camera, 448
        // units before its centre: (448 / |corner - eye|)^8 = 0.254.
        {"map $whiteimage\nalphaGen lightingSpecular\nblendfunc blend", 0, {130, 130, 255}},
        // depthFunc equal passes only where the first pass wrote this face's depth.
        {"map textures/red.tga\ndepthFunc equal", 0, kRed},
        // Script order: scale (x2), then scroll: s = 0.5 + 0.3 = 0.8 (blue) a
        // second later; scroll first, then scale: 2 (0.25 + 0.3) = 1.1 (red).
        {"map textures/split.tga\ntcMod scale 20 20\ntcMod scroll 0.3 0", 1000, kBlue},
        {"map textures/split.tga\ntcMod scroll 0.3 0\ntcMod scale 20 20", 1000, kRed},
        {"map textures/split.tga\ntcMod transform 1 0 0 1 0.5 0", 0, kBlue},
        {"map textures/split.tga\ntcMod entityTranslate", 0, kRed},
        // turb moves each corner's t by sin(2 pi y / 1024): 0 at the floor, 1
        // under the ceiling; half way up, t = 0.125 + 0.5 reaches the top half.
        {"map textures/rows.tga", 0, kBlue},
        {"map textures/rows.tga\ntcMod turb 0 1 0 0", 0, kRed},
    };
    // Blue in the bottom rows, red in the top rows.
    TgaHeader rows;
    rows.width = rows.height = 8;
    std::string pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels += y < 4 ? Bytes({128, 0, 0}) : Bytes({0, 0, 128});
    dir.Write("textures/rows.tga", Tga(rows, pixels));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        mapc::MapDesc desc = RoomDesc("test/fx");
        desc.textureSizes["test/fx"] = {1024, 1024};
        // The wall's first pass is blue; the stage under test draws over it.
        ASSERT_TRUE(Load("test/fx\n{\n{\nmap textures/blue.tga\n}\n{\n" + std::string(c.stage) + "\n}\n}\n", desc));
        LookFrom(256, 64, 128);
        frameClock = c.clock - (c.clock > 0 ? 16 : 0);
        Frame(c.clock > 0 ? 16 : 0);
        ExpectNear(Pixel(), c.expected, 4, "centre");
        DropText();
    }
}

TEST_F(DirectiveTest, DepthFuncEqualDrawsOnlyOverTheSameSurface) {
    // A shader whose only pass tests for equal depth finds the cleared depth
    // buffer and draws nothing; with lequal it draws.
    struct Case {
        const char* test;
        Rgb expected;
    } cases[] = {{"depthFunc equal", kBlack}, {"depthFunc lequal", kRed}, {"", kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        ASSERT_TRUE(
            Load("test/fx\n{\n{\nmap textures/red.tga\n" + std::string(c.test) + "\n}\n}\n", RoomDesc("test/fx")));
        LookFrom(256, 64, 128);
        OneFrame();
        ExpectNear(Pixel(), c.expected, 3, "centre");
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, GL_LEQUAL);
    }
}

TEST_F(DirectiveTest, StageWithAMissingImageIsDroppedNotWhite) {
    // The light maps hold half light: a face without a texture of its own
    // shows the light map's 128, a white stage 255.
    struct Case {
        const char* label;
        const char* body;
        Rgb expected;
    } cases[] = {
        {"missing image over a red stage", "{\nmap textures/red.tga\n}\n{\nmap textures/none.tga\nblendfunc add\n}",
         kRed},
        {"every stage missing: drawn as unbound", "{\nmap textures/none.tga\n}", kGrey},
        {"animMap with a missing frame", "{\nanimMap 1 textures/red.tga textures/none.tga\n}", kGrey},
        {"white stays white", "{\nmap $whiteimage\n}", kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::MapDesc desc = RoomDesc("test/fx");
        desc.ambient = 0.5f;
        ASSERT_TRUE(Load("test/fx\n{\n" + std::string(c.body) + "\n}\n", desc));
        LookFrom(256, 64, 128);
        OneFrame();
        ExpectNear(Pixel(), c.expected, 3, "centre");
    }
}

TEST_F(DirectiveTest, DetailStagesAreLeftOutWhereTheSettingSaysSo) {
    for (bool draw : {true, false}) {
        SCOPED_TRACE(draw ? "detail drawn" : "detail left out");
        world.SetDrawDetail(draw);
        ASSERT_TRUE(
            Load("test/fx\n{\n{\nmap textures/red.tga\n}\n{\nmap textures/blue.tga\nblendfunc add\ndetail\n}\n}\n",
                 RoomDesc("test/fx")));
        LookFrom(256, 64, 128);
        OneFrame();
        ExpectNear(Pixel(), draw ? Rgb{255, 0, 255} : kRed, 3, "centre");
    }
}

// ---------------------------------------------------------------- deformations

TEST_F(DirectiveTest, AutospriteQuadFacesTheCameraFromEveryDirection) {
    // A 64 x 64 quad in the plane x = 256, centred at (256, 332, 128): seen
    // edge-on from the first camera, face-on from the second.
    struct View {
        const char* label;
        float x, y, yaw;
        // Screen-right in the file frame.
        float rx, ry;
        Rgb behind;  // the wall behind the quad
    } views[] = {
        {"looking along +y, the quad edge-on", 256, 100, 0, 1, 0, kBlue},
        {"looking along +x", 100, 332, kPi / 2, 0, -1, kGrey},
    };
    struct Case {
        const char* shader;
        bool edgeOnSeen;  // the first view shows the quad
    } cases[] = {
        {"deformVertexes autosprite", true},
        {"deformVertexes autosprite\ncull back", true},  // turned to show its front
        {"", false},
    };
    for (const Case& c : cases) {
        mapc::MapDesc desc = RoomDesc();
        desc.meshes.push_back(
            QuadMesh("test/sprite", {256, 300, 160}, {256, 364, 160}, {256, 364, 96}, {256, 300, 96}));
        ASSERT_TRUE(Load(
            "test/sprite\n{\n" + std::string(c.shader) + "\n{\nmap $whiteimage\nrgbGen const ( 0 1 0 )\n}\n}\n", desc));
        for (const View& v : views) {
            SCOPED_TRACE(std::string(c.shader) + ", " + v.label);
            LookFrom(v.x, v.y, 128, v.yaw);
            OneFrame();
            const bool seen = c.edgeOnSeen || v.yaw != 0;
            ExpectNear(PixelAt(256, 332, 128), seen ? kGreen : v.behind, 3, "centre");
            if (c.shader[0] == '\0') continue;
            // The quad reaches 32 units either side of its centre along the
            // screen's right and up.
            ExpectNear(PixelAt(256 + 24 * v.rx, 332 + 24 * v.ry, 128), kGreen, 3, "right, inside");
            ExpectNear(PixelAt(256 - 24 * v.rx, 332 - 24 * v.ry, 150), kGreen, 3, "left, up, inside");
            ExpectNear(PixelAt(256 + 44 * v.rx, 332 + 44 * v.ry, 128), v.behind, 3, "right, outside");
            ExpectNear(PixelAt(256, 332, 180), v.behind, 3, "above, outside");
            // Parallel to the screen: the same depth left and right of the centre.
            EXPECT_NEAR(DepthAt(256 + 24 * v.rx, 332 + 24 * v.ry, 128), DepthAt(256 - 24 * v.rx, 332 - 24 * v.ry, 128),
                        1e-4f);
        }
    }
}

TEST_F(DirectiveTest, Autosprite2TurnsAboutTheLongAxis) {
    // A quad 16 wide and 128 tall in the plane x = 256, edge-on to the camera:
    // turned about its upright axis it shows 16 wide and 128 tall.
    mapc::MapDesc desc = RoomDesc();
    desc.meshes.push_back(QuadMesh("test/beam", {256, 324, 192}, {256, 340, 192}, {256, 340, 64}, {256, 324, 64}));
    ASSERT_TRUE(
        Load("test/beam\n{\ndeformVertexes autosprite2\ncull back\n{\nmap $whiteimage\nrgbGen const ( 0 1 0 )\n}\n}\n",
             desc));
    for (float y : {100.0f, 200.0f}) {
        SCOPED_TRACE(y);
        LookFrom(256, y, 128);
        OneFrame();
        ExpectNear(PixelAt(256, 332, 128), kGreen, 3, "centre");
        ExpectNear(PixelAt(256, 332, 180), kGreen, 3, "up the axis");
        EXPECT_LT(PixelAt(256, 332, 56).g, 200) << "below its end";
        EXPECT_LT(PixelAt(268, 332, 128).g, 200) << "beside it";
    }
    // From the side, the quad is seen face-on as it was.
    LookFrom(100, 332, 128, kPi / 2);
    OneFrame();
    ExpectNear(PixelAt(256, 332, 180), kGreen, 3, "from the side");
}

TEST_F(DirectiveTest, WavingSurfaceMoves) {
    // A 128 x 128 quad facing the camera at y = 300. The wave moves it toward
    // the camera (along its normal) by 32 sin(2 pi t); move lifts it by the
    // same wave.
    struct Case {
        const char* deform;
        bool alongNormal;
    } cases[] = {{"deformVertexes wave 0 sin 0 32 0 1", true}, {"deformVertexes move 0 0 1 sin 0 32 0 1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deform);
        mapc::MapDesc desc = RoomDesc();
        desc.meshes.push_back(QuadMesh("test/wave", {192, 300, 192}, {320, 300, 192}, {320, 300, 64}, {192, 300, 64}));
        ASSERT_TRUE(Load("test/wave\n{\n" + std::string(c.deform) + "\n{\nmap $whiteimage\n}\n}\n", desc));
        LookFrom(256, 64, 128);
        float depth[3];
        Rgb top[3];
        const uint32_t steps[3] = {0, 250, 500};  // clock 0, 250, 750
        for (int k = 0; k < 3; ++k) {
            Frame(steps[k]);
            DropText();
            depth[k] = DepthAt(256, 300, 128);
            top[k] = PixelAt(256, 300, 205);  // just above the quad's top edge
        }
        if (c.alongNormal) {
            EXPECT_LT(depth[1], depth[0]);  // nearer at 250 ms
            EXPECT_GT(depth[2], depth[0]);  // farther at 750 ms
        } else {
            EXPECT_FLOAT_EQ(depth[1], depth[0]);
            EXPECT_LT(top[0].r, 200) << "above at 0 ms";
            ExpectNear(top[1], kWhite, 3, "above at 250 ms: lifted over it");
            EXPECT_LT(top[2].r, 200) << "above at 750 ms";
        }
    }
}

// ---------------------------------------------------------------- sort order

TEST_F(DirectiveTest, SortOrderDecidesWhichTranslucentFaceDrawsLast) {
    // Two translucent quads that replace what lies under them (GL_ONE
    // GL_ZERO) and write no depth: the one drawn last shows. The near one is
    // red, the far one green; the near one comes first in face order.
    struct Case {
        const char* nearSort;
        const char* farSort;
        Rgb expected;
    } cases[] = {
        {"sort nearest", "sort seeThrough", kRed},
        {"sort seeThrough", "sort nearest", kGreen},
        {"sort 7", "sort 6", kRed},
        {"", "sort banner", kRed},  // "trans" without sort: additive, after banner
        {"", "sort 16", kGreen},
        {"", "", kGreen},  // one key: face order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nearSort) + " / " + c.farSort);
        mapc::MapDesc desc = RoomDesc();
        desc.meshes.push_back(QuadMesh("test/near", {192, 200, 192}, {320, 200, 192}, {320, 200, 64}, {192, 200, 64}));
        desc.meshes.push_back(QuadMesh("test/far", {192, 300, 192}, {320, 300, 192}, {320, 300, 64}, {192, 300, 64}));
        auto shader = [](const char* name, const char* sort, const char* color) {
            return std::string(name) + "\n{\nsurfaceparm trans\n" + sort + "\n{\nmap $whiteimage\nrgbGen const " +
                   color + "\nblendfunc GL_ONE GL_ZERO\n}\n}\n";
        };
        ASSERT_TRUE(
            Load(shader("test/near", c.nearSort, "( 1 0 0 )") + shader("test/far", c.farSort, "( 0 1 0 )"), desc));
        LookFrom(256, 64, 128);
        OneFrame();
        ExpectNear(Pixel(), c.expected, 3, "centre");
    }
}

TEST_F(DirectiveTest, SortAfterOpaqueDrawsLateWithoutTrans) {
    struct Case {
        const char* sort;
        int late;
    } cases[] = {{"sort decal", 1}, {"sort additive", 1}, {"sort opaque", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        mapc::MapDesc desc = RoomDesc();
        desc.meshes.push_back(QuadMesh("test/quad", {192, 200, 192}, {320, 200, 192}, {320, 200, 64}, {192, 200, 64}));
        ASSERT_TRUE(Load("test/quad\n{\n" + std::string(c.sort) + "\n{\nmap $whiteimage\n}\n}\n", desc));
        LookFrom(256, 64, 128);
        OneFrame();
        EXPECT_EQ(CountSet(world.MutableRenderer().deferredSet), c.late);
        EXPECT_EQ(static_cast<int>(world.renderer().lateFaces.size()), c.late);
        ExpectNear(Pixel(), kWhite, 3, "drawn either way");
    }
}

// ---------------------------------------------------------------- sky

// A sky shows its images at their own brightness in the finished frame: a
// texel of value v as uploaded (scaled by the texture brightness), whatever
// the frame's brightening (the sky is drawn darker by its factor first).
int SkyLevel(const World& world, int v) {
    return static_cast<int>(std::min(255.0f, std::round(static_cast<float>(v) * world.TextureBrightness())));
}

// The stencil value left at a fraction of the window.
int StencilAt(int x, int y) {
    GLubyte s = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

TEST_F(DirectiveTest, SkyBoxShowsThroughSkyFacesAndHidesBehindWalls) {
    // One colour per box image; _bk (file +y, straight ahead) is split red
    // and blue, to show that it stands upright and unmirrored.
    dir.Write("env/sky_bk.tga", SplitTga({128, 0, 0}, {0, 0, 128}));
    dir.Write("env/sky_ft.tga", SolidTga({0, 128, 0}));
    dir.Write("env/sky_rt.tga", SolidTga({128, 128, 0}));
    dir.Write("env/sky_lf.tga", SolidTga({0, 128, 128}));
    dir.Write("env/sky_up.tga", SolidTga({128, 0, 128}));
    dir.Write("env/sky_dn.tga", SolidTga({128, 128, 128}));
    struct Case {
        const char* label;
        std::string shader;
        int cloud;  // green the cloud layer adds everywhere on the dome
        bool buffers;
    } cases[] = {
        {"far box", "test/sky\n{\nsurfaceparm sky\nskyParms env/sky 128 -\n}\n", 0, true},
        {"far box, face by face", "test/sky\n{\nsurfaceparm sky\nskyParms env/sky 128 -\n}\n", 0, false},
        {"far box and a cloud layer",
         "test/sky\n{\nsurfaceparm sky\nskyParms env/sky 128 -\n{\nmap $whiteimage\nrgbGen const ( 0 0.25 0 )\n"
         "blendfunc add\n}\n}\n",
         64, true},
        {"far box and a cloud layer, face by face",
         "test/sky\n{\nsurfaceparm sky\nskyParms env/sky 2048 -\n{\nmap $whiteimage\nrgbGen const ( 0 0.25 0 )\n"
         "blendfunc add\n}\n}\n",
         64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The wall ahead and the ceiling are sky; a pillar stands before the
        // wall ahead.
        mapc::MapDesc desc = RoomDesc("test/sky");
        desc.brushes[1].texture = "test/sky";  // the ceiling
        desc.brushes.push_back(Box({224, 400, 0}, {288, 416, 256}, "test/grey"));
        ASSERT_TRUE(Load(c.shader, desc));
        ASSERT_NE(world.renderer().sky, nullptr);
        world.SetUseStaticBuffers(c.buffers);
        const int full = SkyLevel(world, 128);
        const int cloud = c.cloud;

        LookFrom(256, 64, 128);
        OneFrame();
        ExpectNear(Pixel(0.5f, 0.5f), {64 * 2, 64 * 2, 64 * 2}, 3, "the pillar hides the sky");
        ExpectNear(PixelAt(150, 512, 128), {full, cloud, 0}, 3, "ahead, left of the pillar: the left half of _bk");
        ExpectNear(PixelAt(362, 512, 128), {0, cloud, full}, 3, "ahead, right of the pillar: the right half of _bk");
        // The sky face wrote its depth: nothing behind it would show.
        EXPECT_LT(DepthAt(150, 512, 128), 1.0f);
        EXPECT_EQ(world.renderer().sky->SkiesDrawn(), 1);
        EXPECT_GE(world.renderer().sky->FacesMarked(), 1);
        // The marks are cleared again by the sky's last pass.
        const Vec2 at = Screen(150, 512, 128);
        EXPECT_EQ(StencilAt(X(at.x), Y(at.y)), 0);

        LookFrom(256, 256, 128, 0, -kPi / 2);  // straight up
        OneFrame();
        ExpectNear(Pixel(), {full, cloud, full}, 3, "up: _up");
        // Back toward -y, down at the floor: no sky face in view, no sky work.
        LookFrom(256, 448, 128, kPi, kPi / 4);
        OneFrame();
        ExpectNear(Pixel(), {128, 128, 128}, 3, "a wall that is no sky");
        EXPECT_EQ(world.renderer().sky->SkiesDrawn(), 0);
        EXPECT_EQ(world.renderer().sky->FacesMarked(), 0);
    }
}

// The sky is drawn over the pixels of the sky faces alone: what stands in
// front of them keeps its pixels, whatever was drawn before it, and the
// pixels around the sky faces are never touched by it. A quad of each kind
// (sky, then a grey one half over it) in an empty room of black walls.
TEST_F(DirectiveTest, SkyDrawsOnlyWhereItsFacesAreSeen) {
    for (const char* side : {"rt", "lf", "up", "dn", "bk", "ft"})
        dir.Write(std::string("env/red_") + side + ".tga", SolidTga({100, 0, 0}));
    dir.Write("test/black.tga", SolidTga({0, 0, 0}));
    const std::string script = "test/sky\n{\nsurfaceparm sky\nskyParms env/red 128 -\n}\n";
    mapc::MapDesc desc = Room({0, 0, 0}, {512, 512, 256}, "test/black", "test/black");
    // The sky quad at y = 400, x 128 to 256; the grey quad nearer, x 192 to 320.
    desc.meshes.push_back(QuadMesh("test/sky", {128, 400, 64}, {128, 400, 192}, {256, 400, 192}, {256, 400, 64}));
    desc.meshes.push_back(QuadMesh("test/grey", {192, 300, 64}, {192, 300, 192}, {320, 300, 192}, {320, 300, 64}));
    ASSERT_TRUE(Load(script, desc));
    ASSERT_NE(world.renderer().sky, nullptr);
    for (bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "static buffers" : "face by face");
        world.SetUseStaticBuffers(buffers);
        LookFrom(224, 32, 128);
        OneFrame();
        const int red = SkyLevel(world, 100);
        ExpectNear(PixelAt(150, 400, 128), {red, 0, 0}, 3, "the sky quad");
        ExpectNear(PixelAt(280, 300, 128), {128, 128, 128}, 3, "the grey quad in front of it");
        ExpectNear(PixelAt(210, 300, 128), {128, 128, 128}, 3, "the grey quad where it covers the sky quad");
        ExpectNear(PixelAt(100, 400, 128), {0, 0, 0}, 3, "beside the sky quad");
        ExpectNear(PixelAt(150, 400, 220), {0, 0, 0}, 3, "above the sky quad");
        EXPECT_EQ(world.renderer().sky->FacesMarked(), 1);
    }
}

// Each sky shader shows on its own faces; a far box whose six images are of
// two formats (RGB and RGBA) is drawn; a far box no file holds draws the
// shader's cloud layer over black, after one log entry.
TEST_F(DirectiveTest, EverySkyShaderOnItsOwnFaces) {
    for (const char* side : {"rt", "lf", "up", "dn", "bk", "ft"}) {
        dir.Write(std::string("env/green_") + side + ".tga", SolidTga({0, 100, 0}));
        // One RGB face (_bk, straight ahead) among five RGBA ones.
        dir.Write(std::string("env/mixed_") + side + ".tga", std::string(side) == "bk"
                                                                 ? SolidTga({0, 0, 100})
                                                                 : SplitTgaAlpha({0, 0, 100}, 255, {0, 0, 100}, 255));
    }
    const std::string script =
        "test/green\n{\nsurfaceparm sky\nskyParms env/green 128 -\n}\n"
        "test/mixed\n{\nsurfaceparm sky\nskyParms env/mixed 128 -\n}\n"
        "test/clouds\n{\nsurfaceparm sky\nskyParms env/nowhere 512 -\n{\nmap $whiteimage\n"
        "rgbGen const ( 0.5 0.25 0 )\nblendfunc add\n}\n}\n";
    // Ahead the mixed box, up the green one, to the right (file +x) the clouds.
    mapc::MapDesc desc = RoomDesc("test/mixed");
    desc.brushes[1].texture = "test/green";   // the ceiling
    desc.brushes[3].texture = "test/clouds";  // the wall at file x = 512
    LogCapture cap;
    ASSERT_TRUE(Load(script, desc));
    ASSERT_NE(world.renderer().sky, nullptr);
    EXPECT_EQ(world.renderer().sky->Count(), 3);
    const std::string entry =
        "\n[World::Shader::ParseSkyParms] no image of the FarBox \"env/nowhere\" : the sky is drawn without it";
    const size_t first = cap.Text().find(entry);
    EXPECT_NE(first, std::string::npos) << cap.Text();
    EXPECT_EQ(cap.Text().find(entry, first + 1), std::string::npos) << "logged once";
    EXPECT_EQ(cap.Text().find("cubemap"), std::string::npos) << cap.Text();
    EXPECT_EQ(cap.Text().find("Image format must be identicals"), std::string::npos) << cap.Text();

    const int level = SkyLevel(world, 100);
    struct View {
        const char* label;
        float yaw, pitch;
        Rgb want;
    } views[] = {
        {"ahead: the box of RGB and RGBA faces", 0, 0, {0, 0, static_cast<uint8_t>(level)}},
        {"up: the green box", 0, -kPi / 2 + 0.01f, {0, static_cast<uint8_t>(level), 0}},
        {"right: the cloud layer over black", kPi / 2, -0.2f, {128, 64, 0}},
    };
    for (bool buffers : {true, false}) {
        world.SetUseStaticBuffers(buffers);
        for (const View& v : views) {
            SCOPED_TRACE(v.label);
            LookFrom(256, 256, 128, v.yaw, v.pitch);
            OneFrame();
            ExpectNear(Pixel(), v.want, 3, buffers ? "static buffers" : "face by face");
        }
    }
    // Ahead and up at once: two skies in one frame, each on its faces.
    LookFrom(256, 256, 128, 0, -kPi / 6);
    OneFrame();
    EXPECT_GE(world.renderer().sky->SkiesDrawn(), 2);
    ExpectNear(PixelAt(256, 512, 200), {0, 0, static_cast<uint8_t>(level)}, 3, "the wall ahead");
    ExpectNear(PixelAt(256, 420, 256), {0, static_cast<uint8_t>(level), 0}, 3, "the ceiling");
}

// ---------------------------------------------------------------- fog

TEST_F(DirectiveTest, FogDarkensWithTheDepthSeenThroughIt) {
    // Black fog filling the room, opaque after 1024 units; the wall ahead is
    // white and a white pillar stands nearer. The camera stands in the fog,
    // then outside it behind a window of clear air.
    dir.Write("test/white.tga", SolidTga({128, 128, 128}));
    const std::string script = "test/fog\n{\nsurfaceparm trans\nsurfaceparm nonsolid\nfogparms ( 0 0 0 ) 1024\n}\n";
    for (bool withFog : {false, true}) {
        SCOPED_TRACE(withFog ? "fog" : "no fog");
        mapc::MapDesc desc = Room({0, 0, 0}, {512, 1024, 256}, "test/white", "test/white");
        desc.brushes.push_back(Box({96, 300, 0}, {160, 316, 256}, "test/white"));  // the pillar, at x 96..160
        mapc::BoxBrush fog = Box({0, 200, 0}, {512, 1024, 256}, "test/fog", mapc::kSurfSeeThrough);
        fog.contents = 0;
        desc.brushes.push_back(fog);
        dir.Write("scripts/test.shader", script);
        mapc::CompileOptions options;
        options.threads = 2;
        mapc::BspFile file = mapc::Compile(desc, options);
        if (withFog) {
            // The effects record of the fog brush: the last brush of the map
            // that carries the fog texture.
            int32_t fogTexture = -1;
            for (int32_t t = 0; t < file.Count<bsp::TexInfo>(bsp::kTextures); ++t)
                if (std::string(file.Get<bsp::TexInfo>(bsp::kTextures, t).name) == "test/fog") fogTexture = t;
            int32_t brush = -1;
            for (int32_t b = 0; b < file.Count<bsp::Brush>(bsp::kBrushes); ++b)
                if (file.Get<bsp::Brush>(bsp::kBrushes, b).texture == fogTexture) brush = b;
            ASSERT_GE(brush, 0);
            file.AddEffect("test/fog", brush, 0);
        }
        ASSERT_TRUE(LoadRecords(file));
        ASSERT_EQ(world.renderer().fog != nullptr, withFog);

        // Inside the fog, at y = 800: the wall ahead lies 224 units away.
        LookFrom(256, 800, 128);
        OneFrame();
        const Rgb inside = Pixel();
        // Toward the side of the view the wall lies at the same depth and
        // farther along the line of sight: 285 units at x = 80.
        const Rgb aside = PixelAt(80, 1024, 128);
        // Outside, at y = 100, looking through 100 units of clear air: the
        // pillar lies 100 units into the fog, the wall ahead 824.
        LookFrom(256, 100, 128);
        OneFrame();
        const Rgb pillar = PixelAt(128, 300, 128);
        const Rgb wall = PixelAt(300, 1024, 128);
        if (!withFog) {
            for (const Rgb& c : {inside, aside, pillar, wall}) ExpectNear(c, kWhite, 3, "clear air");
            continue;
        }
        // 255 covered by d / 1024: the ramps hold the cover in steps, so the
        // figures hold within a few levels.
        ExpectNear(inside, {200, 200, 200}, 12, "224 units of fog");
        ExpectNear(aside, {184, 184, 184}, 6, "285 units of fog, aside");
        EXPECT_LT(aside.r + 8, inside.r) << "the distance, not the depth";
        ExpectNear(pillar, {225, 225, 225}, 12, "the pillar, 100 units in");
        ExpectNear(wall, {50, 50, 50}, 15, "the far wall, 824 units in");
        EXPECT_GT(pillar.r, inside.r);
        EXPECT_GT(inside.r, wall.r);
    }
}

TEST(FogVolumes, LengthInsideABox) {
    FogVolumes::Volume v;
    // The box 0 <= x, y, z <= 10 as six planes with the inside behind them.
    v.planes = {Plane(1, 0, 0, -10), Plane(-1, 0, 0, 0),  Plane(0, 1, 0, -10),
                Plane(0, -1, 0, 0),  Plane(0, 0, 1, -10), Plane(0, 0, -1, 0)};
    struct Case {
        Vec3 a, b;
        float length;
    } cases[] = {
        {{5, 5, 5}, {5, 5, 8}, 3},                         // inside
        {{5, 5, -5}, {5, 5, 5}, 5},                        // entering
        {{5, 5, -5}, {5, 5, 20}, 10},                      // through
        {{20, 5, 5}, {30, 5, 5}, 0},                       // beside
        {{-5, -5, 5}, {15, 15, 5}, 10 * std::sqrt(2.0f)},  // corner to corner
        {{-5, 5, 5}, {5, 20, 5}, 0},                       // passes by the corner
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FogVolumes::LengthInside(v, c.a, c.b), c.length, 1e-3f)
            << c.a.x << " " << c.a.y << " " << c.a.z << " to " << c.b.x << " " << c.b.y << " " << c.b.z;
}

}  // namespace
}  // namespace rendertest
