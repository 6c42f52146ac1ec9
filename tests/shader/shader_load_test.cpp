// Looking a shader up in scripts/*.shader and parsing its definition: the
// shape of a definition, stages, levels, the two error levels and the search
// over several files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "script_fixture.h"

namespace {

using Check = std::function<void(const Shader&)>;

// The text of a parse that failed, as two entries: the parser's, with the line and the reason,
// then the search's, with the name and the file. Both begin with a line feed, so the result can be
// compared with the whole log.
std::string Fatal(int line, const std::string& message, const char* name, const char* file) {
    return "\n[World::Shader::Parse] error at line " + std::to_string(line) + " : " + message +
           "\n[World::LoadShader] error while parsing \"" + name + "\" in file \"scripts/" + file + "\"";
}

std::string Stages(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\t{\n\t\tmap $lightmap\n\t}\n";
    return text;
}

// One script, the name to look up in it and the outcome. The cases are filled in by position, so
// the order of the fields matters to the whole table.
struct DefinitionCase {
    const char* label;
    std::string script;
    const char* name;  // looked up
    // True when the lookup must return a shader; the type of the material is checked against it
    // too.
    bool bound;
    // The whole log after the lookup, compared for equality: an empty string means that nothing
    // may be logged.
    std::string log;
    // Runs only when a shader came back; nullptr where binding and log say enough, as in the cases
    // that fail.
    Check check;
};

// Goes through the search, not straight to the parser. A fatal error therefore shows both entries
// of Fatal(), while a name that heads no definition leaves the log empty.
TEST(ShaderParse, Definitions) {
    using S = Shader;
    // Lines in the expected errors count from 1 at the top of the file. An end of file inside a
    // definition is reported one past the last line: the four lines of the first "cut" script give
    // 5, the three of the second give 4.
    const DefinitionCase cases[] = {
        {"two stages with their directives",
         Lines({"// a comment before the definition", "textures/base/pulse", "{", "\tsurfaceParm trans",
                "\tcull none", "", "\t{", "\t\tmap $lightmap", "\t\ttcGen lightmap", "\t}", "\t{ // glow pass",
                "\t\tmap $whiteimage", "\t\tblendfunc GL_DST_COLOR GL_ZERO", "\t\trgbGen wave sin 0.5 0.5 0 1",
                "\t\ttcMod scale 2 2", "\t}", "}"}),
         "textures/base/pulse", true, "",
         [](const S& s) {
             EXPECT_STREQ(s.name, "textures/base/pulse");
             EXPECT_EQ(s.surfaceFlags, S::kTrans);
             // cull none is held as 0, where cull back and cull front are held as the GL
             // constants.
             EXPECT_EQ(s.cullMode, 0u);
             ASSERT_EQ(s.stages.size(), 2u);
             // Equality, not a bit test: tcGen lightmap must add no bit to the one that $lightmap
             // sets.
             EXPECT_EQ(s.stages[0]->flags, Stage::kLightmap);
             EXPECT_EQ(s.stages[0]->tcGen, Stage::kTcGenLightmap);
             // $whiteimage, blendfunc and rgbGen show up in the flags; tcMod must add no bit of
             // its own.
             EXPECT_EQ(s.stages[1]->flags, Stage::kWhiteImage | Stage::kBlend | Stage::kRgbGen);
             EXPECT_EQ(s.stages[1]->blendSrc, GLenum(GL_DST_COLOR));
             EXPECT_EQ(s.stages[1]->blendDst, GLenum(GL_ZERO));
             // The script's factor of 2 is held as 0.2.
             EXPECT_FLOAT_EQ(s.stages[1]->tcMod.scale.x, 0.2f);
         }},
        {"no stages", Lines({"empty", "{", "}"}), "empty", true, "",
         [](const S& s) { EXPECT_TRUE(s.stages.empty()); }},
        {"letter case of the lookup differs; the script's spelling is kept", Lines({"Textures/Wall", "{", "}"}),
         "textures/WALL", true, "", [](const S& s) { EXPECT_STREQ(s.name, "Textures/Wall"); }},
        {"eight stages", Lines({"eight", "{"}) + Stages(8) + "}\n", "eight", true, "",
         [](const S& s) { EXPECT_EQ(s.stages.size(), 8u); }},
        {"nine stages", Lines({"nine", "{"}) + Stages(9) + "}\n", "nine", false,
         Fatal(27, "Max level is reached ! (Max is 8)", "nine", "t.shader"), nullptr},
        {"shader-level directives count only before the first stage",
         Lines({"late", "{", "\tcull back", "\t{", "\t\tmap $lightmap", "\t}", "\tsurfaceParm nodraw", "\tcull front",
                "}"}),
         "late", true, "",
         [](const S& s) {
             EXPECT_EQ(s.surfaceFlags, 0);
             EXPECT_EQ(s.cullMode, GLenum(GL_BACK));
         }},
        {"unknown keyword before the first stage warns, between stages it is ignored",
         Lines({"editor", "{", "\teditor_hint textures/e.tga", "\t{", "\t\tmap $lightmap", "\t}",
                "\teditor_opacity 0.5", "\t{", "\t\tmap $whiteimage", "\t}", "\tcompiler_sun 1 1 1", "}"}),
         "editor", true, "\n- WARNING - error at line 3 : unknown SHADER token : editor_hint",
         [](const S& s) { EXPECT_EQ(s.stages.size(), 2u); }},
        {"a nested \"{\" opens another stage; the next \"}\" ends the body",
         Lines({"nest", "{", "\t{", "\t\tmap $lightmap", "\t\t{", "\t\t\tmap $whiteimage", "\t\t}", "\t}", "other",
                "{", "}"}),
         "nest", true, "",
         [](const S& s) {
             ASSERT_EQ(s.stages.size(), 2u);
             EXPECT_EQ(s.stages[1]->flags, Stage::kWhiteImage);
         }},
        {"comments after the header and after braces", Lines({"c // name", "{ // body", "\t{ // stage", "\t}  // end", "} //"}),
         "c", true, "", [](const S& s) { EXPECT_EQ(s.stages.size(), 1u); }},
        {"CR LF line ends", "crlf\r\n{\r\n\tcull back\r\n\t{\r\n\t\tmap $lightmap\r\n\t}\r\n}\r\n", "crlf", true, "",
         [](const S& s) {
             // The carriage return must not stay on the last token of a line, or the argument
             // would be "back\r" and not "back".
             EXPECT_EQ(s.cullMode, GLenum(GL_BACK));
             EXPECT_EQ(s.stages.size(), 1u);
         }},

        {"header followed by \"{\"", Lines({"inline {", "\tcull back", "}"}), "inline", true, "",
         [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_BACK)); }},
        {"\"{\" glued to the header", Lines({"Glued{ // body", "\t{", "\t}", "}"}), "glued", true, "",
         [](const S& s) {
             // The brace is no part of the name: a lookup of "glued" matches, and the name is kept
             // without it.
             EXPECT_STREQ(s.name, "Glued");
             EXPECT_EQ(s.stages.size(), 1u);
         }},
        {"a directive after the header's \"{\"", Lines({"inline { cull back", "}"}), "inline", true, "",
         [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_BACK)); }},
        {"a token after the header", Lines({"extra x", "{", "}"}), "extra", false,
         Fatal(1, "Nothing expected after shader name", "extra", "t.shader"), nullptr},
        {"no \"{\" after the name: no definition", Lines({"open", "cull none", "}"}), "open", false, "", nullptr},
        {"a block comment around a whole definition",
         Lines({"/* textures/c", "{", "\tcull front", "}", "*/", "textures/c", "{ /* a", "comment */", "}"}),
         "textures/c", true, "", [](const S& s) { EXPECT_EQ(s.cullMode, 0u); }},
        {"a byte-order mark before the first header", "\xef\xbb\xbf" + Lines({"bom", "{", "\tcull back", "}"}), "bom",
         true, "", [](const S& s) { EXPECT_STREQ(s.name, "bom"); }},
        {"a directive after the body's \"{\"", Lines({"body", "{ cull", "}"}), "body", true,
         "\n- WARNING - error at line 2 : too few parameters for function cull",
         [](const S& s) { EXPECT_TRUE(s.stages.empty()); }},
        {"a directive after a stage's \"{\"", Lines({"stage", "{", "", "\t{ map", "\t}", "}"}), "stage", true,
         "\n- WARNING - error at line 4 : too few parameters for function map",
         [](const S& s) { EXPECT_EQ(s.stages.size(), 1u); }},
        {"text after a stage's \"}\" lies between stages", Lines({"close", "{", "\t{", "\t} x", "}"}), "close", true,
         "", [](const S& s) { EXPECT_EQ(s.stages.size(), 1u); }},
        {"a token after the body's \"}\"", Lines({"close", "{", "\t{", "\t}", "} x"}), "close", false,
         Fatal(5, "Nothing expected after }", "close", "t.shader"), nullptr},
        {"end of the file inside a stage", Lines({"cut", "{", "\t{", "\t\tmap $lightmap"}), "cut", false,
         Fatal(5, "Error while loading shading file", "cut", "t.shader"), nullptr},
        {"end of the file without a final line feed", "cut\n{\n\tcull back", "cut", false,
         Fatal(4, "Error while loading shading file", "cut", "t.shader"), nullptr},

        // The search reports the line that heads the definition, not an
        // earlier line that holds the name in another role.
        {"name used as an argument on an earlier line",
         Lines({"textures/other", "{", "\teditor_hint textures/wanted", "\t{", "\t\tmap textures/wanted", "\t}",
                "}", "textures/wanted", "{", "\tcull back", "}"}),
         "textures/wanted", true, "",
         [](const S& s) {
             EXPECT_STREQ(s.name, "textures/wanted");
             EXPECT_EQ(s.cullMode, GLenum(GL_BACK));
             EXPECT_TRUE(s.stages.empty());
         }},
        {"name in a comment before its definition",
         Lines({"// textures/wanted follows textures/first", "textures/first", "{", "\tsurfaceParm nodraw",
                "\tbogus directive", "\t{", "\t\tmap $lightmap", "\t}", "}", "textures/wanted", "{", "\tcull front",
                "}"}),
         "textures/wanted", true, "",
         [](const S& s) {
             EXPECT_STREQ(s.name, "textures/wanted");
             EXPECT_EQ(s.surfaceFlags, 0);
             EXPECT_EQ(s.cullMode, GLenum(GL_FRONT));
             EXPECT_TRUE(s.stages.empty());
         }},
        {"name only in a comment: nothing found",
         Lines({"// textures/ghost", "textures/a", "{", "}", "textures/b", "{", "}"}), "textures/ghost", false, "",
         nullptr},
        {"a definition with a bad shape before the wanted one is not read",
         Lines({"// textures/late", "textures/a", "{", "\t{ x", "\t}", "}", "textures/late", "{", "}"}),
         "textures/late", true, "", nullptr},
    };
    for (const DefinitionCase& c : cases) {
        // A new fixture for each case, so that no script or log entry of one case reaches the
        // next.
        ScriptFixture f;
        f.Script("t.shader", c.script);
        const Shader* shader = f.Load(c.name);
        EXPECT_EQ(shader != nullptr, c.bound) << c.label;
        // A parse that fails must leave the material unbound, not tied to a half-read shader.
        EXPECT_EQ(f.material.Type(), c.bound ? Material::kShader : Material::kUnbound) << c.label;
        EXPECT_EQ(f.log, c.log) << c.label;
        // The EXPECT on the pointer does not stop the test, so a missing shader has to be ruled
        // out here before it is used.
        if (shader && c.check) {
            // The checks inside the lambdas carry no label, so the trace names the case. An ASSERT
            // that fails in there leaves the lambda only, and the loop goes on.
            SCOPED_TRACE(c.label);
            c.check(*shader);
        }
    }
}

// The parser started on a line that does not head the wanted definition
// (a caller other than the search may do that): the definitions on the way
// are read for their shape only, until one whose header is the name.
TEST(ShaderParse, WalksForwardFromALineThatHeadsAnotherDefinition) {
    // These cases call the parser directly, so a failure logs the parser's entry alone, without
    // the second one that the search adds in Fatal().
    struct Case {
        const char* label;
        std::string script;
        int line;
        bool parsed;
        std::string log;
    } cases[] = {
        {"the wanted definition after another",
         Lines({"textures/first", "{", "\tsurfaceParm nodraw", "\t{", "\t}", "}", "textures/wanted", "{",
                "\tcull front", "}"}),
         1, true, ""},
        {"no definition of the name: the walk ends at the end of the file",
         Lines({"textures/a", "{", "}", "textures/b", "{", "}"}), 1, false,
         "\n[World::Shader::Parse] error at line 7 : Error while loading shading file"},
        {"a bad shape on the way ends the parse",
         Lines({"textures/a", "{", "\t{ x", "\t}", "} x", "textures/wanted", "{", "}"}), 1, false,
         "\n[World::Shader::Parse] error at line 5 : Nothing expected after }"},
        {"a line that heads nothing", Lines({"open", "cull none", "}"}), 1, false,
         "\n[World::Shader::Parse] error at line 2 : expected { after shader name"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("scripts/t.shader", c.script);
        Shader shader;
        // Has to exist before Parse runs, as it gathers what the call logs.
        LogCapture cap;
        EXPECT_EQ(shader.Parse("scripts/t.shader", "textures/wanted", c.line), c.parsed) << c.label;
        EXPECT_EQ(cap.Text(), c.log) << c.label;
        // The values below are those of the first case, the only one that parses. Another case
        // with parsed set would have to lead to the same definition.
        if (c.parsed) {
            EXPECT_STREQ(shader.name, "textures/wanted") << c.label;
            // The nodraw of the first definition must not end up in the wanted shader, and neither
            // must its stage, which the empty list below checks.
            EXPECT_EQ(shader.surfaceFlags, 0) << c.label;
            EXPECT_EQ(shader.cullMode, GLenum(GL_FRONT)) << c.label;
            EXPECT_TRUE(shader.stages.empty()) << c.label;
        }
    }
}

// A stage with nothing between its braces shows the values that stand when a directive is left
// out. The stage is kept: one is dropped for an image that fails to load, not for having none.
TEST(ShaderParse, StagesKeepTheirDefaults) {
    ScriptFixture f;
    f.Script("d.shader", Lines({"d", "{", "\t{", "\t}", "}"}));
    const Shader* shader = f.Load("d");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->stages.size(), 1u);
    const Stage& s = *shader->stages[0];
    EXPECT_EQ(s.rgbGen.kind, ColorGen::kNone);
    EXPECT_EQ(s.alphaGen.kind, ColorGen::kNone);
    EXPECT_EQ(s.tcGen, Stage::kTcGenNone);
    // S starts with its 1 in x and T with its 1 in y; both have w at 1, not 0.
    EXPECT_EQ(s.tcGenPlaneS.x, 1.0f);
    EXPECT_EQ(s.tcGenPlaneS.y, 0.0f);
    EXPECT_EQ(s.tcGenPlaneS.w, 1.0f);
    EXPECT_EQ(s.tcGenPlaneT.y, 1.0f);
    EXPECT_EQ(s.tcGenPlaneT.w, 1.0f);
    EXPECT_EQ(s.tcMod.kinds, 0);
    EXPECT_EQ(s.map, nullptr);
    // Two factors of GL_ONE do not mean that the stage blends: blendfunc marks that with
    // Stage::kBlend, and the flags below are 0.
    EXPECT_EQ(s.blendSrc, GLenum(GL_ONE));
    EXPECT_EQ(s.blendDst, GLenum(GL_ONE));
    EXPECT_EQ(s.flags, 0);
    EXPECT_FALSE(s.HasImage());
    EXPECT_EQ(shader->cloudHeight, 0.0f);
}

// For an absent file Parse returns false and two entries are logged, first the one for opening the
// file, then the one of the parse. Their order is part of the comparison.
TEST(ShaderParse, MissingScriptIsReported) {
    TempDir dir;
    Shader shader;
    LogCapture cap;
    EXPECT_FALSE(shader.Parse("scripts/gone.shader", "x", 1));
    EXPECT_EQ(cap.Text(),
              "\n[World::Shader::FileParser::Open] failed to open file scripts/gone.shader"
              "\n[Parse] cannot open shader file : \"scripts/gone.shader\"");
}

// Finding nothing is no error: the lookup returns null, leaves the material unbound and logs
// nothing, whether the folder, the scripts or just the name is absent.
TEST(ShaderSearch, NothingToSearch) {
    struct Case {
        const char* label;
        // Lays out the files before the lookup. The .keep file is there so that the folder exists
        // with no script in it.
        std::function<void(ScriptFixture&)> setup;
    } cases[] = {
        {"no scripts folder", [](ScriptFixture&) {}},
        {"empty scripts folder", [](ScriptFixture& f) { f.dir.Write("scripts/.keep", ""); }},
        {"other extensions only", [](ScriptFixture& f) { f.Script("notes.txt", "wanted\n{\n}\n"); }},
        {"name absent", [](ScriptFixture& f) { f.Script("a.shader", "other\n{\n}\n"); }},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        c.setup(f);
        EXPECT_EQ(f.Load("wanted"), nullptr) << c.label;
        EXPECT_EQ(f.material.Type(), Material::kUnbound) << c.label;
        EXPECT_EQ(f.log, "") << c.label;
    }
}

// Both files define dup, and the one listed first decides the outcome, even when its definition is
// broken: the lookup then fails with that error.
TEST(ShaderSearch, FirstFileOfTheListingWins) {
    // The listing order is the file system's; ask it which file comes first.
    for (bool firstBroken : {false, true}) {
        ScriptFixture f;
        f.Script("one.shader", "dup\n{\n\tcull front\n}\n");
        f.Script("two.shader", "dup\n{\n\tcull back\n}\n");
        const std::vector<std::string> order = plat::ListDirectory("scripts", "*.shader");
        // order[0] is read below, so a listing without both files has to stop the test here.
        ASSERT_EQ(order.size(), 2u);
        if (firstBroken) f.Script(order[0], "dup x\n{\n}\n");
        const Shader* shader = f.Load("dup");
        if (firstBroken) {
            // The other file is not tried.
            EXPECT_EQ(shader, nullptr);
            EXPECT_EQ(f.log, Fatal(1, "Nothing expected after shader name", "dup", order[0].c_str()));
        } else {
            ASSERT_NE(shader, nullptr);
            // one.shader culls front and two.shader culls back, so the cull mode tells which file
            // was used.
            EXPECT_EQ(shader->cullMode, order[0] == "one.shader" ? GLenum(GL_FRONT) : GLenum(GL_BACK));
            EXPECT_EQ(f.log, "");
        }
    }
}

TEST(ShaderSearch, SearchGoesOnPastFilesWithoutTheName) {
    ScriptFixture f;
    // Whichever of these files the listing gives before c.shader holds only filler, and must be
    // passed over without an entry.
    for (const char* file : {"a.shader", "b.shader", "c.shader", "d.shader"}) f.Script(file, "filler\n{\n}\n");
    // Replaces the c.shader that the loop wrote. The wanted definition comes second, so the search
    // must also get past filler within the file.
    f.Script("c.shader", "filler\n{\n}\nfound\n{\n\tsurfaceParm sky\n}\n");
    const Shader* shader = f.Load("found");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->surfaceFlags, Shader::kSky);
    EXPECT_EQ(f.log, "");
}

TEST(ShaderSearch, PathsBeyondTheBufferAreSkipped) {
    // "scripts/" + name must fit 127 characters.
    const std::string fits = std::string(127 - 8 - 7, 'f') + ".shader";
    // 8 is the length of "scripts/" and 7 that of ".shader". The name above has 112 + 7 = 119
    // characters and makes a path of 127; this one has 113 + 7 = 120 and makes 128, one too many.
    const std::string tooLong = std::string(127 - 8 - 6, 'l') + ".shader";
    {
        ScriptFixture f;
        f.Script(fits, "edge\n{\n}\n");
        EXPECT_NE(f.Load("edge"), nullptr);
        EXPECT_EQ(f.log, "");
    }
    {
        ScriptFixture f;
        // Defines the same name with the other cull mode, so GL_BACK below proves that the shader
        // came from the short file.
        f.Script(tooLong, "edge\n{\n\tcull front\n}\n");
        f.Script("short.shader", "edge\n{\n\tcull back\n}\n");
        const Shader* shader = f.Load("edge");
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->cullMode, GLenum(GL_BACK));
        // A path that is too long costs one entry and the search goes on, unlike a broken
        // definition, which ends it.
        const std::string skipped =
            "\n[World::LoadShader] shader file path too long, skipped : \"scripts/" + tooLong + "\"";
        // Logged when the listing reaches the long name before the short one.
        const std::vector<std::string> order = plat::ListDirectory("scripts", "*.shader");
        EXPECT_EQ(f.log, order[0] == tooLong ? skipped : "");
    }
}

TEST(ShaderSearch, EachLookupBuildsItsOwnShader) {
    ScriptFixture f;
    f.Script("s.shader", "same\n{\n\t{\n\t\tmap $lightmap\n\t}\n}\n");
    // f.Load binds the fixture's own material, so the first lookup goes into another one, which
    // stays alive while its shader is compared.
    Material other;
    f.world.LoadShader(other, "same");
    const Shader* first = other.GetShader();
    const Shader* second = f.Load("same");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The stages must not be shared either: a second shader that pointed at the first one's stages
    // would pass the check above and fail here.
    EXPECT_NE(first->stages[0].get(), second->stages[0].get());
}

}  // namespace
