// Texture: the one interface behind which every texture kind lives, so that
// drawing code can enable, bind and unbind any texture without knowing its
// kind. Tex1D (tex1d.h) carries the state shared by every file-backed kind
// and the common Bind / GetInternalFormat; Tex2D (tex2d.h) derives from it,
// and Tex3D and TexCube derive from Tex2D. TexAnim derives from Texture
// directly and forwards to an inner texture.
//
// Drawing protocol: SetUnit(unit), Enable, Bind before the geometry;
// SetUnit(unit), Unbind, Disable after it. The parameter operations act on
// the texture currently bound to GetTarget(): bind first.
//
// Every operation runs on the thread that owns the OpenGL context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "image/load_context.h"

class Tex2D;

// Upload RGB and RGBA images with a compressed internal format when the
// driver offers one (see Tex1D::GetInternalFormat).
constexpr bool kCompressTextures = true;

class Texture {
public:
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Virtual so that an owner holding a Texture* may delete through it;
    // every concrete kind releases itself when destroyed.
    virtual ~Texture() = default;

    // --- operations each kind defines -----------------------------------
    // GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB,
    // or (animated) the inner texture's target; 0 when there is none.
    virtual uint32_t GetTarget() const = 0;
    // Reads the object's pixels from a file. Expects an Empty object; on
    // failure logs, releases the object (Empty) and returns false. Within a
    // load, context gives the images decoded ahead (every kind declares the
    // same empty default).
    virtual bool Load(const char* fname, const LoadContext& context = {}) = 0;
    // Uploads the pixels into the texture bound to GetTarget(). On an
    // invalid object logs and returns false without touching OpenGL.
    virtual bool Apply() = 0;
    virtual bool IsValid() const = 0;
    // Enable, create the texture name on first use, glBindTexture.
    virtual void Bind() = 0;
    virtual uint8_t* GetPixels() const = 0;
    virtual uint32_t GetPixelFormat() const = 0;
    virtual uint32_t GetType() const = 0;
    // Frees the pixels, deletes the name and zeroes the fields (Empty).
    // Safe to call any number of times.
    virtual void Release() = 0;
    // The internal format to upload with (chosen automatically unless the
    // object holds one).
    virtual uint32_t GetInternalFormat() const = 0;
    // 5 for an animated texture, 0 for every other kind.
    virtual uint32_t GetKind() const { return 0; }
    // The texture itself when it is a plain Tex2D, whose upload an upload
    // batch takes from Create; null for every other kind (volumes and cube
    // maps go to the batch their own ways).
    virtual Tex2D* PlainTex2D() { return nullptr; }

    // --- common operations, acting on whatever GetTarget() returns ---------
    // GetFormat(GetPixelFormat()).
    virtual uint32_t GetComponents() const;
    // Makes GL_TEXTURE0 + unit active through glx::ActiveTexture; without
    // that entry point (OpenGL 1.1, one unit) it does nothing.
    virtual void SetUnit(uint32_t unit);
    virtual void Enable();
    virtual void Disable();
    // glBindTexture(target, 0), then Disable.
    virtual void Unbind();
    // The drawing protocol in one call: on, SetUnit(unit), Enable, Bind;
    // off, SetUnit(unit), Unbind, Disable.
    void Use(bool on, uint32_t unit);

    // Pass-throughs of the glTexGen family (coord: GL_S, GL_T, GL_R, GL_Q).
    virtual void TexGeniv(uint32_t coord, uint32_t pname, const int32_t* values);
    virtual void TexGenfv(uint32_t coord, uint32_t pname, const float* values);
    virtual void TexGeni(uint32_t coord, uint32_t pname, int32_t value);
    virtual void TexGenf(uint32_t coord, uint32_t pname, float value);
    // Pass-throughs of the glTexEnv family, on GL_TEXTURE_ENV.
    virtual void TexEnviv(uint32_t pname, const int32_t* values);
    virtual void TexEnvfv(uint32_t pname, const float* values);
    virtual void TexEnvi(uint32_t pname, int32_t value);
    virtual void TexEnvf(uint32_t pname, float value);
    // glTexParameter* with the object's target.
    virtual void TexParameteriv(uint32_t pname, const int32_t* values);
    virtual void TexParameterfv(uint32_t pname, const float* values);
    virtual void TexParameteri(uint32_t pname, int32_t value);
    virtual void TexParameterf(uint32_t pname, float value);
    // GL_TEXTURE_MIN_FILTER then GL_TEXTURE_MAG_FILTER.
    virtual void SetFilters(int32_t minFilter, int32_t magFilter);

    // The usual way to make a file-backed texture ready for drawing: Load;
    // Enable, Bind; filters and wrap modes; Apply; Unbind, Disable. A failed
    // Load returns false before any OpenGL call; a failed Apply leaves the
    // object loaded with its name allocated. With the context's batch, a
    // plain Tex2D is loaded and handed to the batch, which uploads it.
    bool Create(const char* fname, int32_t wrapS, int32_t wrapT, int32_t minFilter, int32_t magFilter,
                const LoadContext& context = {});
};

// Tightly packed pixel transfers (alignment 1, no row length or skips) for
// its lifetime, then the caller's settings back. GLU's scaling and mipmap
// calls read and write rows with the current pack/unpack settings; a wider
// alignment would make them run past the rows of a narrow pixel block.
class PixelStoreGuard {
public:
    PixelStoreGuard();
    ~PixelStoreGuard();
    PixelStoreGuard(const PixelStoreGuard&) = delete;
    PixelStoreGuard& operator=(const PixelStoreGuard&) = delete;

private:
    static constexpr int kCount = 8;
    int32_t saved_[kCount];
};
