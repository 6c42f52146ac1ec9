// Tex2D: a two-dimensional texture, the kind every map texture, light map
// and font uses. Adds the height to Tex1D; Tex3D and TexCube derive from it.
//
// Load rescales to power-of-two sizes (each non-power-of-two dimension to
// NextPowerOfTwo of itself, a power-of-two dimension kept) when the driver
// lacks GL_ARB_texture_non_power_of_two. Apply builds the mipmap chain.
#pragma once

#include "image/tex1d.h"

class BackgroundUploads;
class UploadBatch;

class Tex2D : public Tex1D {
public:
    Tex2D() = default;
    ~Tex2D() override;

    uint32_t height = 0;  // number of rows

    uint32_t GetTarget() const override { return GL_TEXTURE_2D; }
    bool Load(const char* fname, const LoadContext& context = {}) override;
    bool Apply() override;
    bool IsValid() const override;
    // Withdraws a pending upload from the batch or upload thread that holds
    // it first.
    void Release() override;
    Tex2D* PlainTex2D() override { return this; }

private:
    friend class UploadBatch;
    friend class BackgroundUploads;
    // Where the texture's upload waits during a load, set and cleared by
    // those that hold it.
    UploadBatch* heldBy_ = nullptr;
    BackgroundUploads* sentTo_ = nullptr;
};
