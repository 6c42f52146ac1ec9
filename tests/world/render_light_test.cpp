// Texture and light kept in range until the frame is finished: a wall of a
// compiled room whose light-map pages are all one stored colour, drawn by
// both renderers and brightened by the World's frame factor. Before, each of
// texture and light map was doubled and clamped on upload, so every texel
// above half brightness reached the same white, and a bright light map
// turned towards white or yellow.
#include <gtest/gtest.h>

#include <string>

#include "render_scene.h"

namespace rendertest {
namespace {

class LightTest : public RenderTest {
protected:
    // The room with the wall ahead textured by texel (no image when
    // textured is false), every light-map texel stored as light.
    ::testing::AssertionResult LoadWall(Rgb texel, Rgb light, bool textured = true) {
        if (textured) dir.Write("test/wall.tga", SolidTga(texel));
        mapc::MapDesc desc = Room({0, 0, 0}, {256, 512, 256}, "test/side", "test/wall");
        mapc::BspFile file;
        try {
            mapc::CompileOptions options;
            options.threads = 2;
            file = mapc::Compile(desc, options);
        } catch (const ErrMsg& e) {
            return ::testing::AssertionFailure() << "compile: " << e.Message();
        }
        std::vector<uint8_t>& pages = file.lumps[bsp::kLightmaps];
        if (pages.empty()) return ::testing::AssertionFailure() << "no light map";
        for (size_t i = 0; i + 2 < pages.size(); i += 3) {
            pages[i] = static_cast<uint8_t>(light.r);
            pages[i + 1] = static_cast<uint8_t>(light.g);
            pages[i + 2] = static_cast<uint8_t>(light.b);
        }
        return LoadRecords(file);
    }

    // The centre of the wall in a frame of each renderer; both must agree.
    Rgb Centre() {
        Rgb seen[2];
        for (bool buffers : {false, true}) {
            world.SetUseStaticBuffers(buffers);
            Look(FromFile(128, 64, 128));
            Frame(16);
            DropText();
            seen[buffers ? 1 : 0] = Pixel();
        }
        ExpectNear(seen[1], seen[0], 1, "from the buffers against face by face");
        return seen[0];
    }
};

// What the wall showed when texture and light map were each doubled and
// clamped on upload.
int Before(int texel, int light) { return std::min(255, 2 * texel) * std::min(255, 2 * light) / 255; }

TEST_F(LightTest, BrightTexelsKeepTheirDifferenceUnderADimLight) {
    // Light 32 is uploaded as 64: the wall shows texel x 64 / 255, doubled.
    struct Case {
        int texel;
        int expected;
    } cases[] = {{240, 120}, {200, 100}};
    int shown[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE("texel " + std::to_string(c.texel));
        ASSERT_TRUE(LoadWall({c.texel, c.texel, c.texel}, {32, 32, 32}));
        const Rgb got = Centre();
        ExpectNear(got, {c.expected, c.expected, c.expected}, 3, "centre");
        shown[k] = got.r;
        EXPECT_EQ(Before(c.texel, 32), 64);  // both were the same clamped grey
    }
    EXPECT_GE(shown[0] - shown[1], 16) << "240 and 200 drawn " << shown[0] << " and " << shown[1];
}

TEST_F(LightTest, MidGreyTextureDrawsAsBefore) {
    // The default factors: a texel of 128 under any light map is what the
    // two doublings on upload gave, within a few levels.
    for (int light : {16, 32, 64, 100, 127}) {
        SCOPED_TRACE("light " + std::to_string(light));
        ASSERT_TRUE(LoadWall({128, 128, 128}, {light, light, light}));
        const int before = Before(128, light);
        ExpectNear(Centre(), {before, before, before}, 3, "centre");
    }
}

TEST_F(LightTest, BrightLightMapKeepsItsHue) {
    // Stored (200, 100, 25): doubled and clamped per component it was
    // (255, 200, 50), yellow; scaled as a whole it stays at 8 : 4 : 1.
    ASSERT_TRUE(LoadWall({128, 128, 128}, {200, 100, 25}));
    const Rgb got = Centre();
    ExpectNear(got, {255, 128, 32}, 3, "centre");
    EXPECT_NEAR(static_cast<double>(got.r) / got.g, 2.0, 0.05) << got;
    EXPECT_NEAR(static_cast<double>(got.g) / got.b, 4.0, 0.2) << got;
}

TEST_F(LightTest, FaceWithoutTextureShowsItsLightMapAsBefore) {
    // No image and no shader for the wall: its light map alone, doubled on
    // upload, for every frame factor.
    struct Case {
        Rgb light;
        float factor;
    } cases[] = {
        {{40, 80, 20}, 2.0f},
        {{40, 80, 20}, 3.0f},
        {{100, 30, 60}, 1.0f},
        {{100, 30, 60}, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor));
        world.SetFrameBrightness(c.factor);
        ASSERT_TRUE(LoadWall({0, 0, 0}, c.light, false));
        ExpectNear(Centre(), {2 * c.light.r, 2 * c.light.g, 2 * c.light.b}, 3, "centre");
    }
}

TEST_F(LightTest, FrameFactorScalesTheLitWall) {
    // Texel 128 under light 32 (uploaded 64) is 32 before the frame's pass.
    struct Case {
        float factor;
        int expected;
    } cases[] = {{1.0f, 32}, {1.5f, 48}, {2.0f, 64}, {3.0f, 96}, {4.0f, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor));
        world.SetFrameBrightness(c.factor);
        ASSERT_TRUE(LoadWall({128, 128, 128}, {32, 32, 32}));
        ExpectNear(Centre(), {c.expected, c.expected, c.expected}, 3, "centre");
    }
}

}  // namespace
}  // namespace rendertest
