// BrightenFrame: the frame multiplied by its brightness factor, blended.
#include "engine/frame_brightness.h"

#include <GL/gl.h>

#include <algorithm>

#include "gfx/gl_extensions.h"
#include "world/world.h"

namespace {

// The texture targets a stage may leave enabled on a unit.
constexpr GLenum kTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};

void DisableTextures() {
    const int units = glx::ActiveTexture ? std::max(1, GlExtensions::Get().maxTextureUnits) : 1;
    GLint active = GL_TEXTURE0;
    if (glx::ActiveTexture) glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < units; ++u) {
        if (glx::ActiveTexture) glx::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        for (GLenum target : kTargets) glDisable(target);
    }
    if (glx::ActiveTexture) glx::ActiveTexture(static_cast<GLenum>(active));
}

void FullScreenQuad() {
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

}  // namespace

void BrightenFrame(float factor) {
    factor = std::min(factor, World::kMaxFrameBrightness);
    if (!(factor > World::kMinFrameBrightness)) return;  // also NaN

    // The enables of every unit, blending and masks, depth writes and the
    // current colour come back with the pop.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    DisableTextures();
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG, GL_ALPHA_TEST, GL_LIGHTING, GL_STENCIL_TEST,
                       GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_DITHER})
        glDisable(cap);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ONE);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // destination x (1 + grey): a step of at most 2 per quad.
    for (float left = factor; left > 1.001f;) {
        const float step = std::min(left, 2.0f);
        const float grey = step - 1.0f;
        glColor4f(grey, grey, grey, 1.0f);
        FullScreenQuad();
        left /= step;
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
