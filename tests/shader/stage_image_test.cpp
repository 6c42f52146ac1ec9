// Directives that create textures: map, clampMap, animMap and the sky boxes
// of skyParms, with real image files on a headless OpenGL context; stages
// whose image cannot be loaded are dropped.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "script_fixture.h"
#include "support/gl_context.h"
#include "script_texts.h"
#include "support/tga_bytes.h"

namespace {

// A path of about length characters under textures/, split into folders
// so that no single name grows past what a file system takes.
std::string LongPath(size_t length, char fill) {
    // Starts from the 9 characters of "textures/". While more than 60 are still to come, a folder
    // of 50 letters and a slash is added: for a length of 100 the path grows from 9 to 60 and the
    // loop ends.
    std::string path = "textures/";
    while (path.size() + 60 < length) path += std::string(50, fill) + "/";
    // Fills the path to exactly length, with 4 characters kept for ".tga": 100 - 60 - 4 gives 36
    // letters. The subtraction is unsigned, so length must be at least 13.
    path += std::string(length - path.size() - 4, fill) + ".tga";
    return path;
}

struct ImageCase {
    const char* label;
    // All are written with the same 2 x 2 picture, so only their names matter.
    std::vector<std::string> images;    // files written before the look-up
    std::string shaderLines;            // lines of the definition after its "{"
    // Looked for one by one, in no set order. An empty list is stricter: the log must then be
    // empty.
    std::vector<std::string> warnings;  // entries the log must hold (warnings and others)
    // Called without a null test, so a case cannot leave it out.
    std::function<void(const Shader&)> check;
};

class StageImages : public ::testing::Test {
protected:
    // Runs before the test body. Without a context the ASSERT fails and googletest does not run
    // the body, which makes real textures.
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()); }
};

// Gives the stage's map as an animation, or nullptr when there is no map or it is of another kind.
// The kind has to be compared before the cast, since static_cast checks nothing at run time.
const TexAnim* Anim(const Stage& s) {
    return s.map && s.map->GetKind() == TexAnim::kKindAnimated ? static_cast<const TexAnim*>(s.map.get()) : nullptr;
}

TEST_F(StageImages, MapAnimMapAndSkyBoxes) {
    std::string sixteen, twenty;
    std::vector<std::string> sixteenFiles;
    for (int i = 0; i < 20; ++i) {
        std::string name = "anim/f" + std::to_string(i) + ".tga";
        // Frames 16 to 19 are named in the script but have no file. If animMap tried to load a
        // seventeenth path it would fail, and the stage would be dropped.
        if (i < 16) sixteenFiles.push_back(name);
        // The leading space lets the list be appended straight after the frequency.
        twenty += " " + name;
    }
    std::vector<std::string> longFrames = {LongPath(100, 'a'), LongPath(100, 'b'), LongPath(100, 'c')};
    // Twenty paths of 150 characters; only the first 16 exist.
    std::string twentyLong;
    std::vector<std::string> sixteenLong;
    for (int i = 0; i < 20; ++i) {
        // A different letter for each path, 'a' to 't', keeps the twenty names apart.
        std::string path = LongPath(150, static_cast<char>('a' + i));
        if (i < 16) sixteenLong.push_back(path);
        twentyLong += " " + path;
    }
    const std::string longMap = LongPath(200, 'm');

    const ImageCase cases[] = {
        {"map with an image file",
         {"textures/wall.tga"},
         "{\nmap textures/wall.tga\n}",
         {},
         [](const Shader& s) {
             ASSERT_NE(s.stages[0]->map, nullptr);
             // 0 is the kind of a single picture; an animation has TexAnim::kKindAnimated.
             EXPECT_EQ(s.stages[0]->map->GetKind(), 0u);
             EXPECT_EQ(s.stages[0]->map->GetTarget(), uint32_t(GL_TEXTURE_2D));
             EXPECT_TRUE(s.stages[0]->map->IsValid());
             // An image from a file sets no flag, unlike $lightmap and $whiteimage.
             EXPECT_EQ(s.stages[0]->flags, 0);
         }},
        {"map with a path of 200 characters",
         {longMap},
         "{\nmap " + longMap + "\n}",
         {},
         [](const Shader& s) { EXPECT_NE(s.stages[0]->map, nullptr); }},
        // A stage whose image cannot be loaded is dropped.
        {"map with a missing file drops its stage",
         {"textures/wall.tga"},
         "{\nmap textures/none.tga\nblendfunc add\n}\n{\nmap textures/wall.tga\n}",
         {Warning(4, "failed to read a map"),
          "\n[World::Shader::Parse] stage 1 of \"img\" dropped : image \"textures/none.tga\" cannot be loaded"},
         [](const Shader& s) {
             // Two stages were written and one is left, so stages[0] is now the second, with
             // wall.tga. The log counts stages from 1, so the dropped one is "stage 1".
             ASSERT_EQ(s.stages.size(), 1u);
             EXPECT_NE(s.stages[0]->map, nullptr);
             EXPECT_EQ(s.droppedStages, 1);
             EXPECT_FALSE(s.DrawsAsUnbound());
         }},
        {"a shader whose only stage is dropped draws as unbound",
         {},
         "{\nclampMap textures/none.tga\n}",
         {Warning(4, "failed to read a map"),
          "\n[World::Shader::Parse] stage 1 of \"img\" dropped : image \"textures/none.tga\" cannot be loaded"},
         [](const Shader& s) {
             EXPECT_TRUE(s.stages.empty());
             // The lookup still returns the shader, though no stage is left in it; this query is
             // what tells the two states apart.
             EXPECT_TRUE(s.DrawsAsUnbound());
         }},
        {"clampMap with an image file",
         {"textures/wall.tga"},
         "{\nclampMap textures/wall.tga\n}",
         {},
         [](const Shader& s) {
             ASSERT_NE(s.stages[0]->map, nullptr);
             EXPECT_TRUE(s.stages[0]->clamp);
             // clampMap leaves mipmaps on; only the nomipmaps of the next case turns them off.
             EXPECT_TRUE(s.stages[0]->mipmaps);
         }},
        {"nomipmaps reaches the stages after it",
         {"textures/wall.tga"},
         "nomipmaps\n{\nmap textures/wall.tga\n}",
         {},
         [](const Shader& s) {
             ASSERT_NE(s.stages[0]->map, nullptr);
             EXPECT_FALSE(s.stages[0]->mipmaps);
             EXPECT_FALSE(s.stages[0]->clamp);
         }},
        {"image names compared without regard to case",
         {"Textures/Mixed/Wall.TGA", "anim/F1.tga", "anim/f2.tga"},
         "{\nmap textures/MIXED/wall.tga\n}\n{\nanimMap 1 ANIM/f1.tga Anim/F2.TGA\n}",
         {},
         [](const Shader& s) {
             ASSERT_EQ(s.stages.size(), 2u);
             EXPECT_NE(s.stages[0]->map, nullptr);
             ASSERT_NE(Anim(*s.stages[1]), nullptr);
             EXPECT_EQ(Anim(*s.stages[1])->frameCount, 2);
         }},
        {"map then animMap keeps the first",
         {"a.tga", "b.tga"},
         "{\nmap a.tga\nanimMap 2 a.tga b.tga\n}",
         {Warning(5, "This stage has already a map")},
         [](const Shader& s) { EXPECT_EQ(s.stages[0]->map->GetKind(), 0u); }},
        {"animMap then map keeps the first",
         {"a.tga", "b.tga"},
         "{\nanimMap 2 a.tga b.tga\nmap a.tga\n}",
         {Warning(5, "This stage has already a map")},
         [](const Shader& s) {
             const TexAnim* anim = Anim(*s.stages[0]);
             ASSERT_NE(anim, nullptr);
             EXPECT_EQ(anim->frameCount, 2);
             // The rate is the script's frequency divided by 1000: 2 becomes 0.002.
             EXPECT_FLOAT_EQ(anim->rate, 0.002f);
         }},
        {"animMap takes the first 16 of 20 paths",
         sixteenFiles,
         "{\nanimMap 10" + twenty + "\n}",
         {},
         [](const Shader& s) {
             const TexAnim* anim = Anim(*s.stages[0]);
             ASSERT_NE(anim, nullptr);
             // The last four paths are left out without a word, as this case allows no log entry.
             EXPECT_EQ(anim->frameCount, 16);
             EXPECT_FLOAT_EQ(anim->rate, 0.01f);
         }},
        {"animMap with paths longer than 63 characters",
         longFrames,
         "{\nanimMap 1 " + longFrames[0] + " " + longFrames[1] + " " + longFrames[2] + "\n}",
         {},
         [](const Shader& s) {
             const TexAnim* anim = Anim(*s.stages[0]);
             ASSERT_NE(anim, nullptr);
             EXPECT_EQ(anim->frameCount, 3);
         }},
        {"animMap with 20 long paths",
         sixteenLong,
         "{\nanimMap 1" + twentyLong + "\n}",
         {},
         [](const Shader& s) {
             const TexAnim* anim = Anim(*s.stages[0]);
             ASSERT_NE(anim, nullptr);
             // The line is 9 + 20 x 151 = 3029 characters long, and none of its first 16 paths may
             // be cut or lost.
             EXPECT_EQ(anim->frameCount, 16);
         }},
        {"animMap with a negative frequency",
         {"a.tga", "b.tga"},
         "{\nanimMap -5 a.tga b.tga\n}",
         {},
         [](const Shader& s) {
             const TexAnim* anim = Anim(*s.stages[0]);
             ASSERT_NE(anim, nullptr);
             // A frequency below zero gives a rate of 0, not -0.005, and the stage is kept.
             EXPECT_EQ(anim->rate, 0.0f);
         }},
        {"animMap with a missing frame drops its stage, naming the frame",
         {"a.tga"},
         "{\nanimMap 2 a.tga gone.tga\n}",
         {Warning(4, "failed to read a map"),
          "\n[World::Shader::Parse] stage 1 of \"img\" dropped : image \"gone.tga\" cannot be loaded"},
         [](const Shader& s) { EXPECT_TRUE(s.stages.empty()); }},
        {"the sky box of skyParms from its six images",
         {"env/sky_rt.tga", "env/sky_lf.tga", "env/sky_bk.tga", "env/sky_ft.tga", "env/sky_up.tga", "env/sky_dn.tga"},
         "skyParms env/sky 128 -",
         {},
         [](const Shader& s) {
             ASSERT_NE(s.farBox, nullptr);
             EXPECT_TRUE(s.farBox->IsValid());
             EXPECT_EQ(s.cloudHeight, 128.0f);
             EXPECT_TRUE(s.skyParms);
             // skyParms alone makes the shader a sky; the script has no surfaceParm sky.
             EXPECT_TRUE(s.IsSky());
         }},
        {"a sky box with an image missing",
         {"env/sky_rt.tga", "env/sky_lf.tga", "env/sky_bk.tga", "env/sky_ft.tga", "env/sky_up.tga"},
         "skyParms env/sky 128 -",
         {Warning(3, "cannot load a FarBox cubemap")},
         [](const Shader& s) { EXPECT_EQ(s.cloudHeight, 0.0f); }},

        // A box none of whose images are there is left out with one entry;
        // the rest of the line is read, and a second line is accepted.
        {"far box by name",
         {},
         "skyParms env/space 64 -\nskyParms - 32 -",
         {"\n[World::Shader::ParseSkyParms] no image of the FarBox \"env/space\" : the sky is drawn without it"},
         [](const Shader& s) {
             // With none of the six images there, the line is still carried out without the box.
             // With one of six missing, as in the case before these, the line gets a warning and
             // cloudHeight stays 0.
             EXPECT_EQ(s.farBox, nullptr);
             EXPECT_EQ(s.nearBox, nullptr);
             // The height of the second skyParms replaces the 64 of the first.
             EXPECT_EQ(s.cloudHeight, 32.0f);
         }},
        {"near box by name",
         {},
         "skyParms - 64 env/space",
         {"\n[World::Shader::ParseSkyParms] no image of the NearBox \"env/space\" : the sky is drawn without it"},
         [](const Shader& s) {
             EXPECT_EQ(s.farBox, nullptr);
             EXPECT_EQ(s.nearBox, nullptr);
             EXPECT_EQ(s.cloudHeight, 64.0f);
         }},
    };
    for (const ImageCase& c : cases) {
        ScriptFixture f;
        for (const std::string& image : c.images) f.dir.Write(image, Image2x2());
        f.Script("i.shader", "img\n{\n" + c.shaderLines + "\n}\n");
        const Shader* shader = f.Load("img");
        // Ends the whole test on failure, since everything after the log checks needs the pointer.
        ASSERT_NE(shader, nullptr) << c.label << f.log;
        for (const std::string& w : c.warnings) EXPECT_NE(f.log.find(w), std::string::npos) << c.label << f.log;
        // Nothing else comes from the parser.
        size_t warnings = 0;
        // Counts the parser's warnings in the whole log, going on one character after each hit.
        for (size_t at = f.log.find("- WARNING -"); at != std::string::npos; at = f.log.find("- WARNING -", at + 1))
            ++warnings;
        size_t expected = 0;
        // Adds 1 for an entry with the marker and 0 for one without. The missing-file case lists a
        // warning and a "dropped" entry, so it expects 1.
        for (const std::string& w : c.warnings) expected += w.find("- WARNING -") != std::string::npos;
        EXPECT_EQ(warnings, expected) << c.label << f.log;
        // Entries without the marker escape the count above, so a case that expects nothing
        // compares the whole log. Where something is expected, further unmarked entries are let
        // through.
        if (c.warnings.empty()) {
            EXPECT_EQ(f.log, "") << c.label;
        }
        SCOPED_TRACE(c.label);
        // Some checks index stages[0] at once, so a new case whose stage may be dropped has to
        // test the size first.
        c.check(*shader);
    }
}

}  // namespace
