// Tex2D: a two-dimensional texture, the kind every map texture, light map
// and font uses. Adds the height to Tex1D; Tex3D and TexCube derive from it.
//
// Load rescales to power-of-two sizes (each non-power-of-two dimension to
// NextPowerOfTwo of itself, a power-of-two dimension kept) when the driver
// lacks GL_ARB_texture_non_power_of_two. Apply builds the mipmap chain.
#pragma once

#include "image/tex1d.h"

class Tex2D : public Tex1D {
public:
    Tex2D() = default;
    ~Tex2D() override;

    uint32_t height = 0;  // number of rows

    uint32_t GetTarget() const override { return GL_TEXTURE_2D; }
    bool Load(const char* fname) override;
    bool Apply() override;
    bool IsValid() const override;
    void Release() override;
};
