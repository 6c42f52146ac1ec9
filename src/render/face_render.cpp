// Drawing a face by its material, once per frame for the faces that cannot
// live in a display list: a face of the sky drawn this way (one of a brush
// model; the World's own are drawn by their sky, render/sky.h) writes depth
// only, hiding what lies beyond it; a face bound to any other shader is
// drawn by the stage renderer, every other face by its default drawing.
#include <GL/gl.h>

#include "shader/shader.h"
#include "materials/material.h"
#include "render/face.h"

void Face::Render(uint32_t clock, const Vec3& arg) {
    const Renderer::Shader* shader = material ? material->GetShader() : nullptr;
    // The stage renderer counts its own passes.
    if (buffers && !(shader && !shader->DrawsAsUnbound() && !shader->IsSky())) buffers->CountPasses(1);
    if (shader && shader->IsSky()) {
        glPushAttrib(GL_ENABLE_BIT);
        if (shader->cullMode == 0) glDisable(GL_CULL_FACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        Draw(arg);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPopAttrib();
        return;
    }
    if (shader) {
        RenderShader(clock, arg);
        return;
    }
    DrawDefault(arg);
}
