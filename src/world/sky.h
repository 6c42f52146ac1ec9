// Sky: the sky of a map, drawn around the eye before the world at infinite
// distance (depth neither tested nor written, the eye at its centre): the
// far box of the sky shader's skyParms, then the shader's stages as cloud
// layers on a dome, then the near box over them. The map's sky faces write
// depth only (Face::Render), so the world drawn after hides the sky where
// it should and the sky faces hide whatever lies beyond them.
//
// The dome is part of a sphere of radius kDomeRadius whose top lies the
// shader's cloud height (kDefaultCloudHeight when skyParms did not give one)
// above the eye; a direction's texture coordinates are the horizontal
// position where it meets the sphere, divided by kCloudRepeat, so that the
// layers flatten toward the horizon like a ceiling of clouds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "world/face.h"
#include "world/world.h"

class TexCube;

class Sky {
public:
    static constexpr float kDomeRadius = 1024;
    static constexpr float kDefaultCloudHeight = 128;
    static constexpr float kCloudRepeat = 256;
    // Where the box and the dome are drawn, around the eye: inside the
    // nearest and the farthest distance any view draws.
    static constexpr float kDrawDistance = 16;

    // The sky of the map's materials: the first shader with a skyParms
    // line, else the first sky shader with stages; null when there is none.
    static std::unique_ptr<Sky> Build(Material* materials, int32_t count);

    explicit Sky(Material& material);
    Sky(const Sky&) = delete;
    Sky& operator=(const Sky&) = delete;

    // Draws the sky around the eye; the OpenGL state is left as found.
    void Render(uint32_t clock, const Vec3& eye);

    const World::Shader& SkyShader() const { return *shader_; }
    const Mesh& Dome() const { return dome_; }

private:
    void BuildDome(float cloudHeight);
    static void DrawBox(TexCube& box, bool blended);

    const World::Shader* shader_;
    std::vector<Vertex> domeVertices_;
    std::vector<int32_t> domeIndices_;
    Mesh dome_;  // the dome as a face of the sky's material, drawn by the stage renderer
};
