// World::LoadShader with an arbitrary script: the input's first line is the
// texture name that is looked up (at most 63 characters, as in a texture
// lump entry), the rest is scripts/fuzz.shader, the only script. Stage
// images (map, animMap) load from the fixture images on the headless OpenGL
// context. A shader that parses is drawn on a quad at a few clock values,
// since the stage renderer trusts what the parser stored.
//
// Checks: the material is bound to a shader or to nothing; drawing leaves
// the matrix stacks as it found them.
#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "render/face.h"
#include "world/world.h"

namespace {

constexpr const char* kTarget = "shader";
constexpr size_t kMaxName = 63;

GLint StackDepth(GLenum which) {
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

void DrawWith(Material& material) {
    Vertex quad[4] = {};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        quad[i].position[0] = corners[i][0] * 50.0f;
        quad[i].position[1] = corners[i][1] * 50.0f;
        quad[i].position[2] = -100.0f;
        quad[i].texCoord[0] = corners[i][0];
        quad[i].texCoord[1] = corners[i][1];
        quad[i].lightmapCoord[0] = corners[i][0];
        quad[i].lightmapCoord[1] = corners[i][1];
        for (uint8_t& c : quad[i].color) c = static_cast<uint8_t>(64 * i);
    }
    Polygon face;
    face.material = &material;
    face.vertices = quad;
    face.count = 4;
    const GLint modelview = StackDepth(GL_MODELVIEW_STACK_DEPTH);
    const GLint texture = StackDepth(GL_TEXTURE_STACK_DEPTH);
    const GLint attributes = StackDepth(GL_ATTRIB_STACK_DEPTH);
    for (uint32_t clock : {0u, 16u, 1234567u, 0xFFFFFFF0u}) face.RenderShader(clock, Vec3(0, 0, 0));
    FUZZ_CHECK(kTarget,
               StackDepth(GL_MODELVIEW_STACK_DEPTH) == modelview && StackDepth(GL_TEXTURE_STACK_DEPTH) == texture &&
                   StackDepth(GL_ATTRIB_STACK_DEPTH) == attributes,
               "drawing a shader left a matrix or attribute stack changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::EnterWorkDir();
        fuzz::EnsureContext();
        fuzz::WriteFixtures(false);
        return true;
    }();
    (void)ready;

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    std::string name = input.substr(0, std::min({newline, kMaxName, input.size()}));
    name = name.substr(0, name.find('\0'));
    const std::string script = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    fuzz::WriteFile("scripts/fuzz.shader", script);

    World world;
    Material material;
    world.LoadShader(material, name.c_str());
    FUZZ_CHECK(kTarget, material.Type() == Material::kUnbound || material.Type() == Material::kShader,
               "a shader search bound something else");
    FUZZ_CHECK(kTarget, (material.Type() == Material::kShader) == (material.GetShader() != nullptr),
               "the material's type and object disagree");
    if (material.GetShader()) DrawWith(material);
    fuzz::Note(material.GetShader()
                   ? "\"" + name + "\": " + std::to_string(material.GetShader()->stages.size()) + " stages"
                   : "\"" + name + "\": unbound");
    material.Release();
    return 0;
}
