// Drawing a face by its material, once per frame for the faces that cannot
// live in a display list: a face bound to a shader is drawn by the stage
// renderer, every other face by its default drawing.
#include "world/material.h"
#include "world/face.h"

void Face::Render(uint32_t clock, const Vec3& arg) {
    if (material && material->GetShader()) {
        RenderShader(clock, arg);
        return;
    }
    DrawDefault(arg);
}
