// The stage renderer: draws a face bound to a shader once per stage, each
// pass with its blending, alpha and depth tests, image, texture-coordinate
// source, texture matrix and colour. Everything animated is a function of
// the frame's time (FrameView::time), which the world renderer passes in.
//
// What OpenGL's fixed pipeline cannot do is computed on the CPU into the
// FaceScratch copies: the shader's vertex deformations, once per face
// (deform.h), and per pass the coordinates of turb and colours that vary
// per vertex other than the stored vertex colours.
//
// "map $lightmap" samples the face's light map with the light-map
// coordinates, whether or not the stage says tcGen lightmap.
//
// An opaque image followed by the plain light map filtered over it (or the
// light map followed by an image filtered over it) is drawn as one pass of
// two texture units (ImageOfLitPair): the same product, and each pixel of
// the face shaded once instead of twice. An image added over such a pair
// ("blendfunc add" in one colour, a still image on the face's own
// coordinates) goes into the same pass on a third unit (AddsOverPair):
// the pair plus colour times image, clamped once, as the blend of a pass of
// its own would clamp it.
//
// The tcMod lines of a stage apply in the order they are written: the first
// line transforms the face's texture coordinate, each later line the
// coordinate the line before it made; repeated kinds each apply.
//
// Colours, for world surfaces: rgbGen vertex, exactVertex, lightingDiffuse
// and oneMinusVertex take the vertex colours as stored, with their alpha
// unless alphaGen is const, oneMinusVertex, lightingSpecular or portal;
// identity, identityLighting, entity, oneMinusEntity and lightingSpecular
// draw white; const and wave one colour. alphaGen vertex and
// oneMinusVertex take the vertex alpha (or its complement), lightingSpecular
// a highlight from the eye and the face's normal, const and wave one value,
// every other kind 1.
//
// Runs every frame for every visible shader face: nothing here allocates.
// Each pass undoes what it set up, from the same description of the pass
// (Pass), and the enable state is saved and restored around the whole face;
// depth writes, the depth function, the cull face and the current colour are
// left at their usual values (on, GL_LEQUAL, GL_BACK, white).
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_extensions.h"
#include "image/tex_anim.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "render/deform.h"
#include "render/face.h"
#include "render/face_scratch.h"

namespace {

void TexCoordGen(int32_t tcGen, const Stage& stage, bool on) {
    if (tcGen == Stage::kTcGenEnvironment) {
        if (on) {
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        } else {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        }
    } else if (tcGen == Stage::kTcGenVector) {
        if (on) {
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            glTexGenfv(GL_S, GL_OBJECT_PLANE, stage.tcGenPlaneS.Data());
            glTexGenfv(GL_T, GL_OBJECT_PLANE, stage.tcGenPlaneT.Data());
        } else {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
        }
    }
}

// Where a pass's colour comes from: one colour for the whole face, the
// vertex colours as stored, or colours the CPU computes per vertex.
enum class ColorSource { kUniform, kStored, kComputed };

bool TakesVertexColors(const Stage& s) {
    if (!(s.flags & Stage::kRgbGen)) return false;
    const int32_t k = s.rgbGen.kind;
    // oneMinusVertex draws like vertex, as it always has.
    return k == ColorGen::kVertex || k == ColorGen::kOneMinusVertex || k == ColorGen::kExactVertex ||
           k == ColorGen::kLightingDiffuse;
}

int32_t AlphaKind(const Stage& s) { return (s.flags & Stage::kAlphaGen) ? s.alphaGen.kind : ColorGen::kNone; }

// The vertex colours bring their own alpha unless the stage's alphaGen is
// one that has a meaning of its own; one colour serves the face unless the
// alpha varies per vertex.
ColorSource SourceOf(const Stage& s) {
    const int32_t alpha = AlphaKind(s);
    if (TakesVertexColors(s)) {
        const bool ownAlpha = alpha == ColorGen::kConst || alpha == ColorGen::kOneMinusVertex ||
                              alpha == ColorGen::kLightingSpecular || alpha == ColorGen::kPortal;
        return ownAlpha ? ColorSource::kComputed : ColorSource::kStored;
    }
    const bool perVertex =
        alpha == ColorGen::kVertex || alpha == ColorGen::kOneMinusVertex || alpha == ColorGen::kLightingSpecular;
    return perVertex ? ColorSource::kComputed : ColorSource::kUniform;
}

bool HasTurb(const Stage& s) {
    for (const TexModStep& step : s.tcMods)
        if (step.kind == TexModStep::kTurb) return true;
    return false;
}

bool GeneratesCoordinates(const Stage& s) {
    return s.tcGen == Stage::kTcGenEnvironment || s.tcGen == Stage::kTcGenVector;
}

// The light map's coordinates: for tcGen lightmap, and for the light map
// itself ("map $lightmap") whatever tcGen says, unless it generates them.
bool UsesLightmapCoordinates(const Stage& s) {
    if (GeneratesCoordinates(s)) return false;
    return s.tcGen == Stage::kTcGenLightmap || (s.flags & Stage::kLightmap) != 0;
}

// What the pass of one stage changes. The same description sets the pass up
// (on) and resets it (off), so that every reset matches its set-up.
struct Pass {
    explicit Pass(const Stage& s)
        : stage(s),
          blend((s.flags & Stage::kBlend) != 0),
          image(s.HasImage()),
          // Turb moves each vertex's own coordinate: the CPU computes them
          // all, unless they are generated.
          cpuCoords(image && HasTurb(s) && !GeneratesCoordinates(s)),
          texMatrix(image && !cpuCoords && (!s.tcMods.empty() || s.tcMod.kinds != 0)),
          colors(SourceOf(s)) {}

    // The pass draws from a copy of the face's vertices.
    bool NeedsCopy() const { return cpuCoords || colors == ColorSource::kComputed; }

    const Stage& stage;
    bool blend;      // blending on, depth writes off unless the stage keeps them
    bool image;      // texture coordinates, texture matrix and image
    bool cpuCoords;  // the coordinates are computed into the copy
    bool texMatrix;  // the texture matrix animates the coordinates
    ColorSource colors;
};

// The colour and alpha a pass gives the whole face (where they do not vary
// per vertex). The alpha wave is evaluated for every pass that has one,
// before the colour wave, so that noise draws its values in the same order
// whatever the colour source.
struct PassColor {
    Vec3 rgb{1, 1, 1};
    float alpha = 1;
};

PassColor EvaluateColor(const Pass& pass, uint32_t clock) {
    const Stage& stage = pass.stage;
    PassColor c;
    const int32_t alpha = AlphaKind(stage);
    if (alpha == ColorGen::kWave) c.alpha = WaveValue(stage.alphaGen.wave, clock);
    if (alpha == ColorGen::kConst) c.alpha = stage.alphaGen.alpha;
    if (pass.colors == ColorSource::kStored || TakesVertexColors(stage)) return c;
    if (stage.flags & Stage::kRgbGen) {
        if (stage.rgbGen.kind == ColorGen::kWave) {
            const float v = WaveValue(stage.rgbGen.wave, clock);
            c.rgb = Vec3(v, v, v);
        } else if (stage.rgbGen.kind == ColorGen::kConst) {
            c.rgb = stage.rgbGen.color;
        }
    }
    return c;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// lightingSpecular: a highlight where the eye looks straight at the face,
// as if the light were at the eye: (n . v)^8 with n the face's normal and v
// the unit vector from the vertex to the eye.
float Specular(const Vec3& normal, const Vec3& position, const Vec3& eye) {
    const Vec3 toEye = eye - position;
    const float length = toEye.Length();
    if (length <= 0) return 1.0f;
    float d = Clamp(Dot(normal, toEye) * (1.0f / length), 0.0f, 1.0f);
    d *= d;
    d *= d;
    return d * d;
}

// The coordinate of a vertex through the stage's tcMod lines, in script
// order, turb with the vertex's own position.
Vec2 StepCoordinates(const Stage& stage, const Mat4* steps, const Vertex& v, uint32_t clock) {
    const float* in = UsesLightmapCoordinates(stage) ? v.lightmapCoord : v.texCoord;
    Vec2 c(in[0], in[1]);
    for (size_t k = 0; k < stage.tcMods.size(); ++k) {
        if (stage.tcMods[k].kind == TexModStep::kTurb) {
            c += TurbOffset(stage.tcMods[k].wave, Vec3(v.position[0], v.position[1], v.position[2]), clock);
            continue;
        }
        const Mat4& m = steps[k];
        c = Vec2(m.At(0, 0) * c.x + m.At(0, 1) * c.y + m.At(0, 3), m.At(1, 0) * c.x + m.At(1, 1) * c.y + m.At(1, 3));
    }
    return c;
}

// The pass's copy of the face's vertices (those it draws now, deformed or
// not) with the coordinates and colours the CPU computes; null when the
// copy does not fit.
Vertex* PassVertices(const Face& face, const Pass& pass, const PassColor& color, uint32_t clock, const Vec3& eye) {
    const size_t count = VertexSpan(face);
    Vertex* out = FaceScratch::Get().Pass(count);
    if (count == 0 || !out) return nullptr;
    const Stage& stage = pass.stage;
    Mat4 steps[Stage::kMaxTexMods];
    if (pass.cpuCoords)
        for (size_t k = 0; k < stage.tcMods.size() && k < Stage::kMaxTexMods; ++k)
            steps[k] = TexModStepMatrix(stage.tcMods[k], clock);
    const bool vertexRgb = TakesVertexColors(stage);
    const int32_t alpha = AlphaKind(stage);
    // The face's own normal, in the World's frame, for lightingSpecular.
    const Vec3 normal = Vec3(face.normal.x, face.normal.z, -face.normal.y);
    for (size_t i = 0; i < count; ++i) {
        Vertex& v = out[i];
        v = face.vertices[i];
        if (pass.cpuCoords) {
            const Vec2 c = StepCoordinates(stage, steps, v, clock);
            v.texCoord[0] = c.x;
            v.texCoord[1] = c.y;
        }
        if (pass.colors != ColorSource::kComputed) continue;
        if (!vertexRgb) {
            v.color[0] = ToByte(color.rgb.x);
            v.color[1] = ToByte(color.rgb.y);
            v.color[2] = ToByte(color.rgb.z);
        }
        const uint8_t stored = face.vertices[i].color[3];
        switch (alpha) {
            case ColorGen::kVertex: v.color[3] = stored; break;
            case ColorGen::kOneMinusVertex: v.color[3] = static_cast<uint8_t>(255 - stored); break;
            case ColorGen::kLightingSpecular:
                v.color[3] = ToByte(Specular(normal, Vec3(v.position[0], v.position[1], v.position[2]), eye));
                break;
            default: v.color[3] = ToByte(color.alpha); break;
        }
    }
    return out;
}

void Blending(const Pass& pass, bool on) {
    if (!pass.blend) return;
    if (on) {
        if (!(pass.stage.flags & Stage::kDepthWrite)) glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(pass.stage.blendSrc, pass.stage.blendDst);
    } else {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// alphaFunc: fragments whose alpha fails the test are not drawn.
void AlphaTest(const Stage& stage, bool on) {
    if (stage.alphaFunc == 0) return;
    if (on) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(stage.alphaFunc, stage.alphaRef);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

// depthFunc: the stage's test, then the world's GL_LEQUAL again.
void DepthTest(const Stage& stage, bool on) {
    if (stage.depthFunc == 0) return;
    glDepthFunc(on ? stage.depthFunc : GL_LEQUAL);
}

// The pass's texture coordinates: the light map's, the face's own (or the
// copy's computed ones), or generated ones.
void Coordinates(Face& face, const Pass& pass, bool on) {
    const Stage& stage = pass.stage;
    if (pass.cpuCoords)
        face.TexCoordArray(on, 0);
    else if (UsesLightmapCoordinates(stage))
        face.LightmapCoordArray(on, 0);
    else if (!GeneratesCoordinates(stage))
        face.TexCoordArray(on, 0);
    else
        TexCoordGen(stage.tcGen, stage, on);
}

// The tcMod lines as one matrix: each line's matrix applied after those of
// the lines before it.
Mat4 StepsMatrix(const Stage& stage, uint32_t clock) {
    if (stage.tcMods.empty()) return TexModMatrix(stage.tcMod, clock);
    Mat4 m;
    for (const TexModStep& step : stage.tcMods) m = TexModStepMatrix(step, clock) * m;
    return m;
}

// Set up after the image is bound: an animated volume has loaded the
// translation that picks its frame, which the tcMod matrix then follows.
void TextureMatrix(const Pass& pass, uint32_t clock, bool on) {
    if (!pass.texMatrix) return;
    glMatrixMode(GL_TEXTURE);
    if (on) {
        const Mat4 m = StepsMatrix(pass.stage, clock);
        glPushMatrix();
        const Texture* map = pass.stage.map.get();
        if (map && map->GetKind() == TexAnim::kKindAnimated)
            glMultMatrixf(m.Data());
        else
            glLoadMatrixf(m.Data());
    } else {
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// The stage's own image, or the face's light map.
void StageImage(Face& face, const Stage& stage, uint32_t clock, bool on) {
    if (stage.map) {
        // An animated texture picks its frame for the clock handed down, and
        // a volume of frames its slice through the texture matrix, which
        // UnbindFrames resets: the next texture drawn on the unit, a sky
        // box's cube map say, must not find it moved.
        const bool animated = stage.map->GetKind() == TexAnim::kKindAnimated;
        if (on && animated) {
            static_cast<TexAnim*>(stage.map.get())->UseAt(clock, 0);
            return;
        }
        if (!on && animated) {
            stage.map->SetUnit(0);
            static_cast<TexAnim*>(stage.map.get())->UnbindFrames();
        }
        stage.map->Use(on, 0);
    } else if (stage.flags & Stage::kLightmap) {
        face.BindLightmap(on, 0);
    }
}

// On: one colour for the face, or the colour array (stored or computed).
// Off: white.
void Color(Face& face, const Pass& pass, const PassColor& color, bool on) {
    const bool array = pass.colors != ColorSource::kUniform;
    if (!on) {
        if (array) face.ColorArray(false);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    if (array)
        face.ColorArray(true);
    else
        glColor4f(color.rgb.x, color.rgb.y, color.rgb.z, color.alpha);
}

// Sets up (on) or resets (off) everything the pass changes; the reset runs
// in the reverse order of the set-up.
void SwitchPass(Face& face, const Pass& pass, const PassColor& color, uint32_t clock, bool on) {
    if (on) {
        Blending(pass, true);
        AlphaTest(pass.stage, true);
        DepthTest(pass.stage, true);
        if (pass.image) {
            Coordinates(face, pass, true);
            StageImage(face, pass.stage, clock, true);
            TextureMatrix(pass, clock, true);
        }
        Color(face, pass, color, true);
    } else {
        Color(face, pass, color, false);
        if (pass.image) {
            TextureMatrix(pass, clock, false);
            StageImage(face, pass.stage, clock, false);
            Coordinates(face, pass, false);
        }
        DepthTest(pass.stage, false);
        AlphaTest(pass.stage, false);
        Blending(pass, false);
    }
}

// The state of the whole face: its cull mode, its polygon offset, and unit 0
// active, where each pass binds its image and sets its texture matrix and
// coordinate generation.
void BeginFace(const Renderer::Shader& shader) {
    glPushAttrib(GL_ENABLE_BIT);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    if (shader.cullMode == 0)
        glDisable(GL_CULL_FACE);
    else
        glCullFace(shader.cullMode);
    if (shader.polygonOffset) {
        // Pulled toward the eye, over the surface the face lies on.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    }
}

void EndFace() {
    glPopAttrib();
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
}

// Whether a stage draws with the world's depth test and no alpha test.
bool PlainTests(const Stage& s) { return s.alphaFunc == 0 && (s.depthFunc == 0 || s.depthFunc == GL_LEQUAL); }

// A stage that multiplies what is drawn by its colour: "blendfunc filter",
// either way round.
bool Filters(const Stage& s) {
    return (s.flags & Stage::kBlend) && ((s.blendSrc == GL_DST_COLOR && s.blendDst == GL_ZERO) ||
                                         (s.blendSrc == GL_ZERO && s.blendDst == GL_SRC_COLOR));
}

// The face's light map as it is, in white: its own coordinates, no tcMod,
// no colour or alpha of its own.
bool PlainLightmap(const Stage& s) {
    if (s.map || !(s.flags & Stage::kLightmap) || !UsesLightmapCoordinates(s)) return false;
    if (!s.tcMods.empty() || s.tcMod.kinds != 0 || (s.flags & Stage::kAlphaGen)) return false;
    if (!(s.flags & Stage::kRgbGen)) return true;
    const int32_t k = s.rgbGen.kind;
    return k == ColorGen::kIdentity || k == ColorGen::kIdentityLighting;
}

// An image drawn in one colour for the whole face, whose coordinates the
// CPU does not compute.
bool UniformImage(const Stage& s) {
    if (!s.map || (s.flags & Stage::kLightmap)) return false;
    const Pass pass(s);
    return !pass.NeedsCopy() && pass.colors == ColorSource::kUniform;
}

// An opaque image and the plain light map multiplied over it, or the plain
// light map and an image in white multiplied over it: drawn as one pass,
// the image on unit 0 and the light map multiplied in on unit 1, which
// gives the same product (rounded once instead of twice) and shades each
// pixel once. Returns the stage that draws the image, or null.
const Stage* ImageOfLitPair(const Stage& first, const Stage& second) {
    if (!PlainTests(first) || !PlainTests(second) || !Filters(second)) return nullptr;
    if (!(first.flags & Stage::kBlend) && UniformImage(first) && PlainLightmap(second)) return &first;
    if (!(first.flags & Stage::kBlend) && PlainLightmap(first) && UniformImage(second) &&
        !(second.flags & (Stage::kRgbGen | Stage::kAlphaGen)))
        return &second;
    return nullptr;
}

// A stage that adds a still image in one colour over what is drawn, with
// the world's tests, on the face's own coordinates as they are: what a
// third unit can add in the pass of a lit pair.
bool AddsOverPair(const Stage& s) {
    if (!(s.flags & Stage::kBlend) || s.blendSrc != GL_ONE || s.blendDst != GL_ONE) return false;
    if ((s.flags & Stage::kDepthWrite) || !PlainTests(s) || !UniformImage(s)) return false;
    if (UsesLightmapCoordinates(s) || GeneratesCoordinates(s) || !s.tcMods.empty() || s.tcMod.kinds != 0) return false;
    if (s.map->GetKind() == TexAnim::kKindAnimated || s.map->GetTarget() != GL_TEXTURE_2D) return false;
    // Noise draws its values pass by pass.
    for (const ColorGen* gen : {&s.rgbGen, &s.alphaGen})
        if (gen->kind == ColorGen::kWave && gen->wave.function == Waveform::kNoise) return false;
    return true;
}

bool CanAddOverPair() {
    const GlExtensions& e = GlExtensions::Get();
    return e.maxTextureUnits >= 3 && e.gl_ati_texture_env_combine3 && glx::ActiveTexture && glx::ClientActiveTexture;
}

// Unit 2 of a lit pair's pass: what the units before it made plus the
// colour times the added image, in colour and alpha.
void AddedImage(Face& face, const Stage& added, const PassColor& color, bool on) {
    glx::ActiveTexture(GL_TEXTURE2);
    if (on) {
        face.TexCoordArray(true, 2);
        added.map->Use(true, 2);
        const float constant[4] = {color.rgb.x, color.rgb.y, color.rgb.z, color.alpha};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        for (GLenum mode : {GL_COMBINE_RGB, GL_COMBINE_ALPHA}) glTexEnvi(GL_TEXTURE_ENV, mode, GL_MODULATE_ADD_ATI);
        // Arg0 x Arg2 + Arg1.
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, GL_CONSTANT);
    } else {
        const float none[4] = {0, 0, 0, 0};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        added.map->Use(false, 2);
        face.TexCoordArray(false, 2);
    }
    glx::ActiveTexture(GL_TEXTURE0);
}

// The pass of an image with the light map multiplied in on unit 1, and an
// image added on unit 2 when there is one.
void DrawLitPair(Face& face, const Stage& image, const Stage* added, uint32_t clock, const Vec3& arg) {
    // The image's own blending (when it is the second) is what the pass
    // does in one: the pair writes like its first stage, opaque.
    Pass pass(image);
    pass.blend = false;
    const PassColor color = EvaluateColor(pass, clock);
    SwitchPass(face, pass, color, clock, true);
    face.LightmapCoordArray(true, 1);
    face.BindLightmap(true, 1);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    const PassColor addedColor = added ? EvaluateColor(Pass(*added), clock) : PassColor{};
    if (added) AddedImage(face, *added, addedColor, true);
    face.Draw(arg);
    if (added) AddedImage(face, *added, addedColor, false);
    face.BindLightmap(false, 1);
    face.LightmapCoordArray(false, 1);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    SwitchPass(face, pass, color, clock, false);
}

}  // namespace

bool StageDrawsFromCopy(const Stage& stage) { return Pass(stage).NeedsCopy(); }

void Face::RenderShader(uint32_t clock, const Vec3& arg) {
    const Renderer::Shader* shader = material ? material->GetShader() : nullptr;
    if (!shader) return;
    if (shader->DrawsAsUnbound()) {
        DrawDefault(arg);
        return;
    }
    // The draw argument is the eye, which autosprite2 and lightingSpecular use.
    Vertex* deformed = DeformFace(*shader, *this, clock, arg);
    const VertexSwap deformation(*this, deformed ? deformed : vertices);
    BeginFace(*shader);
    const size_t stages = shader->stages.size();
    for (size_t k = 0; k < stages; ++k) {
        const auto& stage = shader->stages[k];
        if (stage->detail && !shader->drawDetail) continue;
        size_t next = k + 1;
        while (next < stages && shader->stages[next]->detail && !shader->drawDetail) ++next;
        const Stage* image = next < stages && lightmap && GlExtensions::Get().maxTextureUnits >= 2
                                 ? ImageOfLitPair(*stage, *shader->stages[next])
                                 : nullptr;
        if (buffers) buffers->CountPasses(1);
        if (image) {
            // The stage right after the pair, when it adds an image over it.
            const size_t after = next + 1;
            const Stage* added = after < stages && !(shader->stages[after]->detail && !shader->drawDetail) &&
                                         AddsOverPair(*shader->stages[after]) && CanAddOverPair()
                                     ? shader->stages[after].get()
                                     : nullptr;
            DrawLitPair(*this, *image, added, clock, arg);
            k = added ? after : next;
            continue;
        }
        const Pass pass(*stage);
        const PassColor color = EvaluateColor(pass, clock);
        Vertex* copy = pass.NeedsCopy() ? PassVertices(*this, pass, color, clock, arg) : nullptr;
        const VertexSwap computed(*this, copy ? copy : vertices);
        SwitchPass(*this, pass, color, clock, true);
        Draw(arg);
        SwitchPass(*this, pass, color, clock, false);
    }
    EndFace();
}
