// The stage renderer: draws a face bound to a shader once per stage, each
// pass with its blending, image, texture-coordinate source, texture matrix
// and colour. Everything animated is a function of the World's animation
// clock, which the world renderer passes in.
//
// Runs every frame for every visible shader face: nothing here allocates.
// Each pass undoes what it set up, from the same description of the pass
// (Pass), and the enable state is saved and restored around the whole face;
// depth writes, the cull face and the current colour are left at their usual
// values (on, GL_BACK, white).
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_extensions.h"
#include "image/tex_anim.h"
#include "world/material.h"
#include "shader/shader.h"
#include "world/face.h"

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

bool UsesVertexColors(const ColorGen& gen) {
    return gen.kind == ColorGen::kVertex || gen.kind == ColorGen::kOneMinusVertex;
}

// What the pass of one stage changes. The same description sets the pass up
// (on) and resets it (off), so that every reset matches its set-up.
struct Pass {
    explicit Pass(const Stage& s)
        : stage(s),
          blend((s.flags & Stage::kBlend) != 0),
          image(s.HasImage()),
          texMatrix(s.tcMod.kinds != 0),
          vertexColors((s.flags & Stage::kRgbGen) && UsesVertexColors(s.rgbGen)) {}

    const Stage& stage;
    bool blend;         // blending on, depth writes off unless the stage keeps them
    bool image;         // texture coordinates, texture matrix and image
    bool texMatrix;     // the texture matrix animates the coordinates
    bool vertexColors;  // the stored vertex colours instead of one colour
};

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

// The pass's texture coordinates: the light map's, the face's own, or generated ones.
void Coordinates(Face& face, const Stage& stage, bool on) {
    if (stage.tcGen == Stage::kTcGenLightmap)
        face.LightmapCoordArray(on, 0);
    else if (stage.tcGen != Stage::kTcGenEnvironment && stage.tcGen != Stage::kTcGenVector)
        face.TexCoordArray(on, 0);
    else
        TexCoordGen(stage.tcGen, stage, on);
}

void TextureMatrix(const Pass& pass, uint32_t clock, bool on) {
    if (!pass.texMatrix) return;
    glMatrixMode(GL_TEXTURE);
    if (on) {
        const Mat4 m = TexModMatrix(pass.stage.tcMod, clock);
        glPushMatrix();
        glLoadMatrixf(m.Data());
    } else {
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// The stage's own image, or the face's light map.
void StageImage(Face& face, const Stage& stage, uint32_t clock, bool on) {
    if (stage.map) {
        // An animated texture picks its frame from its own clock when bound.
        if (on && stage.map->GetKind() == TexAnim::kKindAnimated) static_cast<TexAnim*>(stage.map.get())->time = clock;
        stage.map->Use(on, 0);
    } else if (stage.flags & Stage::kLightmap) {
        face.BindLightmap(on, 0);
    }
}

// On: the vertex colours, or one colour of the waves. The alpha wave is
// evaluated for every pass that has one, so that noise draws its values in
// the same order whatever the colour source. Off: white.
void PassColor(Face& face, const Pass& pass, uint32_t clock, bool on) {
    const Stage& stage = pass.stage;
    if (!on) {
        if (pass.vertexColors) face.ColorArray(false);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    float alpha = 1.0f;
    if ((stage.flags & Stage::kAlphaGen) && stage.alphaGen.kind == ColorGen::kWave)
        alpha = WaveValue(stage.alphaGen.wave, clock);
    if (pass.vertexColors) {
        // The stored vertex colour and alpha are used as they are.
        face.ColorArray(true);
        return;
    }
    float c = 1.0f;
    if ((stage.flags & Stage::kRgbGen) && stage.rgbGen.kind == ColorGen::kWave) c = WaveValue(stage.rgbGen.wave, clock);
    glColor4f(c, c, c, alpha);
}

// Sets up (on) or resets (off) everything the pass changes, in one order.
void SwitchPass(Face& face, const Pass& pass, uint32_t clock, bool on) {
    Blending(pass, on);
    if (pass.image) {
        Coordinates(face, pass.stage, on);
        TextureMatrix(pass, clock, on);
        StageImage(face, pass.stage, clock, on);
    }
    PassColor(face, pass, clock, on);
}

// The state of the whole face: its cull mode, and unit 0 active, where each
// pass binds its image and sets its texture matrix and coordinate generation.
void BeginFace(const World::Shader& shader) {
    glPushAttrib(GL_ENABLE_BIT);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    if (shader.cullMode == 0)
        glDisable(GL_CULL_FACE);
    else
        glCullFace(shader.cullMode);
}

void EndFace() {
    glPopAttrib();
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
}

}  // namespace

void Face::RenderShader(uint32_t clock, const Vec3& arg) {
    const World::Shader* shader = material ? material->GetShader() : nullptr;
    if (!shader) return;
    BeginFace(*shader);
    for (const auto& stage : shader->stages) {
        const Pass pass(*stage);
        SwitchPass(*this, pass, clock, true);
        Draw(arg);
        SwitchPass(*this, pass, clock, false);
    }
    EndFace();
}
