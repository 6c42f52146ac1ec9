// Tex1D: a one-dimensional texture, and the state every file-backed kind
// shares (Tex2D, Tex3D and TexCube derive from it).
//
// Lifecycle: Empty (constructed or released: name 0, no pixels) -> Loaded
// (Load succeeded, or the owner filled the fields) -> Uploaded (Bind and a
// successful Apply). Release returns to Empty from any state. Bind may come
// before Load; the name it creates survives a successful Load, and a failed
// Load deletes it.
//
// The fields are open to the owner, which may fill them directly: pixels
// must then be a std::malloc block of width x height x components bytes
// (image.h layout); the object takes ownership and frees it with std::free.
#pragma once

#include "image/texture.h"

class Tex1D : public Texture {
public:
    Tex1D() = default;
    ~Tex1D() override;

    uint32_t name = 0;                 // OpenGL texture name, 0 until the first Bind
    uint8_t* pixels = nullptr;         // owned pixel block (std::malloc)
    uint32_t format = 0;               // GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA
    uint32_t internalFormat = 0;       // 0: chosen by GetInternalFormat
    uint32_t type = GL_UNSIGNED_BYTE;  // component type
    uint32_t width = 0;                // pixels per row

    uint32_t GetTarget() const override { return GL_TEXTURE_1D; }
    bool Load(const char* fname, const LoadContext& context = {}) override;
    bool Apply() override;
    bool IsValid() const override;
    void Bind() override;
    uint8_t* GetPixels() const override { return pixels; }
    uint32_t GetPixelFormat() const override { return format; }
    uint32_t GetType() const override { return type; }
    void Release() override;
    // internalFormat when set; otherwise, with compression on, a compressed
    // RGB / RGBA format for 3 / 4 components when the driver has
    // GL_ARB_texture_compression (generic) or GL_EXT_texture_compression_s3tc
    // (DXT1 / DXT5); otherwise the pixel format itself.
    uint32_t GetInternalFormat() const override;

    // True for 0 and every power of two.
    static bool IsPowerOfTwo(uint32_t size);
    // 1 for 0; otherwise the smallest power of two strictly above size
    // (60 -> 64, 64 -> 128). 0 when that does not fit in 32 bits.
    static uint32_t NextPowerOfTwo(uint32_t size);

protected:
    enum class Rescale { kDone, kNotBytes, kNoMemory, kScaleFailed };
    // For a driver without non-power-of-two textures: the pixels, w x h of
    // them, scaled up with gluScaleImage to the next power of two in each
    // dimension that is not one already; the new block takes the old one's
    // place and w and h become the new sizes. Only byte components can be
    // scaled (all the image reader makes). Nothing changes on failure.
    Rescale ScaleToPowerOfTwo(uint32_t& w, uint32_t& h);
};
