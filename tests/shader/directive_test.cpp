// Shader-level and stage-level directives: what each line stores and the
// warning it logs. Every case is one small definition written to a script
// and loaded through World::LoadShader; warnings carry the script line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "script_texts.h"

namespace {

using Check = std::function<void(const Shader&)>;

// One row of a test table: the script lines to parse, the exact log they must produce and an
// optional look at the resulting shader. Rows are plain aggregates, so the tables below fill the
// fields by position and their order here matters.
struct DirectiveCase {
    // Not owned: a row keeps just the pointer. Literals live long enough, but text built at run
    // time must stay alive and unchanged until RunCases returns.
    const char* lines;  // the directive lines, separated by '\n'
    // Compared as a whole, so an empty string demands that the load logs nothing at all, and an
    // extra or reworded warning fails the case.
    std::string log;    // everything logged by the look-up
    // May be nullptr when the log alone is of interest; RunCases tests it before the call, since
    // calling an empty std::function throws.
    Check check;
};

// Shader-level lines start at script line 3, stage-level lines at line 4
// (after the header, "{" and, for a stage, its "{").
void RunCases(const DirectiveCase* cases, size_t count, bool inStage) {
    // Failures differ in reach. An EXPECT lets the loop go on, while an ASSERT in this function
    // returns from it, so the remaining rows of the table do not run.
    for (size_t i = 0; i < count; ++i) {
        const DirectiveCase& c = cases[i];
        // A new fixture for every row keeps the log and the loaded definitions of one case out of
        // the next, which the whole-log comparison depends on.
        ScriptFixture f;
        std::string text = "test/dir\n{\n";
        if (inStage) text += "{\n";
        // The newline ends the last directive before the closing brace. Without it the brace would
        // be on the directive's line, and a trailing // comment, as in "cull none // two-sided",
        // would swallow it.
        text += std::string(c.lines) + "\n";
        if (inStage) text += "}\n";
        text += "}\n";
        f.Script("dir.shader", text);
        // The name must match the header written above. The look-up runs once, after the script is
        // in place, and what it logs is what the row's log is compared with.
        const Shader* shader = f.Load("test/dir");
        // Fatal because everything below dereferences the shader. The definition has to load even
        // when its directive is refused: a bad line costs a warning, not the shader.
        ASSERT_NE(shader, nullptr) << c.lines << "\n" << f.log;
        EXPECT_EQ(f.log, c.log) << c.lines;
        if (inStage) {
            // Guards First, which indexes stage 0 unchecked. It also states that a stage survives
            // when its sole line was refused, as with a bare "map", where the stage is kept with
            // no image.
            ASSERT_EQ(shader->stages.size(), 1u) << c.lines;
        }
        if (c.check) {
            // The checks are shared lambdas whose own source position says nothing about the row,
            // so the trace adds the directive text to each failure inside them.
            SCOPED_TRACE(c.lines);
            // An ASSERT inside a check returns from that lambda and not from this loop, so the
            // later rows still run.
            c.check(*shader);
        }
    }
}

// Valid only when the shader has a stage, which RunCases asserts for stage-level tables before it
// calls a check.
const Stage& First(const Shader& s) { return *s.stages[0]; }

// Shader-level lines. Flags add up: nodraw and trans end as both bits. Single settings take the
// last good line, so "cull back" followed by "cull disable" leaves 0, while "cull back" followed
// by the unknown "sideways" leaves GL_BACK.
TEST(ShaderDirectives, StoreAndWarn) {
    using S = Shader;
    // A refused line usually stores nothing, but skyParms is an exception: with the last argument
    // missing it warns and still keeps the height 64. Heights are held between 1 and 65536, so
    // 1e12 becomes 65536, and both 0 and the word "high" become 1. The wording of the log also
    // varies per check: "cull" with too few parameters, "cull mode" with too many.
    const DirectiveCase cases[] = {
        {"surfaceParm nodraw\nsurfaceParm trans", "",
         [](const S& s) { EXPECT_EQ(s.surfaceFlags, S::kNoDraw | S::kTrans); }},
        {"surfaceParm SKY extra tokens", "", [](const S& s) { EXPECT_EQ(s.surfaceFlags, S::kSky); }},
        {"surfaceParm", Warning(3, "too few parameters for function surfaceParm"),
         [](const S& s) { EXPECT_EQ(s.surfaceFlags, 0); }},
        {"surfaceParm trans\nsurfaceParm water", Warning(4, "invalid or not implemented surfaceParm : water"),
         [](const S& s) { EXPECT_EQ(s.surfaceFlags, S::kTrans); }},

        {"cull front", "", [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_FRONT)); }},
        {"cull Back", "", [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_BACK)); }},
        {"cull back\ncull disable", "", [](const S& s) { EXPECT_EQ(s.cullMode, 0u); }},
        {"cull back\ncull none // two-sided", "", [](const S& s) { EXPECT_EQ(s.cullMode, 0u); }},
        {"cull back\ncull sideways", Warning(4, "invalid or not implemented cull mode : sideways"),
         [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_BACK)); }},
        {"cull front twice", Warning(3, "too many parameters for function cull mode"),
         [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_FRONT)); }},
        {"cull", Warning(3, "too few parameters for function cull"), nullptr},
        {"cull back\ncull twosided", "", [](const S& s) { EXPECT_EQ(s.cullMode, 0u); }},

        {"deformVertexes", Warning(3, "too few parameters for function deformVertexes"),
         [](const S& s) { EXPECT_TRUE(s.deforms.empty()); }},
        {"deformVertexes ripple 1 2", Warning(3, "invalid or not implemented deformVertexes parameter : ripple"),
         [](const S& s) { EXPECT_TRUE(s.deforms.empty()); }},

        {"skyParms - 2048 -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 2048.0f); }},
        {"skyParms - 1e12 -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 65536.0f); }},
        {"skyParms - 512 -", "",
         [](const S& s) {
             // 512 lies within the bounds and is kept as it is. The "-" on either side means no
             // box, so both pointers stay null.
             EXPECT_EQ(s.cloudHeight, 512.0f);
             EXPECT_EQ(s.farBox, nullptr);
             EXPECT_EQ(s.nearBox, nullptr);
         }},
        {"skyParms - 0 -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 1.0f); }},
        {"skyParms - high -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 1.0f); }},
        {"skyParms - 128.5 -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 128.5f); }},
        {"skyParms - 64", Warning(3, "too few parameters for function ParseSkyParms"),
         [](const S& s) { EXPECT_EQ(s.cloudHeight, 64.0f); }},
        {"skyParms", Warning(3, "too few parameters for function ParseSkyParms"), nullptr},
        // No box was stored by the first line, so the second is accepted.
        {"skyParms - 16 -\nskyParms - 32 -", "", [](const S& s) { EXPECT_EQ(s.cloudHeight, 32.0f); }},

        {"polygonOffset", "", [](const S& s) { EXPECT_TRUE(s.polygonOffset); }},
        {"nopicmip\nnomipmaps", "",
         [](const S& s) {
             EXPECT_TRUE(s.noPicmip);
             EXPECT_TRUE(s.noMipmaps);
         }},
        {"sort additive", "", [](const S& s) { EXPECT_EQ(s.sort, S::kSortAdditive); }},
        {"sort SeeThrough", "", [](const S& s) { EXPECT_EQ(s.sort, S::kSortSeeThrough); }},
        {"sort nearest", "", [](const S& s) { EXPECT_EQ(s.sort, S::kSortNearest); }},
        {"sort 7", "", [](const S& s) { EXPECT_EQ(s.sort, 7.0f); }},
        {"sort 0", Warning(3, "invalid or not implemented sort : 0"), [](const S& s) { EXPECT_EQ(s.sort, 0.0f); }},
        {"sort behind", Warning(3, "invalid or not implemented sort : behind"), nullptr},
        {"sort", Warning(3, "too few parameters for function sort"), nullptr},
        {"fogParms ( 0.5 0.25 1 ) 512", "",
         [](const S& s) {
             // The fog flag is what tells a stored line from a refused one: a missing distance or
             // a distance of 0 leaves it false in the cases below.
             EXPECT_TRUE(s.fog);
             EXPECT_FLOAT_EQ(s.fogColor.x, 0.5f);
             EXPECT_FLOAT_EQ(s.fogColor.y, 0.25f);
             EXPECT_FLOAT_EQ(s.fogColor.z, 1.0f);
             EXPECT_FLOAT_EQ(s.fogDistance, 512.0f);
         }},
        {"fogParms (0 0 0.5) 64", "",
         [](const S& s) {
             // The parentheses are glued to the numbers here, "(0" and "0.5)". The third component
             // must still read as 0.5 and the distance after it as 64, just as when spaces
             // surround the parentheses.
             EXPECT_FLOAT_EQ(s.fogColor.z, 0.5f);
             EXPECT_FLOAT_EQ(s.fogDistance, 64.0f);
         }},
        {"fogParms ( 1 1 1 )", Warning(3, "too few parameters for function fogParms"),
         [](const S& s) { EXPECT_FALSE(s.fog); }},
        {"fogParms ( 1 1 1 ) 0", Warning(3, "invalid fogParms distance : the fog must become opaque beyond 0"),
         [](const S& s) { EXPECT_FALSE(s.fog); }},

        // Editor-only and stage keywords are unknown at shader level.
        {"editor_hint textures/x.tga", Warning(3, "unknown SHADER token : editor_hint"), nullptr},
        {"blendfunc add\ncull front", Warning(3, "unknown SHADER token : blendfunc"),
         [](const S& s) { EXPECT_EQ(s.cullMode, GLenum(GL_FRONT)); }},
    };
    // The count travels separately because the array decays to a pointer. The false places the
    // lines directly in the shader's body, where numbering starts at 3.
    RunCases(cases, std::size(cases), false);
}

// Each accepted deformVertexes line appends one entry. A refused one appends nothing, so after a
// short "wave" line followed by "autosprite" the list holds the sprite alone.
TEST(ShaderDirectives, Deformations) {
    using S = Shader;
    // Returns the single deformation of a shader. The count is an EXPECT because ASSERT needs a
    // function returning void, so execution goes on after a wrong count and a usable reference
    // must still come back.
    auto one = [](const S& s) -> const Deform& {
        EXPECT_EQ(s.deforms.size(), 1u);
        // Static so that the reference returned for an empty list outlives the call.
        static const Deform none;
        return s.deforms.empty() ? none : s.deforms[0];
    };
    // A wave is written as function, base, amplitude, phase, frequency. In "sin 0 4 0.5 2" the
    // base is therefore 0, the amplitude 4, the phase 0.5 and the frequency 2.
    const DirectiveCase cases[] = {
        {"deformVertexes wave 100 sin 0 4 0.5 2", "",
         [=](const S& s) {
             const Deform& d = one(s);
             EXPECT_EQ(d.kind, Deform::kWave);
             // The script gives a divisor and the shader stores its reciprocal: 100 becomes 1 /
             // 100 = 0.01. A divisor of 0 must give a spread of 0, as the next case checks, and
             // not an infinity.
             EXPECT_FLOAT_EQ(d.spread, 0.01f);
             EXPECT_EQ(d.wave.function, Waveform::kSin);
             EXPECT_FLOAT_EQ(d.wave.amplitude, 4.0f);
             EXPECT_FLOAT_EQ(d.wave.phase, 0.5f);
             EXPECT_FLOAT_EQ(d.wave.frequency, 2.0f);
         }},
        {"deformVertexes wave 0 square 1 2 3 4", "", [=](const S& s) { EXPECT_EQ(one(s).spread, 0.0f); }},
        // The vector is given in the map file's frame (z up).
        {"deformVertexes move 1 2 3 triangle 0 1 0 1", "",
         [=](const S& s) {
             const Deform& d = one(s);
             EXPECT_EQ(d.kind, Deform::kMove);
             // The map's (x, y, z) becomes (x, z, -y): the 3 given as up lands in y, and the 2 in
             // y lands negated in z, so 1 2 3 is stored as 1 3 -2.
             EXPECT_FLOAT_EQ(d.vector.x, 1.0f);
             EXPECT_FLOAT_EQ(d.vector.y, 3.0f);
             EXPECT_FLOAT_EQ(d.vector.z, -2.0f);
             EXPECT_EQ(d.wave.function, Waveform::kTriangle);
         }},
        {"deformVertexes bulge 3 2 1", "",
         [=](const S& s) {
             const Deform& d = one(s);
             EXPECT_EQ(d.kind, Deform::kBulge);
             EXPECT_FLOAT_EQ(d.bulgeWidth, 3.0f);
             EXPECT_FLOAT_EQ(d.bulgeHeight, 2.0f);
             EXPECT_FLOAT_EQ(d.bulgeSpeed, 1.0f);
         }},
        {"deformVertexes normal 0.5 2", "",
         [=](const S& s) {
             const Deform& d = one(s);
             EXPECT_EQ(d.kind, Deform::kNormal);
             // The short form of "normal" has two numbers and no function name: the amplitude,
             // 0.5, and then the frequency, 2.
             EXPECT_FLOAT_EQ(d.wave.amplitude, 0.5f);
             EXPECT_FLOAT_EQ(d.wave.frequency, 2.0f);
         }},
        {"deformVertexes normal 10 sin 0 0.5 0 2", "",
         [=](const S& s) {
             // The long form starts with a divisor like "wave" does, so 10 is stored as 1 / 10 =
             // 0.1. The full waveform follows, which puts the amplitude in the second number after
             // "sin".
             EXPECT_FLOAT_EQ(one(s).spread, 0.1f);
             EXPECT_FLOAT_EQ(one(s).wave.amplitude, 0.5f);
         }},
        {"deformVertexes autosprite", "", [=](const S& s) { EXPECT_EQ(one(s).kind, Deform::kAutosprite); }},
        {"deformVertexes AutoSprite2", "", [=](const S& s) { EXPECT_EQ(one(s).kind, Deform::kAutosprite2); }},
        {"deformVertexes wave 100 sin 0 4\ndeformVertexes autosprite",
         Warning(3, "too few parameters for function deformVertexes"),
         [=](const S& s) { EXPECT_EQ(one(s).kind, Deform::kAutosprite); }},
        {"deformVertexes move 1 2", Warning(3, "too few parameters for function deformVertexes"),
         [](const S& s) { EXPECT_TRUE(s.deforms.empty()); }},
        {"deformVertexes wave 10 wobble 0 1 0 1", Warning(3, "invalid or not implemented deformVertexes wave function"),
         [](const S& s) { EXPECT_TRUE(s.deforms.empty()); }},
        {"deformVertexes bulge 3 2", Warning(3, "too few parameters for function deformVertexes"),
         [](const S& s) { EXPECT_TRUE(s.deforms.empty()); }},
        {"deformVertexes wave 10 sin 0 1 0 1\ndeformVertexes move 0 0 8 sin 0 1 0 1", "",
         [](const S& s) {
             // Fatal, since the next lines index both entries. The list must keep script order,
             // wave before move.
             ASSERT_EQ(s.deforms.size(), 2u);
             EXPECT_EQ(s.deforms[0].kind, Deform::kWave);
             EXPECT_EQ(s.deforms[1].kind, Deform::kMove);
         }},
    };
    RunCases(cases, std::size(cases), false);
}

// Flags are compared for equality, not by mask, so these cases also prove that a blendfunc line
// sets no depth-write bit and that depthWrite alone sets no blend bit.
TEST(StageDirectives, BlendAndDepth) {
    using S = Shader;
    // Builds a check for one pair of factors. The inner lambda copies src and dst because it is
    // called after this one has returned.
    auto blend = [](GLenum src, GLenum dst) {
        return [=](const S& s) {
            EXPECT_EQ(First(s).blendSrc, src);
            EXPECT_EQ(First(s).blendDst, dst);
            EXPECT_EQ(First(s).flags, Stage::kBlend);
        };
    };
    // What a stage holds when no line was accepted. GL_ONE, GL_ONE is also what "blendfunc add"
    // stores, so the factors cannot tell the two apart; the missing kBlend flag does.
    auto noBlend = [](const S& s) {
        EXPECT_EQ(First(s).blendSrc, GLenum(GL_ONE));
        EXPECT_EQ(First(s).blendDst, GLenum(GL_ONE));
        EXPECT_EQ(First(s).flags, 0);
    };
    // A shortcut word settles the line by itself, but a pair of GL names is checked to its end. A
    // third name after a valid pair refuses the whole line, and neither factor is stored. Names
    // match in either case, and a // comment does not count as a parameter.
    const DirectiveCase cases[] = {
        {"blendfunc add", "", blend(GL_ONE, GL_ONE)},
        {"blendfunc FILTER", "", blend(GL_DST_COLOR, GL_ZERO)},
        {"blendfunc blend", "", blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)},
        {"blendfunc add GL_ZERO", "", blend(GL_ONE, GL_ONE)},  // nothing after a shortcut is examined
        {"blendfunc GL_DST_COLOR GL_ONE_MINUS_DST_ALPHA", "", blend(GL_DST_COLOR, GL_ONE_MINUS_DST_ALPHA)},
        {"blendfunc gl_one_minus_src_color gl_src_alpha", "", blend(GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA)},
        {"blendfunc GL_ZERO GL_ONE_MINUS_DST_COLOR // c", "", blend(GL_ZERO, GL_ONE_MINUS_DST_COLOR)},
        {"blendfunc GL_DST_ALPHA GL_SRC_COLOR", "", blend(GL_DST_ALPHA, GL_SRC_COLOR)},
        {"blendfunc GL_ONE", Warning(4, "too few parameters for function blendfunc"), noBlend},
        {"blendfunc", Warning(4, "too few parameters for function blendfunc"), noBlend},
        {"blendfunc GL_ONE GL_TWO", Warning(4, "invalid blendfunc mode"), noBlend},
        {"blendfunc GL_ADD GL_ONE", Warning(4, "invalid blendfunc mode"), noBlend},
        {"blendfunc GL_ZERO GL_ZERO GL_ONE", Warning(4, "too many parameters for function blendfunc"), noBlend},
        {"depthWrite", "", [](const S& s) { EXPECT_EQ(First(s).flags, Stage::kDepthWrite); }},
        {"depthWrite always", Warning(4, "too many parameters for function DepthWrite"), noBlend},
        {"blendfunc blend\ndepthWrite", "",
         [](const S& s) { EXPECT_EQ(First(s).flags, Stage::kBlend | Stage::kDepthWrite); }},
    };
    RunCases(cases, std::size(cases), true);
}

TEST(StageDirectives, MapsWithoutFiles) {
    using S = Shader;
    auto flagsAre = [](uint8_t flags) {
        return [=](const S& s) {
            EXPECT_EQ(First(s).flags, flags);
            EXPECT_EQ(First(s).map, nullptr);
        };
    };
    // The animMap rows are refused for having too few pictures after the number. "5 only.tga" has
    // one, and in "5 // a.tga b.tga" both names belong to the comment, which leaves none.
    const DirectiveCase cases[] = {
        {"map $lightmap", "", flagsAre(Stage::kLightmap)},
        {"map $WhiteImage", "", flagsAre(Stage::kWhiteImage)},
        {"map", Warning(4, "too few parameters for function map"), flagsAre(0)},
        {"map $lightmap\nmap $whiteimage", Warning(5, "This stage has already a map"), flagsAre(Stage::kLightmap)},
        {"map $whiteimage\nanimMap 2 a.tga b.tga", Warning(5, "This stage has already a map"),
         flagsAre(Stage::kWhiteImage)},
        {"animMap", Warning(4, "Invalid number of textures"), flagsAre(0)},
        {"animMap 5 only.tga", Warning(4, "Invalid number of textures"), flagsAre(0)},
        {"animMap 5 // a.tga b.tga", Warning(4, "Invalid number of textures"), flagsAre(0)},
    };
    RunCases(cases, std::size(cases), true);
}

TEST(StageDirectives, TexCoords) {
    using S = Shader;
    // Checks the generator together with the default texture planes. For "vector ( 0 0 1 ) ( 1 0 0
    // )" the kind is stored but its vectors are not: had they been, the S plane's x would be 0 and
    // the T plane's x would be 1.
    auto tcGenIs = [](int32_t gen) {
        return [=](const S& s) {
            EXPECT_EQ(First(s).tcGen, gen);
            EXPECT_EQ(First(s).tcGenPlaneS.x, 1.0f);
            EXPECT_EQ(First(s).tcGenPlaneS.w, 1.0f);
            EXPECT_EQ(First(s).tcGenPlaneT.y, 1.0f);
            EXPECT_EQ(First(s).tcGenPlaneT.x, 0.0f);
        };
    };
    // Compares the whole slot structure, including the slots that the line did not name. A {}
    // argument is a default Vec2, the value expected in a slot that nothing has written.
    auto tcMod = [](uint8_t kinds, Vec2 scale, Vec2 scroll, float rotation) {
        return [=](const S& s) {
            const TexMod& m = First(s).tcMod;
            EXPECT_EQ(m.kinds, kinds);
            EXPECT_FLOAT_EQ(m.scale.x, scale.x);
            EXPECT_FLOAT_EQ(m.scale.y, scale.y);
            EXPECT_FLOAT_EQ(m.scroll.x, scroll.x);
            EXPECT_FLOAT_EQ(m.scroll.y, scroll.y);
            EXPECT_FLOAT_EQ(m.rotation, rotation);
        };
    };
    // Scale factors are stored as a tenth of the script's number: 2 becomes 0.2, and 10 20 becomes
    // 1 2. Rotation goes from degrees to radians, 90 to kPi / 2. Each kind has one slot, so of
    // "scale 1 1" and "SCALE 4 2" the later line remains, as 0.4 0.2. Reading 0x10 stops at the x
    // and gives 0, while 2abc gives 2.
    const DirectiveCase cases[] = {
        {"tcGen base", "", tcGenIs(Stage::kTcGenBase)},
        {"tcGen LIGHTMAP", "", tcGenIs(Stage::kTcGenLightmap)},
        {"tcGen environment", "", tcGenIs(Stage::kTcGenEnvironment)},
        {"tcGen vector ( 0 0 1 ) ( 1 0 0 )", Warning(4, "----- WARNING ----- \"tcGEN vector\" not implemented"),
         tcGenIs(Stage::kTcGenVector)},
        {"tcGen", Warning(4, "too few parameters for function tcGen"), tcGenIs(Stage::kTcGenNone)},
        {"tcGen sphere", Warning(4, "unknown token : sphere"), tcGenIs(Stage::kTcGenNone)},

        {"tcMod scale 2 2", "", tcMod(TexMod::kScale, {0.2f, 0.2f}, {}, 0)},
        {"tcMod rotate 90", "", tcMod(TexMod::kRotate, {}, {}, kPi / 2)},
        {"tcMod rotate -45", "", tcMod(TexMod::kRotate, {}, {}, -kPi / 4)},
        {"tcMod scroll 0.5 -1", "", tcMod(TexMod::kScroll, {}, {0.5f, -1.0f}, 0)},
        {"tcMod scale 1 1\ntcMod SCALE 4 2", "", tcMod(TexMod::kScale, {0.4f, 0.2f}, {}, 0)},
        {"tcMod scroll 1 0\ntcMod rotate 180\ntcMod scale 10 20", "",
         tcMod(TexMod::kScale | TexMod::kScroll | TexMod::kRotate, {1.0f, 2.0f}, {1.0f, 0.0f}, kPi)},
        // Numbers are decimal prefixes; anything else counts as 0.
        {"tcMod scroll 0x10 1.5e1", "", tcMod(TexMod::kScroll, {}, {0.0f, 15.0f}, 0)},
        {"tcMod scroll 2abc +.5", "", tcMod(TexMod::kScroll, {}, {2.0f, 0.5f}, 0)},
        {"tcMod scroll inf nan", "", tcMod(TexMod::kScroll, {}, {0.0f, 0.0f}, 0)},
        {"tcMod", Warning(4, "too few parameters for function tcMod"), tcMod(0, {}, {}, 0)},
        {"tcMod scale 2", Warning(4, "too few parameters for function tcMod scale"), tcMod(0, {}, {}, 0)},
        {"tcMod scroll", Warning(4, "too few parameters for function tcMod scroll"), tcMod(0, {}, {}, 0)},
        {"tcMod rotate // spin", Warning(4, "too few parameters for function tcMod rotate"), tcMod(0, {}, {}, 0)},
        {"tcMod wobble 0 0.25 0 1", Warning(4, "unknown token : wobble"), tcMod(0, {}, {}, 0)},
    };
    RunCases(cases, std::size(cases), true);
}

// Every tcMod line is also a step of the stage's ordered list, in script
// order; the kinds without a slot of their own exist only there.
TEST(StageDirectives, TexModStepsInScriptOrder) {
    using S = Shader;
    using Step = TexModStep;
    // Compares the complete list of kinds, so a missing, extra or misplaced step fails. An empty
    // list is the expectation for refused lines, which must leave no half-read step behind.
    auto kinds = [](std::vector<int32_t> expected) {
        return [=](const S& s) {
            std::vector<int32_t> got;
            for (const Step& step : First(s).tcMods) got.push_back(step.kind);
            EXPECT_EQ(got, expected);
        };
    };
    // A local constant that hides the kPi used by the test above. The lambda that reads it needs
    // its [=] capture.
    const float kPi = 3.14159265358979f;
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "tcMod scroll 1 0\n";
    // Unlike the slots, the list does not merge repeated kinds: two scale lines give two steps,
    // where the slot would hold just the second.
    const DirectiveCase cases[] = {
        {"tcMod scroll 1 0\ntcMod rotate 180\ntcMod scale 10 20", "",
         [=](const S& s) {
             ASSERT_EQ(First(s).tcMods.size(), 3u);
             EXPECT_EQ(First(s).tcMods[0].kind, Step::kScroll);
             EXPECT_FLOAT_EQ(First(s).tcMods[0].value.x, 1.0f);
             EXPECT_EQ(First(s).tcMods[1].kind, Step::kRotate);
             EXPECT_FLOAT_EQ(First(s).tcMods[1].rotation, kPi);
             EXPECT_EQ(First(s).tcMods[2].kind, Step::kScale);
             // Steps store scales in the same tenths as the slot does: 20 becomes 2.
             EXPECT_FLOAT_EQ(First(s).tcMods[2].value.y, 2.0f);
         }},
        {"tcMod scale 2 2\ntcMod scale 4 4", "", kinds({Step::kScale, Step::kScale})},  // both lines apply
        {"tcMod turb 0 0.25 0.5 2", "",
         [](const S& s) {
             // A turb line may leave out the function name, as here. The four numbers are then
             // base, amplitude, phase and frequency, hence 0.25, 0.5 and 2 in the checks; with
             // "sin" in front, the next case is accepted as well.
             ASSERT_EQ(First(s).tcMods.size(), 1u);
             const Step& t = First(s).tcMods[0];
             EXPECT_EQ(t.kind, Step::kTurb);
             EXPECT_FLOAT_EQ(t.wave.amplitude, 0.25f);
             EXPECT_FLOAT_EQ(t.wave.phase, 0.5f);
             EXPECT_FLOAT_EQ(t.wave.frequency, 2.0f);
             // Turb sets no bit in the slot structure, so code that reads the slots alone would
             // not see this line.
             EXPECT_EQ(First(s).tcMod.kinds, 0);  // no slot
         }},
        {"tcMod turb sin 0 0.25 0 1", "", kinds({Step::kTurb})},
        {"tcMod stretch triangle 1 0.5 0 2", "",
         [](const S& s) {
             ASSERT_EQ(First(s).tcMods.size(), 1u);
             const Step& t = First(s).tcMods[0];
             EXPECT_EQ(t.kind, Step::kStretch);
             EXPECT_EQ(t.wave.function, Waveform::kTriangle);
             EXPECT_FLOAT_EQ(t.wave.base, 1.0f);
             EXPECT_FLOAT_EQ(t.wave.frequency, 2.0f);
         }},
        {"tcMod transform 1 2 3 4 5 6", "",
         [](const S& s) {
             ASSERT_EQ(First(s).tcMods.size(), 1u);
             const Step& t = First(s).tcMods[0];
             EXPECT_EQ(t.kind, Step::kTransform);
             // The six numbers are kept in the order they are written, so element i holds i + 1.
             for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(t.matrix[i], static_cast<float>(i + 1));
         }},
        {"tcMod entityTranslate\ntcMod scroll 0 1", "", kinds({Step::kEntityTranslate, Step::kScroll})},
        {"tcMod stretch sin 1 0.5", Warning(4, "too few parameters for function tcMod stretch"), kinds({})},
        {"tcMod stretch wobble 1 0.5 0 1", Warning(4, "unknow Wave tcMod stretch func"), kinds({})},
        {"tcMod turb 0 0.25", Warning(4, "too few parameters for function tcMod turb"), kinds({})},
        {"tcMod transform 1 0 0 1 0", Warning(4, "too few parameters for function tcMod transform"), kinds({})},
        {"tcMod scale 2", Warning(4, "too few parameters for function tcMod scale"), kinds({})},
        {nine.c_str(), Warning(12, "too many tcMod lines in a stage (Max is 8)"),
         [](const S& s) { EXPECT_EQ(First(s).tcMods.size(), 8u); }},
    };
    RunCases(cases, std::size(cases), true);
}

// Settings that are left alone on a refused line. An alphaFunc or depthFunc of 0 means that the
// stage has no accepted line for it.
TEST(StageDirectives, ClampAlphaTestDepthTestAndDetail) {
    using S = Shader;
    const DirectiveCase cases[] = {
        {"clampMap $lightmap", "",
         [](const S& s) {
             // The built-in lightmap is recorded by its flag alone; clampMap does not set the
             // clamp field for it.
             EXPECT_EQ(First(s).flags, Stage::kLightmap);
             EXPECT_FALSE(First(s).clamp);
         }},
        {"clampMap", Warning(4, "too few parameters for function clampMap"),
         [](const S& s) { EXPECT_FALSE(First(s).HasImage()); }},
        {"map $whiteimage\nclampMap $lightmap", Warning(5, "This stage has already a map"),
         [](const S& s) { EXPECT_EQ(First(s).flags, Stage::kWhiteImage); }},
        {"alphaFunc GT0", "",
         [](const S& s) {
             EXPECT_EQ(First(s).alphaFunc, GLenum(GL_GREATER));
             EXPECT_EQ(First(s).alphaRef, 0.0f);
         }},
        {"alphaFunc lt128", "",
         [](const S& s) {
             EXPECT_EQ(First(s).alphaFunc, GLenum(GL_LESS));
             // The 128 in the name is half of the 0 to 1 alpha range, stored as 0.5. The names are
             // matched as whole words and not taken apart for their number, so GE64 is refused
             // even though GE128 is known.
             EXPECT_EQ(First(s).alphaRef, 0.5f);
         }},
        {"alphaFunc GE128", "",
         [](const S& s) {
             EXPECT_EQ(First(s).alphaFunc, GLenum(GL_GEQUAL));
             EXPECT_EQ(First(s).alphaRef, 0.5f);
         }},
        {"alphaFunc GE64", Warning(4, "invalid or not implemented alphaFunc : GE64"),
         [](const S& s) { EXPECT_EQ(First(s).alphaFunc, 0u); }},
        {"alphaFunc", Warning(4, "too few parameters for function alphaFunc"), nullptr},
        {"depthFunc equal", "", [](const S& s) { EXPECT_EQ(First(s).depthFunc, GLenum(GL_EQUAL)); }},
        {"depthFunc LEqual", "", [](const S& s) { EXPECT_EQ(First(s).depthFunc, GLenum(GL_LEQUAL)); }},
        {"depthFunc always", Warning(4, "invalid or not implemented depthFunc : always"),
         [](const S& s) { EXPECT_EQ(First(s).depthFunc, 0u); }},
        {"depthFunc", Warning(4, "too few parameters for function depthFunc"), nullptr},
        {"detail", "", [](const S& s) { EXPECT_TRUE(First(s).detail); }},
        {"detail 2", Warning(4, "too many parameters for function detail"),
         [](const S& s) { EXPECT_FALSE(First(s).detail); }},
        {"map $lightmap", "",
         [](const S& s) {
             // The defaults of a stage with nothing but an image: no detail, no alpha or depth
             // function given, and mipmaps on.
             EXPECT_FALSE(First(s).detail);
             EXPECT_EQ(First(s).alphaFunc, 0u);
             EXPECT_EQ(First(s).depthFunc, 0u);
             EXPECT_TRUE(First(s).mipmaps);
         }},
    };
    RunCases(cases, std::size(cases), true);
}

// Both channels share one grammar but keep separate generators and separate flag bits. A channel's
// bit is set when its line was read completely, and that bit, not the stored kind, decides whether
// a later line counts as a repeat.
TEST(StageDirectives, ColorAndAlphaGenerators) {
    using S = Shader;
    // Checks one channel's kind and the exact flags of the stage, so marking the wrong channel
    // fails too. An argument's value, such as the 256 of "portal 256", is not compared.
    auto gen = [](bool alpha, int32_t kind, uint8_t flags) {
        return [=](const S& s) {
            const ColorGen& g = alpha ? First(s).alphaGen : First(s).rgbGen;
            EXPECT_EQ(g.kind, kind);
            EXPECT_EQ(First(s).flags, flags);
        };
    };
    // Like gen, but for waves: it also compares each field of the waveform. The expected Waveform
    // is listed as function, base, amplitude, phase, frequency, the order of the script.
    auto wave = [](bool alpha, Waveform w, uint8_t flags) {
        return [=](const S& s) {
            const ColorGen& g = alpha ? First(s).alphaGen : First(s).rgbGen;
            EXPECT_EQ(g.kind, ColorGen::kWave);
            EXPECT_EQ(g.wave.function, w.function);
            EXPECT_FLOAT_EQ(g.wave.base, w.base);
            EXPECT_FLOAT_EQ(g.wave.amplitude, w.amplitude);
            EXPECT_FLOAT_EQ(g.wave.phase, w.phase);
            EXPECT_FLOAT_EQ(g.wave.frequency, w.frequency);
            EXPECT_EQ(First(s).flags, flags);
        };
    };
    const DirectiveCase cases[] = {
        {"rgbGen wave sin 0.5 0.5 0 1", "", wave(false, {Waveform::kSin, 0.5f, 0.5f, 0, 1}, Stage::kRgbGen)},
        {"rgbGen wave SIN 0 1 0.25 2", "", wave(false, {Waveform::kSin, 0, 1, 0.25f, 2}, Stage::kRgbGen)},
        {"alphaGen wave triangle 0 1 0 1", "", wave(true, {Waveform::kTriangle, 0, 1, 0, 1}, Stage::kAlphaGen)},
        {"alphaGen wave Square 0 1 0 1", "", wave(true, {Waveform::kSquare, 0, 1, 0, 1}, Stage::kAlphaGen)},
        {"rgbGen wave sawtooth -1 2 0.5 3", "", wave(false, {Waveform::kSawtooth, -1, 2, 0.5f, 3}, Stage::kRgbGen)},
        {"rgbGen wave inverseSawtooth 0 1 0 1", "",
         wave(false, {Waveform::kInverseSawtooth, 0, 1, 0, 1}, Stage::kRgbGen)},
        {"rgbGen wave noise 0 1 0 1", "", wave(false, {Waveform::kNoise, 0, 1, 0, 1}, Stage::kRgbGen)},
        // Short waves keep what was read, but the generator is not marked as given.
        {"rgbGen wave sin 0.2 0.3", Warning(4, "too few parameters for Wave function of [Channel]Gen"),
         wave(false, {Waveform::kSin, 0.2f, 0.3f, 0, 0}, 0)},
        {"alphaGen wave", Warning(4, "too few parameters for Wave function of [Channel]Gen"),
         gen(true, ColorGen::kWave, 0)},
        {"rgbGen wave sine 0 1 0 1", Warning(4, "unknow Wave [Channel]Gen func"), gen(false, ColorGen::kWave, 0)},
        // ...and a later line for the same channel is taken.
        {"rgbGen wave sin 0.2\nrgbGen identityLighting",
         Warning(4, "too few parameters for Wave function of [Channel]Gen"),
         gen(false, ColorGen::kIdentityLighting, Stage::kRgbGen)},

        {"rgbGen identity", "", gen(false, ColorGen::kIdentity, Stage::kRgbGen)},
        {"rgbGen Entity", "", gen(false, ColorGen::kEntity, Stage::kRgbGen)},
        {"rgbGen oneMinusEntity", "", gen(false, ColorGen::kOneMinusEntity, Stage::kRgbGen)},
        {"rgbGen vertex", "", gen(false, ColorGen::kVertex, Stage::kRgbGen)},
        {"alphaGen oneMinusVertex", "", gen(true, ColorGen::kOneMinusVertex, Stage::kAlphaGen)},
        {"alphaGen lightingDiffuse", "", gen(true, ColorGen::kLightingDiffuse, Stage::kAlphaGen)},
        {"alphaGen lightingspecular", "", gen(true, ColorGen::kLightingSpecular, Stage::kAlphaGen)},
        {"rgbGen identity\nrgbGen vertex", Warning(5, "RGBGen already defined"),
         gen(false, ColorGen::kIdentity, Stage::kRgbGen)},
        {"alphaGen vertex\nalphaGen identity", Warning(5, "AlphaGen already defined"),
         gen(true, ColorGen::kVertex, Stage::kAlphaGen)},
        {"rgbGen vertex\nalphaGen wave sin 0 1 0 1", "",
         [](const S& s) {
             // The two channels do not block each other: a vertex colour and an alpha wave
             // coexist, and both bits are set.
             EXPECT_EQ(First(s).rgbGen.kind, ColorGen::kVertex);
             EXPECT_EQ(First(s).alphaGen.kind, ColorGen::kWave);
             EXPECT_EQ(First(s).flags, Stage::kRgbGen | Stage::kAlphaGen);
         }},
        {"rgbGen const ( 1 0.5 0.25 )", "",
         [](const S& s) {
             // The colour needs all three components. With two, as in "( 1 0 )" further down, the
             // kind is still kConst but the flag stays clear.
             EXPECT_EQ(First(s).rgbGen.kind, ColorGen::kConst);
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.x, 1.0f);
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.y, 0.5f);
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.z, 0.25f);
             EXPECT_EQ(First(s).flags, Stage::kRgbGen);
         }},
        {"rgbGen const (0.2 3 -1)", "",
         [](const S& s) {
             // Components are limited to 0 to 1: 0.2 passes unchanged, 3 becomes 1 and -1 becomes
             // 0. The glued parentheses must not disturb the first and last number.
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.x, 0.2f);
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.y, 1.0f);  // clamped
             EXPECT_FLOAT_EQ(First(s).rgbGen.color.z, 0.0f);
         }},
        {"rgbGen const ( 1 0 )", Warning(4, "too few parameters for Const function of [Channel]Gen"),
         gen(false, ColorGen::kConst, 0)},
        {"alphaGen const 0.3", "",
         [](const S& s) {
             // For alpha, const takes one bare number without parentheses and stores it in the
             // alpha field instead of the colour.
             EXPECT_EQ(First(s).alphaGen.kind, ColorGen::kConst);
             EXPECT_FLOAT_EQ(First(s).alphaGen.alpha, 0.3f);
             EXPECT_EQ(First(s).flags, Stage::kAlphaGen);
         }},
        {"rgbGen exactVertex", "", gen(false, ColorGen::kExactVertex, Stage::kRgbGen)},
        {"alphaGen portal 256", "", gen(true, ColorGen::kPortal, Stage::kAlphaGen)},
        {"rgbGen", Warning(4, "too few parameters for function [Channel]Gen"), gen(false, ColorGen::kNone, 0)},
        {"alphaGen glow", Warning(4, "unknow [Channel]Gen func"), gen(true, ColorGen::kNone, 0)},

        // Shader-level keywords are unknown inside a stage.
        {"surfaceParm nodraw", Warning(4, "unknown STAGE token : surfaceParm"),
         [](const S& s) { EXPECT_EQ(s.surfaceFlags, 0); }},
    };
    // The true wraps the lines in a stage, which is also why the surfaceParm row above is an
    // unknown token here and must leave the shader's surface flags at 0.
    RunCases(cases, std::size(cases), true);
}

}  // namespace
