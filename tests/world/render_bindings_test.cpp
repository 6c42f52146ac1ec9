// What a texture name of the map draws as, seen on the screen of a small
// compiled room: a script's shader in place of an image of the same name, a
// face hidden by the surface flags of its texture entry, and a stage image
// named without an extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "render_scene.h"
#include "render/face.h"
#include "materials/material.h"

namespace rendertest {
namespace {

// The colour that stands out in a pixel: 'r', 'g' or 'b' when one channel
// is bright and the two others dark, else '?'. The tests tell images apart
// by it, whatever brightness the frame gives them.
char Dominant(Rgb c) {
    const int values[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
        if (values[k] > 90 && values[(k + 1) % 3] < 40 && values[(k + 2) % 3] < 40) return "rgb"[k];
    return '?';
}

const std::string kGreenStage = "test/wall\n{\n\t{\n\t\tmap test/green.tga\n\t}\n}\n";

TEST_F(RenderTest, AScriptsShaderDrawsInPlaceOfAnImageOfTheSameName) {
    struct Case {
        const char* label;
        std::string script;  // scripts/test.shader, when not empty
        bool wallImage;      // test/wall.tga, the picture an editor shows for the name
        char expected;
    } cases[] = {
        {"image only", "", true, 'r'},
        {"script only", kGreenStage, false, 'g'},
        {"script and image of the same name: the script's shader", kGreenStage, true, 'g'},
        {"a definition that fails to parse leaves the name to its image", "test/wall extra\n{\n}\n", true, 'r'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir scene;
        if (c.wallImage) scene.Write("test/wall.tga", SolidTga({200, 0, 0}));
        scene.Write("test/green.tga", SolidTga({0, 120, 0}));
        if (!c.script.empty()) scene.Write("scripts/test.shader", c.script);
        LogCapture cap;
        ASSERT_TRUE(LoadCompiled(Room({0, 0, 0}, {256, 512, 256}, "test/side", "test/wall")));
        Look(FromFile(128, 64, 128));
        Frame(16);
        const Rgb centre = Pixel();
        EXPECT_EQ(Dominant(centre), c.expected) << centre;
        DropText();
        // The summary keeps its form; the counts follow the binding.
        const bool shader = c.expected == 'g';
        EXPECT_NE(cap.Text().find("\n[World::LoadTextures] 2 textures : " + std::string(shader ? "0" : "1") +
                                  " images, " + (shader ? "1" : "0") + " shaders, 1 unbound"),
                  std::string::npos)
            << cap.Text();
    }
}

TEST_F(RenderTest, FacesOfAnEntryFlaggedNoDrawAreNeitherDrawnNorCounted) {
    // A red box floats between the eye and the blue wall ahead.
    dir.Write("test/blue.tga", SolidTga({0, 0, 120}));
    dir.Write("test/red.tga", SolidTga({120, 0, 0}));
    int plainFaces[2] = {0, 0};  // by renderer, with the box drawn
    for (int flags : {0, mapc::kSurfNoDraw, mapc::kSurfNoDraw | 0x100}) {
        mapc::MapDesc desc = Room({0, 0, 0}, {256, 512, 256}, "test/side", "test/blue");
        mapc::BoxBrush box;
        box.min = {64, 200, 64};
        box.max = {192, 232, 192};
        box.texture = "test/red";
        box.surfaceFlags = flags;
        desc.brushes.push_back(box);
        ASSERT_TRUE(LoadCompiled(desc));
        int flagged = 0;
        for (int32_t i = 0; i < world.renderer().faceCount; ++i)
            if (world.renderer().faces[i] && world.renderer().faces[i]->material &&
                world.renderer().faces[i]->material->IsNoDraw())
                ++flagged;
        EXPECT_EQ(flagged, flags ? 6 : 0);
        for (bool buffers : {true, false}) {
            SCOPED_TRACE(std::string(buffers ? "static buffers" : "face by face") + ", flags " + std::to_string(flags));
            world.SetUseStaticBuffers(buffers);
            Look(FromFile(128, 64, 128));
            Frame(16);
            EXPECT_EQ(Dominant(Pixel()), flags ? 'b' : 'r') << Pixel();
            int& plain = plainFaces[buffers ? 0 : 1];
            if (!flags) {
                plain = stats.faces;
            } else {
                // The box's six faces lie in leafs the eye sees: all six go
                // from the count.
                EXPECT_EQ(stats.faces, plain - 6);
                for (int32_t i = 0; i < world.renderer().faceCount; ++i) {
                    if (world.renderer().faces[i] && world.renderer().faces[i]->material &&
                        world.renderer().faces[i]->material->IsNoDraw()) {
                        EXPECT_FALSE(world.renderer().drawnSet.IsSet(i)) << "face " << i;
                    }
                }
            }
            DropText();
        }
    }
}

TEST_F(RenderTest, AStageImageNamedWithoutAnExtensionIsFoundUnderEach) {
    const std::string script =
        "test/wall\n{\n\t{\n\t\tmap test/green\n\t}\n}\n"
        "test/frames\n{\n\t{\n\t\tanimMap 1 test/green test/green\n\t}\n}\n";
    std::string green;
    for (int i = 0; i < 64; ++i) green += std::string{0, static_cast<char>(120), 0};
    pngtest::PngImageDesc png;
    png.width = png.height = 8;
    png.rows = green;
    const struct {
        const char* file;
        std::string bytes;
    } shipped[] = {
        {"test/green.tga", SolidTga({0, 120, 0})},
        {"test/green.jpg", jpegtest::WriteJpeg(8, 8, 3, green, 95)},
        {"test/green.png", pngtest::WritePng(png)},
    };
    for (const auto& s : shipped) {
        SCOPED_TRACE(s.file);
        TempDir scene;
        scene.Write(s.file, s.bytes);
        scene.Write("scripts/test.shader", script);
        for (const char* wall : {"test/wall", "test/frames"}) {
            SCOPED_TRACE(wall);
            LogCapture cap;
            ASSERT_TRUE(LoadCompiled(Room({0, 0, 0}, {256, 512, 256}, "test/side", wall)));
            Look(FromFile(128, 64, 128));
            Frame(16);
            EXPECT_EQ(Dominant(Pixel()), 'g') << Pixel();
            EXPECT_EQ(cap.Text().find("Unhandled image file format"), std::string::npos) << cap.Text();
            EXPECT_EQ(cap.Text().find("dropped"), std::string::npos) << cap.Text();
            DropText();
        }
    }
}

}  // namespace
}  // namespace rendertest
