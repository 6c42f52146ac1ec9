// Scripts laid out as real files lay them out: lines ended by CR LF, by a
// carriage return alone or by a mix, braces glued to the name or standing
// on the lines of the directives, whole stages on one line. Each layout of
// one set of definitions must give the shader its plain twin (one directive
// or brace per line, line feeds) gives, found by the search and parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

// What the parse made of a shader, as text to compare.
std::string Summary(const Shader& s) {
    std::string text = std::string(s.name) + " surface " + std::to_string(s.surfaceFlags) + " cull " +
                       std::to_string(s.cullMode) + " sort " + std::to_string(s.sort);
    for (const auto& stage : s.stages) {
        const Stage& g = *stage;
        text += " | flags " + std::to_string(g.flags) + " blend " + std::to_string(g.blendSrc) + " " +
                std::to_string(g.blendDst) + " tcGen " + std::to_string(g.tcGen) + " rgbGen " +
                std::to_string(g.rgbGen.kind) + " wave " + std::to_string(g.rgbGen.wave.function) + " " +
                std::to_string(g.rgbGen.wave.base) + " " + std::to_string(g.rgbGen.wave.amplitude) + " " +
                std::to_string(g.rgbGen.wave.frequency) + " tcMod " + std::to_string(g.tcMod.kinds) + " " +
                std::to_string(g.tcMod.scale.x) + " " + std::to_string(g.tcMod.scale.y) + " depthWrite " +
                std::to_string((g.flags & Stage::kDepthWrite) != 0);
    }
    return text;
}

// The lines joined with the given line ends, taken in turn.
std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
    return text;
}

// The plain twin: a definition before the wanted one, the wanted one, and
// one after it.
const std::vector<std::string> kPlain = {
    "textures/before",
    "{",
    "\t{",
    "\t\tmap $lightmap",
    "\t}",
    "}",
    "textures/twin",
    "{",
    "\tsurfaceParm trans",
    "\tcull none",
    "\t{",
    "\t\tmap $lightmap",
    "\t\ttcGen lightmap",
    "\t}",
    "\t{",
    "\t\tmap $whiteimage",
    "\t\tblendfunc add",
    "\t\trgbGen wave sin 0.5 0.25 0 2",
    "\t\ttcMod scale 2 3",
    "\t\tdepthWrite",
    "\t}",
    "}",
    "textures/after",
    "{",
    "\tcull back",
    "}",
};

// The same definitions with the braces on the directives' lines.
const std::vector<std::string> kOneLineStages = {
    "textures/before{ { map $lightmap } }",
    "textures/twin{",
    "\tsurfaceParm trans cull none",
    "\t{ map $lightmap tcGen lightmap }",
    "\t{ map $whiteimage blendfunc add rgbGen wave sin 0.5 0.25 0 2 tcMod scale 2 3 depthWrite }",
    "}",
    "textures/after { cull back }",
};

const std::vector<std::string> kClosingBraceAfterADirective = {
    "textures/before {",
    "{ map $lightmap } }",
    "textures/twin",
    "{ surfaceParm trans",
    "cull none",
    "{ map $lightmap",
    "tcGen lightmap }",
    "{",
    "map $whiteimage blendfunc add",
    "rgbGen wave sin 0.5 0.25 0 2",
    "tcMod scale 2 3 depthWrite } }",
    "textures/after",
    "{ cull back",
    "}",
};

const std::vector<std::string> kOneLine = {
    "textures/before { { map $lightmap } }",
    "textures/twin { surfaceParm trans cull none { map $lightmap tcGen lightmap } { map $whiteimage blendfunc add "
    "rgbGen wave sin 0.5 0.25 0 2 tcMod scale 2 3 depthWrite } }",
    "textures/after { cull back }",
};

TEST(ScriptLayout, EveryLayoutParsesAsItsPlainTwin) {
    const std::string lf = "\n", cr = "\r", crlf = "\r\n";
    struct Layout {
        const char* label;
        std::string text;
    } layouts[] = {
        {"CR LF line ends", Join(kPlain, {crlf})},
        {"carriage returns alone", Join(kPlain, {cr})},
        {"line ends mixed", Join(kPlain, {cr, lf, crlf, cr, cr, lf})},
        {"a blank line of each end", Join(kPlain, {cr + cr, lf + lf, crlf + crlf, cr + lf + crlf})},
        {"whole stages on one line", Join(kOneLineStages, {lf})},
        {"whole stages on one line, carriage returns alone", Join(kOneLineStages, {cr})},
        {"closing braces after directives", Join(kClosingBraceAfterADirective, {crlf, cr})},
        {"each definition on one line", Join(kOneLine, {cr})},
        {"each definition on one line, no final line end",
         Join(kOneLine, {lf}).substr(0, Join(kOneLine, {lf}).size() - 1)},
    };
    std::string plain[3];
    const char* const names[3] = {"textures/before", "textures/twin", "textures/after"};
    {
        ScriptFixture f;
        f.Script("t.shader", Join(kPlain, {lf}));
        for (int k = 0; k < 3; ++k) {
            const Shader* shader = f.Load(names[k]);
            ASSERT_NE(shader, nullptr) << names[k];
            EXPECT_EQ(f.log, "") << names[k];
            plain[k] = Summary(*shader);
        }
        // The twin as the table reads it, so that the layouts are compared
        // with the right thing.
        EXPECT_EQ(plain[1].substr(0, 30), "textures/twin surface 4 cull 0");
        ASSERT_NE(f.Load("textures/twin"), nullptr);
        ASSERT_EQ(f.Load("textures/twin")->stages.size(), 2u);
    }
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.label);
        ScriptFixture f;
        f.Script("t.shader", l.text);
        for (int k = 0; k < 3; ++k) {
            const Shader* shader = f.Load(names[k]);
            ASSERT_NE(shader, nullptr) << names[k];
            EXPECT_EQ(f.log, "") << names[k];
            EXPECT_EQ(Summary(*shader), plain[k]) << names[k];
        }
        // The search of one file finds the same header lines as the index.
        for (int k = 0; k < 3; ++k) EXPECT_GT(World::Grep("scripts/t.shader", names[k]), 0) << names[k];
    }
}

// Malformed definitions fail with their messages in every layout.
TEST(ScriptLayout, MalformedDefinitionsFailWithTheirMessages) {
    auto fatal = [](int line, const std::string& message) {
        return "\n[World::Shader::Parse] error at line " + std::to_string(line) + " : " + message +
               "\n[World::LoadShader] error while parsing \"bad\" in file \"scripts/t.shader\"";
    };
    struct Case {
        const char* label;
        std::vector<std::string> lines;
        std::string log;
    } cases[] = {
        {"a token after the name", {"bad extra {", "}"}, fatal(1, "Nothing expected after shader name")},
        {"a token after the body's \"}\"", {"bad {", "} bad2"}, fatal(2, "Nothing expected after }")},
        {"the file ends inside a one-line stage",
         {"bad {", "{ map $lightmap"},
         fatal(3, "Error while loading shading file")},
        {"nine one-line stages",
         {"bad {", "{ } { } { } { } { } { } { } { } { }", "}"},
         fatal(2, "Max level is reached ! (Max is 8)")},
    };
    for (const Case& c : cases) {
        for (const char* end : {"\n", "\r", "\r\n"}) {
            SCOPED_TRACE(std::string(c.label) + (end[0] == '\n' ? ", LF" : end[1] ? ", CR LF" : ", CR"));
            ScriptFixture f;
            f.Script("t.shader", Join(c.lines, {end}));
            EXPECT_EQ(f.Load("bad"), nullptr);
            EXPECT_EQ(f.log, c.log);
        }
    }
}

// Directives that share a line each end where the next keyword of their
// level begins (other tokens are arguments); a warning for one of them
// leaves the others.
TEST(ScriptLayout, DirectivesSharingALine) {
    ScriptFixture f;
    f.Script("t.shader",
             "mixed { bogus 1 cull back extra surfaceParm nodraw\n"
             "{ map $whiteimage blendfunc nonsense rgbGen identity tcMod scale 2 }\n"
             "{ blendfunc GL_ONE GL_ZERO depthWrite alphaFunc GE128 } }\n");
    const Shader* shader = f.Load("mixed");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(f.log,
              "\n- WARNING - error at line 1 : unknown SHADER token : bogus"
              "\n- WARNING - error at line 1 : too many parameters for function cull mode"
              "\n- WARNING - error at line 2 : invalid blendfunc mode"
              "\n- WARNING - error at line 2 : too few parameters for function tcMod scale");
    EXPECT_EQ(shader->cullMode, GLenum(GL_BACK));
    EXPECT_EQ(shader->surfaceFlags, Shader::kNoDraw);
    ASSERT_EQ(shader->stages.size(), 2u);
    EXPECT_EQ(shader->stages[0]->flags, Stage::kWhiteImage | Stage::kRgbGen);
    EXPECT_EQ(shader->stages[0]->rgbGen.kind, ColorGen::kIdentity);
    EXPECT_EQ(shader->stages[1]->flags, Stage::kBlend | Stage::kDepthWrite);
    EXPECT_EQ(shader->stages[1]->blendDst, GLenum(GL_ZERO));
    EXPECT_EQ(shader->stages[1]->alphaFunc, GLenum(GL_GEQUAL));
}

}  // namespace
