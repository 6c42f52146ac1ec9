// Tex3D: a volume texture, a stack of equally sized slices with one image
// file per slice. Used as the frame stack of animated textures. Files that
// are smaller than the common size are rescaled into their slice. No mipmaps
// are built for volumes.
#pragma once

#include "image/tex2d.h"

class Tex3D : public Tex2D {
public:
    Tex3D() = default;
    ~Tex3D() override;

    uint32_t depth = 0;  // number of slices

    uint32_t GetTarget() const override { return GL_TEXTURE_3D; }
    // Reads the slices from a ZIP texture archive (texture_archives.cpp).
    bool Load(const char* fname) override;
    // Reads count slices; name i starts at names + i * stride.
    bool Load(const char* names, int32_t count, int32_t stride);
    // glTexImage3D of level 0 into the bound volume.
    bool Apply() override;
    bool IsValid() const override;
    void Release() override;
};
