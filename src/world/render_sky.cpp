// The sky of a map (sky.h): choosing it, building its dome once, and drawing
// it every frame before the world.
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "image/tex_cube.h"
#include "shader/shader.h"
#include "world/material.h"
#include "world/sky.h"

namespace {

// Rings of the dome, from a little below the horizon up to the top, and the
// segments around it.
constexpr float kRingElevations[] = {-15, 0, 8, 18, 30, 45, 60, 75, 90};
constexpr int kRings = sizeof kRingElevations / sizeof kRingElevations[0];
constexpr int kSegments = 16;

// The six faces of the box, four corner directions each.
constexpr float kCorners[6][4][3] = {
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
};

}  // namespace

std::unique_ptr<Sky> Sky::Build(Material* materials, int32_t count) {
    Material* withStages = nullptr;
    for (int32_t i = 0; materials && i < count; ++i) {
        const World::Shader* shader = materials[i].GetShader();
        if (!shader || !shader->IsSky()) continue;
        if (shader->skyParms) return std::make_unique<Sky>(materials[i]);
        if (!withStages && !shader->stages.empty()) withStages = &materials[i];
    }
    return withStages ? std::make_unique<Sky>(*withStages) : nullptr;
}

Sky::Sky(Material& material) : shader_(material.GetShader()) {
    BuildDome(shader_->cloudHeight > 0 ? shader_->cloudHeight : kDefaultCloudHeight);
    dome_.vertices = domeVertices_.data();
    dome_.count = static_cast<int32_t>(domeIndices_.size());
    dome_.indices = domeIndices_.data();
    dome_.material = &material;
    dome_.lightmap = nullptr;
}

void Sky::BuildDome(float h) {
    const float r = kDomeRadius;
    domeVertices_.reserve(kRings * (kSegments + 1));
    for (int ring = 0; ring < kRings; ++ring) {
        const float elevation = kRingElevations[ring] * (kPi / 180.0f);
        for (int seg = 0; seg <= kSegments; ++seg) {
            const float azimuth = 2.0f * kPi * static_cast<float>(seg) / kSegments;
            const Vec3 d(std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                         std::cos(elevation) * std::sin(azimuth));
            // Where d meets the sphere of radius r centred r - h below the top.
            const float b = d.y * (h - r);
            const float t = b + std::sqrt(b * b - h * h + 2.0f * h * r);
            Vertex v{};
            v.position[0] = d.x * kDrawDistance;
            v.position[1] = d.y * kDrawDistance;
            v.position[2] = d.z * kDrawDistance;
            v.texCoord[0] = d.x * t / kCloudRepeat;
            v.texCoord[1] = d.z * t / kCloudRepeat;
            v.normal[2] = -1;  // toward the eye, in the map file's frame
            for (uint8_t& c : v.color) c = 255;
            domeVertices_.push_back(v);
        }
    }
    for (int ring = 0; ring + 1 < kRings; ++ring)
        for (int seg = 0; seg < kSegments; ++seg) {
            const int32_t a = ring * (kSegments + 1) + seg, b = a + 1, c = a + kSegments + 1, d = c + 1;
            for (int32_t i : {a, c, b, b, c, d}) domeIndices_.push_back(i);
        }
}

void Sky::DrawBox(TexCube& box, bool blended) {
    if (!box.IsValid()) return;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    box.Use(true, 0);
    // The directions go to the cube map as they are.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (const auto& face : kCorners)
        for (const auto& c : face) {
            // The World's direction in the box's cube-map frame: turned half
            // a turn about x (see Shader::FileParser::ComputeSkyBoxFilenames).
            glTexCoord3f(c[0], -c[1], -c[2]);
            glVertex3f(c[0] * kDrawDistance * 0.5f, c[1] * kDrawDistance * 0.5f, c[2] * kDrawDistance * 0.5f);
        }
    glEnd();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    box.Use(false, 0);
    if (blended) glDisable(GL_BLEND);
}

void Sky::Render(uint32_t clock, const Vec3& eye) {
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(eye.x, eye.y, eye.z);
    if (shader_->farBox) DrawBox(*shader_->farBox, false);
    // The stage renderer draws the layers; the eye is the dome's centre.
    if (!shader_->stages.empty()) dome_.RenderShader(clock, Vec3(0, 0, 0));
    if (shader_->nearBox) DrawBox(*shader_->nearBox, true);
    glPopMatrix();
    glPopAttrib();
}
