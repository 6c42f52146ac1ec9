// Tex1D: one-dimensional textures and the state and operations shared by
// every file-backed texture kind.
#include "image/tex1d.h"

#include <GL/glu.h>

#include <cstdlib>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/image.h"
#include "core/text.h"

// The object owns its pixel block and its OpenGL name, so one that still has a name must be
// destroyed while its context is current.
Tex1D::~Tex1D() { Tex1D::Release(); }

// A power of two has a single bit set: 64 & 63 is 0, 100 & 99 is not. Zero passes as well.
bool Tex1D::IsPowerOfTwo(uint32_t size) { return (size & (size - 1)) == 0; }

// Shifts p once for each significant bit of size: 100 has seven, giving 128. A power of two is
// doubled (64 gives 128), so callers test IsPowerOfTwo first.
uint32_t Tex1D::NextPowerOfTwo(uint32_t size) {
    uint32_t p = 1;
    while (size) {
        p <<= 1;  // becomes 0 past bit 31
        size >>= 1;
    }
    return p;
}

void Tex1D::Bind() {
    Enable();
    // The name is made on first use, so a texture can be loaded without one; after Release the
    // next Bind makes a new one.
    if (name == 0) glGenTextures(1, &name);
    glBindTexture(GetTarget(), name);
}

void Tex1D::Release() {
    std::free(pixels);
    pixels = nullptr;
    if (name != 0) glDeleteTextures(1, &name);
    name = 0;
    format = 0;
    internalFormat = 0;
    width = 0;
    type = GL_UNSIGNED_BYTE;
}

// An explicit internalFormat wins. Otherwise 3 and 4 components may get a compressed format, the
// ARB one before S3TC, and the rest fall back to the pixel format.
uint32_t Tex1D::GetInternalFormat() const {
    if (internalFormat != 0) return internalFormat;
    if (kCompressTextures) {
        const GlExtensions& ext = GlExtensions::Get();
        const uint32_t components = GetComponents();
        if (components == 3) {
            if (ext.gl_arb_texture_compression) return GL_COMPRESSED_RGB_ARB;
            if (ext.gl_ext_texture_compression_s3tc) return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        } else if (components == 4) {
            if (ext.gl_arb_texture_compression) return GL_COMPRESSED_RGBA_ARB;
            if (ext.gl_ext_texture_compression_s3tc) return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        }
    }
    return GetPixelFormat();
}

bool Tex1D::IsValid() const {
    return (IsPowerOfTwo(width) || GlExtensions::Get().gl_arb_texture_non_power_of_two) && pixels && format != 0;
}

bool Tex1D::Load(const char* fname, const LoadContext& context) {
    try {
        if (!fname) throw ErrMsg("fname is NULL");
        uint32_t h = 0, size = 0;
        // One read of the file for its header and its pixels.
        const Image::File file = Image::Read(fname, context.ahead);
        if (!Image::LoadInfo(fname, file, width, h, format, size))
            throw ErrMsg("cannot read image file " + Quoted(fname));
        // The height is checked from the header, before the pixels are decoded.
        if (h != 1) throw ErrMsg("Height must be 1 pixel " + Quoted(fname));
        if (Image::Load(fname, file, width, h, format, pixels, true, context.ahead) == 0)
            throw ErrMsg("cannot read data from image file " + Quoted(fname));
        if (!IsPowerOfTwo(width) && !GlExtensions::Get().gl_arb_texture_non_power_of_two) {
            // One row is already a power of two, so only the width grows: 100 x 1 becomes 128 x 1.
            uint32_t rows = 1;
            switch (ScaleToPowerOfTwo(width, rows)) {
                case Rescale::kDone: break;
                case Rescale::kNotBytes: throw ErrMsg("cannot convert image " + Quoted(fname) + " to a POT");
                case Rescale::kNoMemory: throw ErrMsg("cannot allocate memory to scale image " + Quoted(fname));
                case Rescale::kScaleFailed: throw ErrMsg("cannot scale image " + Quoted(fname));
            }
        }
        return true;
    } catch (const ErrMsg& e) {
        // Drops whatever was loaded before the failure, and also any OpenGL name the texture
        // already had.
        Release();
        return LogFail("Tex1D::Load", e.Message());
    }
}

// w, h and pixels change only on success; after a failure they still describe the old picture.
Tex1D::Rescale Tex1D::ScaleToPowerOfTwo(uint32_t& w, uint32_t& h) {
    const uint32_t newWidth = IsPowerOfTwo(w) ? w : NextPowerOfTwo(w);
    const uint32_t newHeight = IsPowerOfTwo(h) ? h : NextPowerOfTwo(h);
    if (type != GL_UNSIGNED_BYTE) return Rescale::kNotBytes;
    // Counted in 64 bits: 32768 x 32768 at 4 components is 2^32 bytes, one past the limit, and
    // reports kNoMemory. So does a side that NextPowerOfTwo wrapped to 0.
    const uint64_t bytes = uint64_t{GetComponents()} * newWidth * newHeight;
    uint8_t* block = bytes != 0 && bytes <= UINT32_MAX ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr;
    if (!block) return Rescale::kNoMemory;
    PixelStoreGuard packed;
    if (gluScaleImage(format, w, h, type, pixels, newWidth, newHeight, type, block) != 0) {
        std::free(block);
        return Rescale::kScaleFailed;
    }
    // The old block is the scaler's input, so it is freed only once scaling has succeeded.
    std::free(pixels);
    pixels = block;
    w = newWidth;
    h = newHeight;
    return Rescale::kDone;
}

bool Tex1D::Apply() {
    if (!IsValid()) return LogFail("Tex1D::Apply", "invalid texture");
    PixelStoreGuard packed;
    // GLU builds the whole mipmap chain into the texture currently bound, so Bind must come before
    // Apply.
    gluBuild1DMipmaps(GetTarget(), GetInternalFormat(), width, GetPixelFormat(), GetType(), GetPixels());
    return true;
}
