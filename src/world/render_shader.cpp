// The stage renderer: draws a face bound to a shader once per stage, each
// pass with its blending, image, texture-coordinate source, texture matrix
// and colour. Everything animated is a function of the World's animation
// clock, which the world renderer passes in.
//
// Runs every frame for every visible shader face: nothing here allocates.
// Each pass undoes what it set up, and the enable state is saved and
// restored around the whole face; depth writes, the cull face and the
// current colour are left at their usual values (on, GL_BACK, white).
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

}  // namespace

void Face::RenderShader(uint32_t clock, const Vec3& arg) {
    const World::Shader* shader = material ? material->GetShader() : nullptr;
    if (!shader) return;

    glPushAttrib(GL_ENABLE_BIT);
    // The texture matrix and the texture-coordinate generation of a pass
    // belong to unit 0, where its image is bound.
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    if (shader->cullMode == 0)
        glDisable(GL_CULL_FACE);
    else
        glCullFace(shader->cullMode);

    for (const auto& owned : shader->stages) {
        const Stage& stage = *owned;
        const bool blend = (stage.flags & Stage::kBlend) != 0;
        const bool image = stage.HasImage();
        const bool texMatrix = stage.tcMod.kinds != 0;
        const bool baseCoords = stage.tcGen != Stage::kTcGenLightmap && stage.tcGen != Stage::kTcGenEnvironment &&
                                stage.tcGen != Stage::kTcGenVector;
        // The pass's texture coordinates: the light map's, the face's own, or generated ones.
        auto coords = [&](bool on) {
            if (stage.tcGen == Stage::kTcGenLightmap)
                LightmapCoordArray(on, 0);
            else if (baseCoords)
                TexCoordArray(on, 0);
            else
                TexCoordGen(stage.tcGen, stage, on);
        };

        if (blend) {
            if (!(stage.flags & Stage::kDepthWrite)) glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glBlendFunc(stage.blendSrc, stage.blendDst);
        }

        if (image) {
            coords(true);

            if (texMatrix) {
                const Mat4 m = TexModMatrix(stage.tcMod, clock);
                glMatrixMode(GL_TEXTURE);
                glPushMatrix();
                glLoadMatrixf(m.Data());
                glMatrixMode(GL_MODELVIEW);
            }

            if (stage.map) {
                // An animated texture picks its frame from its own clock when bound.
                if (stage.map->GetKind() == TexAnim::kKindAnimated) static_cast<TexAnim*>(stage.map.get())->time = clock;
                stage.map->SetUnit(0);
                stage.map->Enable();
                stage.map->Bind();
            } else if (stage.flags & Stage::kLightmap) {
                BindLightmap(true, 0);
            }
        }

        float alpha = 1.0f;
        if ((stage.flags & Stage::kAlphaGen) && stage.alphaGen.kind == ColorGen::kWave)
            alpha = WaveValue(stage.alphaGen.wave, clock);
        const bool vertexColors = (stage.flags & Stage::kRgbGen) && UsesVertexColors(stage.rgbGen);
        if (vertexColors) {
            // The stored vertex colour and alpha are used as they are.
            ColorArray(true);
        } else {
            float c = 1.0f;
            if ((stage.flags & Stage::kRgbGen) && stage.rgbGen.kind == ColorGen::kWave)
                c = WaveValue(stage.rgbGen.wave, clock);
            glColor4f(c, c, c, alpha);
        }

        Draw(arg);

        if (blend) {
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        if (image) {
            coords(false);

            if (texMatrix) {
                glMatrixMode(GL_TEXTURE);
                glPopMatrix();
                glMatrixMode(GL_MODELVIEW);
            }

            if (stage.map) {
                stage.map->SetUnit(0);
                stage.map->Unbind();
                stage.map->Disable();
            } else if (stage.flags & Stage::kLightmap) {
                BindLightmap(false, 0);
            }
        }
        if (vertexColors) ColorArray(false);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    glPopAttrib();
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
}
