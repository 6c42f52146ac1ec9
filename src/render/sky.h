// Sky: the skies of a map, one per sky shader that has faces, each drawn
// only where its own faces are the nearest surface, after the opaque world.
//
// During the walk a sky face is only counted (Renderer::DrawFace). Once the
// opaque world and the brush models are drawn, the visible faces of each sky
// are drawn again at their place with the depth test and without colour,
// writing their depth and the sky's number (its position here, plus one)
// into the stencil buffer; then each sky is drawn around the eye, with the
// stencil test, over exactly those pixels: the far box of its skyParms (or
// black where it has none, or none could be loaded), its stages as cloud
// layers on a dome, then the near box over them. The last pass over a sky
// sets its marks back to 0, so the stencil buffer is clear between frames.
// A frame with no sky face in view makes no OpenGL call here.
//
// A sky is a picture, not a lit surface: it keeps the brightness of its
// images in the finished frame, which is brightened as a whole by
// Renderer::frameBrightness, so its passes are darkened by that factor (the
// boxes through their colour, or, where there are cloud layers whose blends
// the colour would not scale alike, by one pass that multiplies the sky's
// pixels once they are drawn).
//
// The dome is part of a sphere whose top lies the shader's cloud height
// (kDefaultCloudHeight when skyParms did not give one) above the eye and
// whose radius is kDomeRatio times that height, so that every height keeps
// the eye inside and flattens the layers toward the horizon alike; a
// direction's texture coordinates are the horizontal position where it meets
// the sphere, divided by kCloudRepeat, like a ceiling of clouds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include "core/math.h"
#include "render/face.h"
#include "render/renderer.h"

class Frustum;
class TexCube;

class Sky {
public:
    static constexpr float kDomeRatio = 8;
    static constexpr float kDefaultCloudHeight = 128;
    static constexpr float kCloudRepeat = 256;
    // Where the box and the dome are drawn, around the eye: inside the
    // nearest and the farthest distance any view draws.
    static constexpr float kDrawDistance = 16;
    // Skies told apart by the stencil marks; the faces of any further sky
    // shader are drawn as the last of them.
    static constexpr int kMaxSkies = 255;

    // The skies of the World's faces (outside brush models); null when no
    // face has a sky shader.
    static std::unique_ptr<Sky> Build(Renderer& world);

    Sky() = default;
    Sky(const Sky&) = delete;
    Sky& operator=(const Sky&) = delete;

    // After the opaque world: marks the pixels of the sky faces the frame
    // has counted (the World's drawn set) whose bounds meet the frustum, and
    // draws each sky over its own. The OpenGL state is left as found.
    void Render(Renderer& world, const Frustum& frustum, uint32_t clock, const Vec3& eye);

    int32_t Count() const { return static_cast<int32_t>(skies_.size()); }
    const Renderer::Shader& SkyShader(int32_t sky) const { return *skies_[static_cast<size_t>(sky)]->shader; }
    const Mesh& Dome(int32_t sky) const { return skies_[static_cast<size_t>(sky)]->dome; }
    // The largest dome, for the per-frame vertex copies.
    size_t LargestDome() const;

    // What the last frame drew: skies, and their faces marked.
    int32_t SkiesDrawn() const { return skiesDrawn_; }
    int32_t FacesMarked() const { return facesMarked_; }

private:
    struct Entry {
        const Renderer::Shader* shader = nullptr;
        std::vector<int32_t> faces;  // face indices, ascending
        std::vector<Vec3> bounds;    // each face's minimum and maximum, in turn
        std::vector<Vertex> domeVertices;
        std::vector<int32_t> domeIndices;
        Mesh dome;                  // the dome as a face of the sky's material, drawn by the stage renderer
        std::vector<int32_t> seen;  // those the frame may show (as much room as faces)
    };
    static void BuildDome(Entry& entry, float cloudHeight);
    // The entry's visible faces, in as few draw calls as the buffers allow.
    void DrawFaces(Renderer& world, const Entry& entry);
    // The faces of the entry that the frame may show, into its seen list.
    static void FindSeen(const Renderer& world, Entry& entry, const Frustum& frustum);
    void DrawSky(Entry& entry, uint32_t clock, float darken);

    std::vector<std::unique_ptr<Entry>> skies_;
    // Room for one draw call over every sky face of the map.
    std::vector<GLsizei> counts_;
    std::vector<const void*> offsets_;
    bool stencilCleared_ = false;
    int32_t skiesDrawn_ = 0, facesMarked_ = 0;
};
