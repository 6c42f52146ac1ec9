// The operations every texture kind shares; they act on GetTarget().
#include "image/texture.h"

#include "image/tex2d.h"
#include "image/upload_batch.h"

#include "gfx/gl_extensions.h"
#include "image/image.h"

uint32_t Texture::GetComponents() const { return GetFormat(GetPixelFormat()); }

void Texture::SetUnit(uint32_t unit) {
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0 + unit);
}

void Texture::Enable() { glEnable(GetTarget()); }
void Texture::Disable() { glDisable(GetTarget()); }

void Texture::Unbind() {
    glBindTexture(GetTarget(), 0);
    Disable();
}

// The unit is made active first because enables and bindings belong to the active unit; done
// earlier, they would land on whichever unit was selected before. The base Unbind already disables
// the target, so after it the second Disable changes nothing.
void Texture::Use(bool on, uint32_t unit) {
    SetUnit(unit);
    if (on) {
        Enable();
        Bind();
    } else {
        Unbind();
        Disable();
    }
}

void Texture::TexGeniv(uint32_t coord, uint32_t pname, const int32_t* values) { glTexGeniv(coord, pname, values); }
void Texture::TexGenfv(uint32_t coord, uint32_t pname, const float* values) { glTexGenfv(coord, pname, values); }
void Texture::TexGeni(uint32_t coord, uint32_t pname, int32_t value) { glTexGeni(coord, pname, value); }
void Texture::TexGenf(uint32_t coord, uint32_t pname, float value) { glTexGenf(coord, pname, value); }

void Texture::TexEnviv(uint32_t pname, const int32_t* values) { glTexEnviv(GL_TEXTURE_ENV, pname, values); }
void Texture::TexEnvfv(uint32_t pname, const float* values) { glTexEnvfv(GL_TEXTURE_ENV, pname, values); }
void Texture::TexEnvi(uint32_t pname, int32_t value) { glTexEnvi(GL_TEXTURE_ENV, pname, value); }
void Texture::TexEnvf(uint32_t pname, float value) { glTexEnvf(GL_TEXTURE_ENV, pname, value); }

void Texture::TexParameteriv(uint32_t pname, const int32_t* values) { glTexParameteriv(GetTarget(), pname, values); }
void Texture::TexParameterfv(uint32_t pname, const float* values) { glTexParameterfv(GetTarget(), pname, values); }
void Texture::TexParameteri(uint32_t pname, int32_t value) { glTexParameteri(GetTarget(), pname, value); }
void Texture::TexParameterf(uint32_t pname, float value) { glTexParameterf(GetTarget(), pname, value); }

void Texture::SetFilters(int32_t minFilter, int32_t magFilter) {
    TexParameteri(GL_TEXTURE_MIN_FILTER, minFilter);
    TexParameteri(GL_TEXTURE_MAG_FILTER, magFilter);
}

bool Texture::Create(const char* fname, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter,
                     const LoadContext& context) {
    if (!Load(fname, context)) return false;
    if (Tex2D* plain = PlainTex2D(); plain && context.batch) {
        // Filters and wrap modes travel with the texture, since nothing is bound here for them to
        // act on. True then says that the load succeeded, not that the upload did.
        context.batch->Add(*plain, wrapS, wrapT, minFilter, magFilter);
        return true;
    }
    Enable();
    Bind();
    SetFilters(minFilter, magFilter);
    TexParameteri(GL_TEXTURE_WRAP_S, wrapS);
    TexParameteri(GL_TEXTURE_WRAP_T, wrapT);
    // The result is held so that unbinding and disabling also follow a failed Apply. The filters
    // and wrap modes set above stay with the texture object after it is unbound.
    bool ok = Apply();
    Unbind();
    Disable();
    return ok;
}

namespace {
// saved_[i] holds the value of entry i, so the constructor and the destructor must walk this same
// table in the same order.
constexpr GLenum kPixelStoreNames[] = {
    GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,   GL_PACK_SKIP_PIXELS,
    GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
};
}  // namespace

PixelStoreGuard::PixelStoreGuard() {
    // Both loops run to kCount, so a name added here without raising it would be neither saved nor
    // restored.
    static_assert(sizeof kPixelStoreNames / sizeof kPixelStoreNames[0] == kCount);
    for (int i = 0; i < kCount; ++i) {
        GLint v = 0;
        glGetIntegerv(kPixelStoreNames[i], &v);
        saved_[i] = v;
        bool alignment = kPixelStoreNames[i] == GL_PACK_ALIGNMENT || kPixelStoreNames[i] == GL_UNPACK_ALIGNMENT;
        // At alignment 4, a row of 3 RGB pixels (9 bytes) would be stepped over as 12. Alignment
        // takes only 1, 2, 4 or 8, so unlike the other settings it cannot be cleared to 0.
        glPixelStorei(kPixelStoreNames[i], alignment ? 1 : 0);
    }
}

PixelStoreGuard::~PixelStoreGuard() {
    for (int i = 0; i < kCount; ++i) {
        // A value that was never read (no context) is 0; alignment must stay valid.
        GLint v = saved_[i];
        bool alignment = kPixelStoreNames[i] == GL_PACK_ALIGNMENT || kPixelStoreNames[i] == GL_UNPACK_ALIGNMENT;
        if (alignment && v == 0) v = 1;
        glPixelStorei(kPixelStoreNames[i], v);
    }
}
