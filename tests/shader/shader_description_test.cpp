// The parse alone gives a description: the stages' image names (map,
// clampMap, animMap with its rate) and the sky boxes' base names, as the
// script writes them, with no image made and no file looked up; the
// binding then makes them, and writes its entries where the lines of the
// script meet them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/platform.h"
#include "script_fixture.h"
#include "support/gl_context.h"
#include "script_texts.h"
#include "support/tga_bytes.h"

namespace {

const std::string kScript = Lines({
    "fx/all",                                   // 1
    "{",                                        // 2
    "\tskyParms env/far 128 env/near",          // 3
    "\t{",                                      // 4
    "\t\tmap textures/a.tga",                   // 5: the file is a.jpg
    "\t\tmap $lightmap",                        // 6: after a map: the binding's to refuse
    "\t}",                                      // 7
    "\t{",                                      // 8
    "\t\tclampMap textures/b",                  // 9
    "\t}",                                      // 10
    "\t{",                                      // 11
    "\t\tanimMap 5 textures/c.tga textures/d",  // 12
    "\t}",                                      // 13
    "}",                                        // 14
});

// Every file the script names is there, so that a parse that looked any up
// or loaded any would be seen doing it.
void WriteImages(TempDir& dir) {
    for (const char* name : {"textures/a.jpg", "textures/b.tga", "textures/c.tga", "textures/d.tga"})
        dir.Write(name, Image2x2());
    for (const char* base : {"env/far", "env/near"})
        for (const char* face : {"_rt", "_lf", "_bk", "_ft", "_up", "_dn"})
            dir.Write(std::string(base) + face + ".tga", Image2x2());
}

TEST(ShaderDescription, TheParseAloneMakesNoImageAndReadsNoFile) {
    ASSERT_TRUE(EnsureGlContext());
    TempDir dir;
    WriteImages(dir);
    Shader shader;
    bool parsed = false, context = true;
    std::string log;
    // On a thread of its own, where no OpenGL context is current.
    std::thread([&] {
        context = plat::AnyContextCurrent();
        LogCapture cap;
        parsed = shader.Parse(kScript, "scripts/all.shader", "fx/all", 1, -1, Shader::ParseLog::kHold);
        log = cap.Text();
    }).join();
    ASSERT_FALSE(context);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(log, "");
    EXPECT_EQ(shader.log, "");

    EXPECT_TRUE(shader.skyParms);
    EXPECT_EQ(shader.cloudHeight, 128.0f);
    ASSERT_EQ(shader.skyBoxes.size(), 2u);
    EXPECT_TRUE(shader.skyBoxes[0].far);
    EXPECT_EQ(shader.skyBoxes[0].base, "env/far");
    EXPECT_FALSE(shader.skyBoxes[1].far);
    EXPECT_EQ(shader.skyBoxes[1].base, "env/near");
    EXPECT_EQ(shader.farBox, nullptr);
    EXPECT_EQ(shader.nearBox, nullptr);

    struct Want {
        StageImage::Kind kind;
        int line;
        std::vector<std::string> names;
        float frequency;
        uint8_t flag;
    };
    const std::vector<std::vector<Want>> stages = {
        {{StageImage::kMap, 5, {"textures/a.tga"}, 0, 0}, {StageImage::kMap, 6, {}, 0, Stage::kLightmap}},
        {{StageImage::kClampMap, 9, {"textures/b"}, 0, 0}},
        {{StageImage::kAnimMap, 12, {"textures/c.tga", "textures/d"}, 5, 0}},
    };
    ASSERT_EQ(shader.stages.size(), stages.size());
    for (size_t s = 0; s < stages.size(); ++s) {
        SCOPED_TRACE("stage " + std::to_string(s + 1));
        const Stage& stage = *shader.stages[s];
        EXPECT_EQ(stage.map, nullptr);
        EXPECT_EQ(stage.flags, 0);
        ASSERT_EQ(stage.images.size(), stages[s].size());
        for (size_t i = 0; i < stages[s].size(); ++i) {
            const StageImage& got = stage.images[i];
            EXPECT_EQ(got.kind, stages[s][i].kind);
            EXPECT_EQ(got.line, stages[s][i].line);
            EXPECT_EQ(got.names, stages[s][i].names);
            EXPECT_EQ(got.frequency, stages[s][i].frequency);
            EXPECT_EQ(got.flag, stages[s][i].flag);
            EXPECT_EQ(got.error, "");
        }
    }
}

// Bound through the shader search, the description gives what the script
// asks for, and the entries of the images and of the parse come in the
// order of the script's lines: an image that cannot be loaded is logged
// before the warnings of the lines after it, and its stage is dropped at
// its end.
TEST(ShaderDescription, TheBindingMakesTheImagesAndLogsInTheScriptsOrder) {
    ASSERT_TRUE(EnsureGlContext());
    {
        ScriptFixture f;
        WriteImages(f.dir);
        f.Script("all.shader", kScript);
        const Shader* shader = f.Load("fx/all");
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(f.log, Warning(6, "This stage has already a map"));
        ASSERT_EQ(shader->stages.size(), 3u);
        EXPECT_NE(shader->stages[0]->map, nullptr);
        EXPECT_EQ(shader->stages[0]->flags, 0);
        EXPECT_NE(shader->stages[1]->map, nullptr);
        EXPECT_TRUE(shader->stages[1]->clamp);
        EXPECT_NE(shader->stages[2]->map, nullptr);
        EXPECT_NE(shader->farBox, nullptr);
        EXPECT_NE(shader->nearBox, nullptr);
    }
    {
        ScriptFixture f;
        f.Script("gone.shader", Lines({"fx/gone", "{", "\t{", "\t\tmap textures/gone.tga", "\t\tmap $lightmap",
                                       "\t\trgbGen bogus", "\t}", "\t{", "\t\tmap $whiteimage", "\t}", "}"}));
        const Shader* shader = f.Load("fx/gone");
        ASSERT_NE(shader, nullptr);
        const std::string image = f.log.substr(0, f.log.find("\n- WARNING -"));
        EXPECT_NE(image.find("textures/gone.tga"), std::string::npos) << f.log;
        EXPECT_EQ(f.log.substr(image.size()),
                  Warning(4, "failed to read a map") + Warning(6, "unknow [Channel]Gen func") +
                      "\n[World::Shader::Parse] stage 1 of \"fx/gone\" dropped : image \"textures/gone.tga\" "
                      "cannot be loaded");
        ASSERT_EQ(shader->stages.size(), 1u);
        EXPECT_EQ(shader->stages[0]->flags, Stage::kWhiteImage);
        EXPECT_EQ(shader->droppedStages, 1);
    }
}

}  // namespace
