// TexCube: a cube map of six square faces, used for sky boxes. The faces
// are read from six image files, brought to one common square size (files
// that differ are rescaled into their slot) and kept one after another in
// the pixel block, in the order +X, -X, +Y, -Y, +Z, -Z.
#pragma once

#include "image/tex2d.h"

class TexCube : public Tex2D {
public:
    // Characters per name slot of the name-list loader.
    static constexpr int kNameSize = 4096;
    static constexpr int kFaces = 6;

    uint32_t GetTarget() const override { return GL_TEXTURE_CUBE_MAP_ARB; }
    // Reads the six faces from a ZIP texture archive (texture_archives.cpp).
    bool Load(const char* fname) override;
    // Reads face i from names[i]. The targets must be the six distinct face
    // targets; they do not reorder anything (file i is face i).
    bool Load(const char (*names)[kNameSize], const uint32_t targets[kFaces]);
    // Builds the mipmap chain of every face into the bound cube map.
    bool Apply() override;
    // Pixels and format set, square and not empty.
    bool IsValid() const override;

    // True when every target lies within the six face targets and none is
    // repeated (a repeat is logged).
    static bool CheckPos(const uint32_t targets[kFaces]);
    // "GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB" ... for face 0 to 5.
    static const char* FaceName(int face);
};
