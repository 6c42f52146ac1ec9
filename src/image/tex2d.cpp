// Tex2D: two-dimensional textures, rescaled to power-of-two sizes where the
// driver needs it and uploaded with their mipmap chain.
#include "image/tex2d.h"

#include <GL/glu.h>

#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/image.h"
#include "image/upload_batch.h"
#include "image/background_uploads.h"
#include "core/text.h"

// Reads an image file into a pixel block, brings it to a size the driver accepts and passes it to
// GLU as a mipmap chain. Load fills the size, format and pixels; the texture must then be bound,
// because Apply uploads to whatever is bound on the target. Release serves the destructor and
// Load's failure path too, so it has to cope with a half-filled object.
Tex2D::~Tex2D() { Tex2D::Release(); }

void Tex2D::Release() {
    // Both holders are told before Tex1D::Release frees the pixels, since a waiting upload still
    // depends on them.
    if (heldBy_) heldBy_->Forget(*this);
    if (sentTo_) sentTo_->Forget(*this);
    Tex1D::Release();
    height = 0;
}

bool Tex2D::IsValid() const {
    return ((IsPowerOfTwo(width) && IsPowerOfTwo(height)) || GlExtensions::Get().gl_arb_texture_non_power_of_two) &&
           pixels && format != 0;
}

bool Tex2D::Load(const char* fname, const LoadContext& context) {
    try {
        if (!fname) throw ErrMsg("fname is NULL");
        uint32_t size = 0;
        // One read of the file for its header and its pixels.
        const Image::File file = Image::Read(fname, context.ahead);
        if (!Image::LoadInfo(fname, file, width, height, format, size))
            throw ErrMsg("cannot read image file " + Quoted(fname));
        if (Image::Load(fname, file, width, height, format, pixels, true, context.ahead) == 0)
            throw ErrMsg("cannot read data from image file " + Quoted(fname));
        // Without driver support a 100 x 64 image becomes 128 x 64. This runs after the read
        // because the scaling works on loaded pixels.
        if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && !GlExtensions::Get().gl_arb_texture_non_power_of_two) {
            const Rescale rescale = ScaleToPowerOfTwo(width, height);
            if (rescale == Rescale::kNoMemory)
                throw ErrMsg("cannot allocate memory to convert " + Quoted(fname) + " to a squared power of 2 Texture");
            if (rescale != Rescale::kDone)
                throw ErrMsg("cannot scale " + Quoted(fname) + " to convert to a squared power of 2 texture");
        }
        return true;
    } catch (const ErrMsg& e) {
        Release();
        return LogFail("Tex2D::Load", e.Message());
    }
}

bool Tex2D::Apply() {
    if (!IsValid()) return LogFail("Tex2D::Apply", "invalid texture");
    // Rows lie back to back: a 5-pixel RGB row takes 15 bytes, where OpenGL's default alignment of
    // 4 would step 16.
    PixelStoreGuard packed;
    gluBuild2DMipmaps(GetTarget(), GetInternalFormat(), width, height, GetPixelFormat(), GetType(), GetPixels());
    return true;
}
