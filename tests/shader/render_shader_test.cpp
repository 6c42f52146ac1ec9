// The stage renderer: the wave values and texture matrices as functions of
// the animation clock, and RenderShader drawing a screen-filling quad on a
// headless context, read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "core/random.h"
#include "engine/win_mgr.h"
#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "script_fixture.h"
#include "support/alloc_counter.h"
#include "support/gl_context.h"
#include "support/tga_bytes.h"
#include "render/face.h"

namespace {

TEST(WaveValue, ByFunctionAndTime) {
    // The fields of wave are function, base, amplitude, phase and frequency, and time is in
    // milliseconds. The value is base + amplitude * f(phase + seconds * frequency), clamped to [0,
    // 1]. The sine at 250 ms is a quarter period in: 0.5 + 0.5 * 1 = 1. The triangle starts at -1
    // and peaks at half a period. The sawtooth with phase 0.5 and frequency -1 gives 0.5 - 0.25 =
    // 0.25, and the one with base 2 reaches 2.25 and is cut to 1.
    struct Case {
        Waveform wave;
        uint32_t time;
        float value;
    } cases[] = {
        {{Waveform::kSin, 0.5f, 0.5f, 0, 1}, 0, 0.5f},
        {{Waveform::kSin, 0.5f, 0.5f, 0, 1}, 250, 1.0f},
        {{Waveform::kSin, 0.5f, 0.5f, 0, 1}, 500, 0.5f},
        {{Waveform::kSin, 0.5f, 0.5f, 0, 1}, 750, 0.0f},
        {{Waveform::kSin, 0.5f, 0.5f, 0.25f, 1}, 0, 1.0f},  // phase in periods
        {{Waveform::kSin, 0.5f, 0.5f, 0, 2}, 125, 1.0f},    // frequency in periods per second
        {{Waveform::kSquare, 0, 1, 0, 1}, 0, 1.0f},
        {{Waveform::kSquare, 0, 1, 0, 1}, 499, 1.0f},
        {{Waveform::kSquare, 0, 1, 0, 1}, 500, 0.0f},  // -1 clamped
        {{Waveform::kSquare, 0, 1, 0, 1}, 1250, 1.0f},
        {{Waveform::kTriangle, 0.5f, 0.5f, 0, 1}, 0, 0.0f},
        {{Waveform::kTriangle, 0.5f, 0.5f, 0, 1}, 250, 0.5f},
        {{Waveform::kTriangle, 0.5f, 0.5f, 0, 1}, 500, 1.0f},
        {{Waveform::kTriangle, 0.5f, 0.5f, 0, 1}, 750, 0.5f},
        {{Waveform::kSawtooth, 0, 1, 0, 1}, 250, 0.25f},
        {{Waveform::kSawtooth, 0, 1, 0, 1}, 1750, 0.75f},
        {{Waveform::kInverseSawtooth, 0, 1, 0, 1}, 250, 0.75f},
        {{Waveform::kSawtooth, 0, 1, 0.5f, -1}, 250, 0.25f},  // negative times wrap into [0, 1)
        {{Waveform::kSawtooth, 2, 1, 0, 1}, 250, 1.0f},       // clamped above
        {{9, 0.5f, 0.5f, 0, 1}, 250, 1.0f},                   // unknown function: Sin
        {{-1, 0.5f, 0.5f, 0, 1}, 750, 0.0f},
        {{Waveform::kSin, 0.5f, 0.5f, 0, 1}, 4294967295u, WaveValue({Waveform::kSin, 0.5f, 0.5f, 0, 1}, 4294967295u)},
    };
    for (const Case& c : cases) {
        float v = WaveValue(c.wave, c.time);
        EXPECT_NEAR(v, c.value, 1e-5f) << "function " << c.wave.function << " at " << c.time;
        // These bounds are exact, since the tolerance above would let 1.000005 pass although the
        // clamp promises at most 1.
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(WaveValue, NoiseDrawsFromTheSharedGenerator) {
    const Waveform noise{Waveform::kNoise, 0, 1, 0, 1};
    // The generator's state is shared by the whole program, so it is seeded here to make the draws
    // predictable.
    SeedRandom(0);
    // First draws of the generator from state 0: 38, 7719.
    EXPECT_FLOAT_EQ(WaveValue(noise, 0), 38.0f / 32767.0f);
    // The second value is the second draw, which shows that each call takes one number and that
    // the time plays no part. With base 0 and amplitude 1 the draw is just divided by 32767.
    EXPECT_FLOAT_EQ(WaveValue(noise, 123456), 7719.0f / 32767.0f);
    SeedRandom(0);
    // Seeding again restarts the sequence at 38, the same number the first noise value was made
    // from.
    EXPECT_EQ(NextRandom(), 38);
}

TEST(TexModMatrix, OrderAndValues) {
    // TexMod holds the kinds as flags, then scroll per second, scale, and rotation in radians per
    // second; time is in milliseconds. In "all three", (1, 0) is scaled to (2, 0), scrolled to
    // (2.5, 0) and turned a quarter to (0, 2.5). In "kinds select the slots" the scale and
    // rotation are filled in but not flagged, so just the scroll acts.
    struct Case {
        const char* label;
        TexMod mod;
        uint32_t time;
        Vec2 in, out;  // a texture coordinate through the matrix
    } cases[] = {
        {"none", {}, 5000, {0.3f, 0.7f}, {0.3f, 0.7f}},
        {"scale", {TexMod::kScale, {}, {0.2f, 0.5f}, 0}, 1000, {1, 1}, {0.2f, 0.5f}},
        {"scale ignores time", {TexMod::kScale, {}, {0.2f, 0.5f}, 0}, 0, {1, 1}, {0.2f, 0.5f}},
        {"scroll half a texture per second", {TexMod::kScroll, {0.5f, 0}, {}, 0}, 1000, {0, 0}, {0.5f, 0}},
        {"scroll after two seconds", {TexMod::kScroll, {0.5f, -1}, {}, 0}, 2000, {0, 0}, {1.0f, -2.0f}},
        {"rotate about the origin", {TexMod::kRotate, {}, {}, kPi / 2}, 1000, {1, 0}, {0, 1}},
        {"rotate at time 0", {TexMod::kRotate, {}, {}, kPi / 2}, 0, {1, 0}, {1, 0}},
        // Scale first, then scroll, then rotate, whatever the script order.
        {"all three",
         {TexMod::kRotate | TexMod::kScroll | TexMod::kScale, {0.5f, 0}, {2, 2}, kPi / 2},
         1000,
         {1, 0},
         {0, 2.5f}},
        {"kinds select the slots", {TexMod::kScroll, {0.5f, 0}, {2, 2}, kPi / 2}, 1000, {1, 0}, {1.5f, 0}},
    };
    for (const Case& c : cases) {
        Mat4 m = TexModMatrix(c.mod, c.time);
        // The matrix is applied as GL applies it to (s, t, 0, 1): At takes row then column, and
        // column 3 holds the translation.
        float s = m.At(0, 0) * c.in.x + m.At(0, 1) * c.in.y + m.At(0, 3);
        float t = m.At(1, 0) * c.in.x + m.At(1, 1) * c.in.y + m.At(1, 3);
        EXPECT_NEAR(s, c.out.x, 1e-5f) << c.label;
        EXPECT_NEAR(t, c.out.y, 1e-5f) << c.label;
        // A bottom right element of 1 keeps q at 1, so the coordinates are not divided by anything
        // else.
        EXPECT_EQ(m.At(3, 3), 1.0f) << c.label;
    }
    // The scale's z factor is 0: the r coordinate is flattened.
    EXPECT_EQ(TexModMatrix({TexMod::kScale, {}, {1, 1}, 0}, 0).At(2, 2), 0.0f);
}

TEST(TexModStepMatrix, EachKind) {
    auto wave = [](int32_t f, float base, float amp, float phase, float freq) {
        Waveform w;
        w.function = f;
        w.base = base;
        w.amplitude = amp;
        w.phase = phase;
        w.frequency = freq;
        return w;
    };
    // Sets the kind alone; the test then fills in the fields that this kind reads.
    auto step = [](int32_t kind) {
        TexModStep s;
        s.kind = kind;
        return s;
    };
    TexModStep scale = step(TexModStep::kScale), scroll = step(TexModStep::kScroll), rotate = step(TexModStep::kRotate);
    scale.value = {2, 3};
    scroll.value = {0.5f, -1};
    rotate.rotation = kPi / 2;
    TexModStep stretch = step(TexModStep::kStretch), transform = step(TexModStep::kTransform);
    // The stretch scales by 1 / wave around (0.5, 0.5). At time 0 the wave is 2, and s = 1 becomes
    // 0.5 + 0.5 / 2 = 0.75. Half a period later it is -2, which mirrors the point to 0.25. No
    // clamp may apply here, or 2 would turn into 1.
    stretch.wave = wave(Waveform::kSquare, 0, 2, 0, 1);  // 2, then -2
    // The six numbers are two columns and a translation: s' = s * m[0] + t * m[2] + m[4] and t' =
    // s * m[1] + t * m[3] + m[5]. For (1, 2) that is 0 - 2 + 0.5 = -1.5 and 1 + 0 + 0.25 = 1.25.
    const float m[6] = {0, 1, -1, 0, 0.5f, 0.25f};
    std::copy(m, m + 6, transform.matrix);
    TexModStep turb = step(TexModStep::kTurb);
    // A base of 5 would push the result far outside the expected 0.1, so the test fails if turb
    // ever adds it.
    turb.wave = wave(Waveform::kSin, 5, 0.1f, 0.25f, 1);  // the base is not used
    struct Case {
        const char* label;
        TexModStep step;
        uint32_t time;
        Vec2 in, out;
    } cases[] = {
        {"scale", scale, 700, {1, 1}, {2, 3}},
        {"scroll", scroll, 2000, {0, 0}, {1, -2}},
        {"rotate about the origin", rotate, 1000, {1, 0}, {0, 1}},
        // About the centre, by the wave's reciprocal.
        {"stretch", stretch, 0, {1, 0.5f}, {0.75f, 0.5f}},
        {"stretch by a negative value", stretch, 500, {1, 0.5f}, {0.25f, 0.5f}},
        {"transform", transform, 0, {1, 2}, {-1.5f, 1.25f}},
        // The wobble at the origin: a quarter period, sin = 1.
        {"turb", turb, 0, {0, 0}, {0.1f, 0.1f}},
        {"turb half a period later", turb, 500, {0, 0}, {-0.1f, -0.1f}},
        {"entityTranslate", step(TexModStep::kEntityTranslate), 1000, {0.3f, 0.7f}, {0.3f, 0.7f}},
    };
    for (const Case& c : cases) {
        const Mat4 mat = TexModStepMatrix(c.step, c.time);
        const float s = mat.At(0, 0) * c.in.x + mat.At(0, 1) * c.in.y + mat.At(0, 3);
        const float t = mat.At(1, 0) * c.in.x + mat.At(1, 1) * c.in.y + mat.At(1, 3);
        EXPECT_NEAR(s, c.out.x, 1e-5f) << c.label;
        EXPECT_NEAR(t, c.out.y, 1e-5f) << c.label;
    }
    // The per-vertex part of turb: (x + z) moves s, y moves t, 1024 units a period.
    const Vec2 at = TurbOffset(turb.wave, Vec3(256, 512, 0), 0);
    // With phase 0.25 at time 0, x + z = 256 adds 256 / 1024 = 0.25 to make 0.5 of a period, and y
    // = 512 adds 0.5 to make 0.75. The offsets are about 0 and -0.1.
    EXPECT_NEAR(at.x, 0.1f * std::sin(2 * kPi * 0.5f), 1e-5f);
    EXPECT_NEAR(at.y, 0.1f * std::sin(2 * kPi * 0.75f), 1e-5f);
    // Deformations measure lengths: their waves are not clamped.
    EXPECT_FLOAT_EQ(WaveRaw(wave(Waveform::kSin, 0, 8, 0.25f, 1), 0), 8.0f);
    // WaveValue would cut this to 0 and the 8 before it to 1, which is why deformations need the
    // raw form.
    EXPECT_FLOAT_EQ(WaveRaw(wave(Waveform::kSin, 0, 8, 0.75f, 1), 0), -8.0f);
}

// ---------------------------------------------------------------- drawing

struct Rgba {
    // Channels run from 0 to 255. They are ints, so differences and divisions need no care about
    // byte overflow.
    int r, g, b, a;
};

std::string Tga2x2(Rgba bottomLeft, Rgba bottomRight, Rgba topLeft, Rgba topRight) {
    // Pixels are written bottom row first, left to right, each as blue, green, red. The alpha of
    // the arguments is not stored.
    TgaHeader h;
    h.width = 2;
    h.height = 2;
    auto bgr = [](Rgba c) { return Bytes({c.b, c.g, c.r}); };
    return Tga(h, bgr(bottomLeft) + bgr(bottomRight) + bgr(topLeft) + bgr(topRight));
}

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// A quad over the whole viewport, wound counter-clockwise, with base and
// light-map coordinates running 0 to 1 and a vertex colour.
class ShaderQuad : public ::testing::Test {
protected:
    // Sets every piece of GL state that the pixel checks lean on, so a test does not depend on
    // what ran before it.
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws without a
        // context.
        ASSERT_TRUE(EnsureGlContext());
        WinMgr::Get().frameTime = 0;
        GLint viewport[4];
        // The viewport's size is read back, not assumed; At turns fractions into pixels with it.
        glGetIntegerv(GL_VIEWPORT, viewport);
        width_ = viewport[2];
        height_ = viewport[3];
        // With all matrices set to identity below, these positions are already clip coordinates,
        // and the quad reaches every edge of the viewport. The order is bottom left, bottom right,
        // top right, top left.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = vertices_[i];
            v = {};
            v.position[0] = corners[i][0];
            v.position[1] = corners[i][1];
            v.texCoord[0] = coords[i][0];
            v.texCoord[1] = coords[i][1];
            v.lightmapCoord[0] = coords[i][0];
            v.lightmapCoord[1] = coords[i][1];
            v.normal[2] = 1;
            // The three channels differ, so a swapped or dropped channel shows up in the result.
            v.color[0] = 200;
            v.color[1] = 100;
            v.color[2] = 50;
            v.color[3] = 255;
        }
        // The face refers to this array and does not copy it, so a test can change vertices_ later
        // and have the change drawn.
        face_.vertices = vertices_;
        face_.count = 4;

        // Plain colours: no lossy compression of the test images.
        GlExtensions& ext = GlExtensions::Get();
        // The extension flags are global, so their values are kept here for TearDown to put back.
        savedArb_ = ext.gl_arb_texture_compression;
        savedS3tc_ = ext.gl_ext_texture_compression_s3tc;
        ext.gl_arb_texture_compression = false;
        ext.gl_ext_texture_compression_s3tc = false;

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        // A later stage draws the same quad at the same depth. With GL_LESS it would fail the
        // depth test against the pass before it.
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CCW);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        GlExtensions& ext = GlExtensions::Get();
        ext.gl_arb_texture_compression = savedArb_;
        ext.gl_ext_texture_compression_s3tc = savedS3tc_;
        face_.material = nullptr;
    }

    // Parses "test/q" from the definition body and binds the face to it.
    void UseShader(const std::string& body) {
        // The body goes between the definition's braces, so it holds directives for the whole
        // shader, stages in braces of their own, or nothing.
        f_.Script("q.shader", "test/q\n{\n" + body + "\n}\n");
        ASSERT_NE(f_.Load("test/q"), nullptr) << f_.log;
        // The log must be empty, so a typo in a test script fails here and not as a puzzling
        // colour. An assertion in a helper ends just the helper; the calling test goes on.
        ASSERT_EQ(f_.log, "");
        face_.material = &f_.material;
    }

    // The pixel at a fraction of the viewport.
    Rgba At(float fx, float fy) {
        // GL counts pixels from the bottom left, so a small fy is near the bottom. Fractions must
        // stay below 1, as 1 * width_ is already one pixel outside.
        std::vector<uint8_t> p = ReadPixelsRGBA(static_cast<int>(fx * width_), static_cast<int>(fy * height_), 1, 1);
        return {p[0], p[1], p[2], p[3]};
    }

    // Alpha is left out of the comparison, so the alpha given in an expected colour has no effect.
    static void ExpectColor(Rgba got, Rgba want, const std::string& label, int tolerance = 3) {
        EXPECT_NEAR(got.r, want.r, tolerance) << label;
        EXPECT_NEAR(got.g, want.g, tolerance) << label;
        EXPECT_NEAR(got.b, want.b, tolerance) << label;
    }

    // Declared before face_, so it is destroyed after it, and the material that face_ points to
    // outlives the face.
    ScriptFixture f_;
    Vertex vertices_[4];
    Polygon face_;
    int width_ = 0, height_ = 0;
    bool savedArb_ = false, savedS3tc_ = false;
};

TEST_F(ShaderQuad, ColourWavesOfAnUntexturedStage) {
    UseShader("{\nmap $whiteimage\nrgbGen wave sin 0.5 0.5 0 1\n}");
    // The wave is 0.5 + 0.5 * sin with one period per second. At clock 0 that is 0.5 * 255 =
    // 127.5, hence 128 within the tolerance, and clock 1250 repeats the peak of 250.
    struct Case {
        uint32_t clock;
        int value;
    } cases[] = {{0, 128}, {250, 255}, {500, 128}, {750, 0}, {1250, 255}};
    for (const Case& c : cases) {
        // Without this clear, a pass that draws nothing could be judged by the pixel of the clock
        // before.
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(c.clock, Vec3(0, 0, 0));
        ExpectColor(At(0.5f, 0.5f), {c.value, c.value, c.value, 255}, "clock " + std::to_string(c.clock), 2);
    }
}

TEST_F(ShaderQuad, Culling) {
    // Wound clockwise, so the quad shows its back.
    std::swap(vertices_[1], vertices_[3]);
    glEnable(GL_CULL_FACE);
    // The back of the quad faces the viewer, so culling back faces is the one setting that hides
    // it. GL itself is set to cull back faces here, yet a script without a cull line still draws
    // the quad, so RenderShader has to change the culling in that case too.
    struct Case {
        const char* cull;
        bool drawn;
    } cases[] = {{"", true}, {"cull back", false}, {"cull front", true}, {"cull none", true}, {"cull disable", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        UseShader(std::string(c.cull) + "\n{\nmap $whiteimage\n}");
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(0, Vec3(0, 0, 0));
        EXPECT_EQ(At(0.5f, 0.5f).r, c.drawn ? 255 : 0);
        // The face's culling is undone afterwards.
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        // The mode is checked as well as the switch, since "cull front" could leave GL_FRONT
        // behind and spoil whatever is drawn next.
        EXPECT_EQ(mode, GL_BACK);
    }
}

TEST_F(ShaderQuad, BlendingAndDepthWrites) {
    // The stages' grey is 0.5 * 255 = 128. Adding it to the clear colour (0, 64, 0) gives (128,
    // 192, 128); filter multiplies, so 200 and 100 become 100 and 50. White blended with alpha
    // 0.25 over black gives 64. A blended stage writes no depth unless it says depthWrite; one
    // without blendfunc does.
    struct Case {
        const char* stage;
        Rgba clear;
        Rgba expected;
        bool writesDepth;
    } cases[] = {
        {"map $whiteimage\nrgbGen wave sin 0.5 0 0 0", {0, 0, 0, 0}, {128, 128, 128, 255}, true},
        {"map $whiteimage\nrgbGen wave sin 0.5 0 0 0\nblendfunc add", {0, 64, 0, 0}, {128, 192, 128, 255}, false},
        {"map $whiteimage\nrgbGen wave sin 0.5 0 0 0\nblendfunc filter", {200, 100, 0, 0}, {100, 50, 0, 255}, false},
        {"map $whiteimage\nrgbGen wave sin 0.5 0 0 0\nblendfunc filter\ndepthWrite",
         {200, 100, 0, 0},
         {100, 50, 0, 255},
         true},
        {"map $whiteimage\ndepthWrite", {0, 0, 0, 0}, {255, 255, 255, 255}, true},
        // alphaGen drives the blend; a stage without blendfunc ignores it.
        {"map $whiteimage\nalphaGen wave square 0.25 0 0 0\nblendfunc blend", {0, 0, 0, 0}, {64, 64, 64, 255}, false},
    };
    glEnable(GL_DEPTH_TEST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        UseShader(std::string("{\n") + c.stage + "\n}");
        glClearColor(c.clear.r / 255.0f, c.clear.g / 255.0f, c.clear.b / 255.0f, 0);
        // The depth buffer goes back to the far value 1, so a depth of 0.5 read later must come
        // from this case's draw.
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The quad lies at depth 0 (window depth 0.5).
        face_.RenderShader(0, Vec3(0, 0, 0));
        ExpectColor(At(0.5f, 0.5f), c.expected, "colour");
        float depth = 0;
        glReadPixels(width_ / 2, height_ / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, c.writesDepth ? 0.5f : 1.0f, 1e-3f);
        // Left behind: depth writes on, blending off, white.
        GLboolean mask = GL_FALSE;
        // glClear obeys the depth mask too. If the renderer left writes off, the depth clear of
        // the next case would do nothing.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // The current colour tints later untextured drawing, so the grey and the alpha set for a
        // stage must be reset to 1.
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[3], 1.0f);
    }
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
}

TEST_F(ShaderQuad, VertexColoursTakeTheirOwnAlpha) {
    // About half alpha makes the blending visible: 200 * 128 / 255 is about 100, and 100 and 50
    // become 50 and 25. Had the wave's alpha of 1 been used, the vertex colour would appear
    // unchanged.
    vertices_[0].color[3] = vertices_[1].color[3] = vertices_[2].color[3] = vertices_[3].color[3] = 128;
    struct Case {
        const char* stage;
        Rgba expected;
    } cases[] = {
        {"map $whiteimage\nrgbGen vertex", {200, 100, 50, 255}},
        {"map $whiteimage\nrgbGen oneMinusVertex", {200, 100, 50, 255}},  // drawn like vertex
        // The wave alpha is not applied to vertex colours: the vertex alpha blends.
        {"map $whiteimage\nrgbGen vertex\nalphaGen wave sin 1 0 0 0\nblendfunc blend", {100, 50, 25, 255}},
        {"map $whiteimage\nrgbGen identity", {255, 255, 255, 255}},      // drawn like no generator
        {"map $whiteimage\nrgbGen wave sin 0.2", {255, 255, 255, 255}},  // an incomplete wave is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Loaded without UseShader, because this test does not demand an empty log.
        f_.Script("q.shader", std::string("test/q\n{\n{\n") + c.stage + "\n}\n}\n");
        ASSERT_NE(f_.Load("test/q"), nullptr);
        face_.material = &f_.material;
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(0, Vec3(0, 0, 0));
        ExpectColor(At(0.5f, 0.5f), c.expected, c.stage);
        // A colour array left enabled would go on feeding vertex colours into later draws.
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    }
}

TEST_F(ShaderQuad, ImagesAndTextureCoordinates) {
    // Quarters of the image: red bottom left, blue bottom right, green top
    // left, white top right.
    f_.dir.Write("textures/quads.tga", Tga2x2(kRed, kBlue, kGreen, kWhite));
    f_.dir.Write("textures/red.tga", Tga2x2(kRed, kRed, kRed, kRed));
    f_.dir.Write("textures/blue.tga", Tga2x2(kBlue, kBlue, kBlue, kBlue));
    Tex2D lightmap;
    // GL_REPEAT is needed because the shifted coordinates run from 0.5 to 1.5, and GL_NEAREST
    // keeps the four quarters free of mixed colours.
    ASSERT_TRUE(lightmap.Create("textures/quads.tga", GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST));
    // Light-map coordinates point at the other half of the image in s.
    for (Vertex& v : vertices_) v.lightmapCoord[0] += 0.5f;

    // The checked pixels have texture coordinates equal to their viewport fractions. Scrolling 0.5
    // for one second moves s from 0.25 to 0.75, which is blue; after two seconds the shift is a
    // whole texture and red returns. The quarter turn takes (0.25, 0.25) to (-0.25, 0.25), which
    // wraps to blue, and (0.25, 0.75) to (-0.75, 0.25), which wraps to red. Light-map coordinates
    // start at s = 0.75, hence blue and white. At 2500 ms the two-second animation is back at 500
    // ms.
    struct Case {
        const char* stage;
        uint32_t clock;
        Rgba bottomLeft;  // pixel at (0.25, 0.25) of the viewport
        Rgba topLeft;     // pixel at (0.25, 0.75)
    } cases[] = {
        {"map textures/quads.tga", 0, kRed, kGreen},
        {"map textures/quads.tga\ntcGen base", 0, kRed, kGreen},
        {"map textures/quads.tga\ntcMod scroll 0.5 0", 1000, kBlue, kWhite},
        {"map textures/quads.tga\ntcMod scroll 0.5 0", 2000, kRed, kGreen},
        {"map textures/quads.tga\ntcMod scroll 0 0.5", 1000, kGreen, kRed},
        // A quarter turn about the texture origin: (s, t) becomes (-t, s).
        {"map textures/quads.tga\ntcMod rotate 90", 1000, kBlue, kRed},
        // The script's factor 30 scales by 3: (0.25, 0.25) becomes (0.75,
        // 0.75) and (0.25, 0.75) becomes (0.75, 2.25).
        {"map textures/quads.tga\ntcMod scale 30 30", 0, kWhite, kBlue},
        // The light map takes its own coordinates, tcGen lightmap or not.
        {"map $lightmap", 0, kBlue, kWhite},
        {"map $lightmap\ntcGen lightmap", 0, kBlue, kWhite},
        {"map $lightmap\ntcGen base", 0, kBlue, kWhite},
        {"map textures/quads.tga\ntcGen lightmap", 0, kBlue, kWhite},
        // Two frames, one per second, held as a volume: the renderer's clock
        // selects the frame (slice centres at 500 ms and 1500 ms).
        {"animMap 1 textures/red.tga textures/blue.tga", 500, kRed, kRed},
        {"animMap 1 textures/red.tga textures/blue.tga", 1500, kBlue, kBlue},
        {"animMap 1 textures/red.tga textures/blue.tga", 2500, kRed, kRed},
        // The frame's slice and the tcMod matrix together.
        {"animMap 1 textures/red.tga textures/blue.tga\ntcMod scroll 0.5 0", 1500, kBlue, kBlue},
        {"animMap 1 textures/red.tga textures/blue.tga\ntcMod scale 20 20", 500, kRed, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " at " + std::to_string(c.clock));
        UseShader(std::string("{\n") + c.stage + "\n}");
        face_.lightmap = &lightmap;
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(c.clock, Vec3(0, 0, 0));
        // The tolerance is wider than the default because these colours pass through texture
        // sampling, which for the animation also works between slices.
        ExpectColor(At(0.25f, 0.25f), c.bottomLeft, "bottom left", 8);
        ExpectColor(At(0.25f, 0.75f), c.topLeft, "top left", 8);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        // The light map is local to this test while the face belongs to the fixture, so the
        // pointer is dropped after each case.
        face_.lightmap = nullptr;
        // An animated volume's frame translation does not stay behind.
        float m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        // In GL's column order the diagonal of a 4x4 matrix sits at 0, 5, 10 and 15, so the
        // identity has 1 where i % 5 is 0.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "texture matrix " << i;
    }
}

TEST_F(ShaderQuad, GeneratedCoordinatesAreSwitchedOff) {
    // Every texel is red, so the result is the same wherever the generated coordinates fall. What
    // the test pins down is that the stage draws and that its generators are off again.
    f_.dir.Write("textures/red.tga", Tga2x2(kRed, kRed, kRed, kRed));
    for (const char* gen : {"environment", "vector ( 1 0 0 ) ( 0 1 0 )"}) {
        SCOPED_TRACE(gen);
        // The script is loaded by hand, as this test leaves the log unchecked.
        f_.Script("q.shader", std::string("test/q\n{\n{\nmap textures/red.tga\ntcGen ") + gen + "\n}\n}\n");
        ASSERT_NE(f_.Load("test/q"), nullptr);
        face_.material = &f_.material;
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(0, Vec3(0, 0, 0));
        ExpectColor(At(0.5f, 0.5f), kRed, gen, 8);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
    }
}

TEST_F(ShaderQuad, PassesFollowTheStages) {
    // Stages draw in script order over each other. Two greys of 0.25 * 255, about 64 each, add up
    // to 128. In the last case white is laid down first and then halved; in the reverse order the
    // filter would darken black and the white stage would cover it, giving 255.
    struct Case {
        const char* body;
        Rgba expected;
    } cases[] = {
        {"", {0, 0, 0, 0}},  // no stages: nothing drawn
        {"{\nmap $whiteimage\nrgbGen wave sin 0.25 0 0 0\n}\n{\nmap $whiteimage\nrgbGen wave sin 0.25 0 0 0\n"
         "blendfunc add\n}",
         {128, 128, 128, 255}},
        {"{\nmap $whiteimage\n}\n{\nmap $whiteimage\nrgbGen wave sin 0.5 0 0 0\nblendfunc filter\n}",
         {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        UseShader(c.body);
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(0, Vec3(0, 0, 0));
        ExpectColor(At(0.5f, 0.5f), c.expected, c.body);
    }
}

TEST_F(ShaderQuad, NothingWithoutAShader) {
    // A face may have no material at all, or a material that no shader was loaded into; both must
    // leave the cleared pixel as it is.
    Material plain;  // unbound
    for (Material* m : {static_cast<Material*>(nullptr), &plain}) {
        face_.material = m;
        glClear(GL_COLOR_BUFFER_BIT);
        face_.RenderShader(0, Vec3(0, 0, 0));
        EXPECT_EQ(At(0.5f, 0.5f).r, 0);
    }
    // plain ends with this test, so the face must not keep its address.
    face_.material = nullptr;
}

TEST_F(ShaderQuad, DrawingAllocatesNothing) {
    f_.dir.Write("textures/red.tga", Tga2x2(kRed, kRed, kRed, kRed));
    f_.dir.Write("textures/blue.tga", Tga2x2(kBlue, kBlue, kBlue, kBlue));
    // The three stages spread over the renderer's paths: a plain image with all three texture
    // movements and noise, an animated volume with generated coordinates and vertex colours, and a
    // filtered light-map pass.
    UseShader(
        "cull front\n{\nmap textures/red.tga\ntcMod rotate 10\ntcMod scroll 1 1\ntcMod scale 1 1\n"
        "rgbGen wave noise 0 1 0 1\nalphaGen wave triangle 0 1 0 1\nblendfunc blend\n}\n"
        "{\nanimMap 4 textures/red.tga textures/blue.tga\ntcGen environment\nrgbGen vertex\n}\n"
        "{\nmap $lightmap\ntcGen lightmap\nblendfunc filter\n}");
    // A first round lets the driver build what it needs for each state it
    // meets (its own allocations are not the renderer's); the second round
    // of the same frames must allocate nothing.
    for (int round = 0; round < 2; ++round) {
        const long before = AllocationCount();
        // Steps of 16 ms up to 2000 make 125 frames, so the four-per-second animation of two
        // images goes through its cycle several times.
        for (uint32_t clock = 0; clock < 2000; clock += 16) face_.RenderShader(clock, Vec3(0, 0, 0));
        if (round == 1) {
            // Comparing with the count taken at the start of this same round leaves out the first
            // round's allocations.
            EXPECT_EQ(AllocationCount(), before);
        }
    }
    // Resets the texture matrix and selects the model-view matrix again, so this test passes no
    // matrix state on.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace
