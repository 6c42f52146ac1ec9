// Tex3D: a volume texture, a stack of equally sized slices with one image
// file per slice. Used as the frame stack of animated textures. Files that
// are smaller than the common size are rescaled into their slice. No mipmaps
// are built for volumes.
//
// Given an UploadBatch (load_context.h) Load leaves those rescales to
// the batch's job on a load thread (PlaceSlices); Apply places whatever is
// still waiting itself.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "image/tex2d.h"

class Tex3D : public Tex2D {
public:
    Tex3D() = default;
    ~Tex3D() override;

    uint32_t depth = 0;  // number of slices

    uint32_t GetTarget() const override { return GL_TEXTURE_3D; }
    // Reads the slices from a ZIP texture archive (texture_archives.cpp).
    bool Load(const char* fname, const LoadContext& context = {}) override;
    // Reads count slices; name i starts at names + i * stride.
    bool Load(const char* names, int32_t count, int32_t stride, const LoadContext& context = {});
    // glTexImage3D of level 0 into the bound volume, its slices placed
    // first.
    bool Apply() override;
    bool IsValid() const override;
    void Release() override;
    // Its upload goes to a batch through UploadBatch::AddVolume.
    Tex2D* PlainTex2D() override { return nullptr; }

    // Rescales the slices Load left waiting into their place in the pixel
    // block. Touches nothing but this volume's blocks, so a load thread may
    // run it while the OpenGL thread goes on.
    void PlaceSlices();
    // Apply's upload with data (depth slices of the volume's size and pixel
    // format) in place of the pixel block; the slices must be placed.
    bool Upload(const uint8_t* data);

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // A slice read at its own size, waiting for its rescale.
    struct Unplaced {
        uint32_t slice, width, height;
        std::unique_ptr<uint8_t, FreeDeleter> pixels;
    };
    std::vector<Unplaced> unplaced_;
};
