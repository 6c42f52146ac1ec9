// Uploads of prepared levels, and the release of a texture's pixel block.
#include "image/prepared_upload.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <new>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/rgb_scale_table.h"
#include "image/tex2d.h"
#include "image/tex3d.h"
#include "image/texture_prep.h"
#include "image/volume_slices.h"

namespace {

// Red, green and blue pixel-transfer scales at one value for its lifetime,
// then the caller's values.
class ScopedRgbScale {
public:
    // Each scale is saved before it is touched and set only where it differs, so a caller already
    // at this value costs no GL state change. It needs a current context, as does the destructor.
    explicit ScopedRgbScale(float scale) {
        for (int i = 0; i < 3; ++i) {
            glGetFloatv(kNames[i], &saved_[i]);
            if (saved_[i] != scale) glPixelTransferf(kNames[i], scale);
        }
        scale_ = scale;
    }
    ~ScopedRgbScale() {
        // Restores by the constructor's own test: with 2.0 saved and 1.0 in force, 2.0 goes back;
        // equal values were never changed. This relies on nothing else setting the scales in
        // between.
        for (int i = 0; i < 3; ++i)
            if (saved_[i] != scale_) glPixelTransferf(kNames[i], saved_[i]);
    }
    ScopedRgbScale(const ScopedRgbScale&) = delete;
    ScopedRgbScale& operator=(const ScopedRgbScale&) = delete;

private:
    static constexpr GLenum kNames[3] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE};
    float saved_[3] = {1.0f, 1.0f, 1.0f};
    float scale_ = 1.0f;
};

}  // namespace

bool UploadPrepared(uint32_t target, const PreparedTexture& prepared) {
    if (prepared.levelCount < 1) return false;
    // Prepared rows have no padding, while GL's default unpack alignment of 4 would take a 2-pixel
    // RGB row of 6 bytes as 8.
    PixelStoreGuard packed;
    if (prepared.compressed) {
        // Tested before the first level, so a refusal leaves the bound texture as it was.
        if (!glx::CompressedTexImage2D) return false;
        for (int i = 0; i < prepared.levelCount; ++i) {
            const PreparedLevel& l = prepared.levels[i];
            glx::CompressedTexImage2D(target, i, prepared.internalFormat, static_cast<GLsizei>(l.width),
                                      static_cast<GLsizei>(l.height), 0, static_cast<GLsizei>(l.bytes),
                                      prepared.LevelData(i));
        }
        return true;
    }
    // The levels already carry their brightness. Under a caller's scale of 2.0, a byte brightened
    // from 100 to 200 would be scaled again and clamp to 255.
    ScopedRgbScale neutral(1.0f);
    for (int i = 0; i < prepared.levelCount; ++i) {
        const PreparedLevel& l = prepared.levels[i];
        glTexImage2D(target, i, static_cast<GLint>(prepared.internalFormat), static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, prepared.format, GL_UNSIGNED_BYTE, prepared.LevelData(i));
    }
    return true;
}

bool ApplyPrepared(Tex2D& texture, const PreparedTexture& prepared, PixelBlock block) {
    if (!texture.IsValid()) return LogFail("Tex2D::Apply", "invalid texture");
    // The format is compared first, so a mismatch returns before any GL upload call.
    if (prepared.format != texture.format || !UploadPrepared(texture.GetTarget(), prepared))
        return LogFail("Tex2D::Apply", "texture not prepared");
    if (block == PixelBlock::kRelease) ReleasePixels(texture);
    return true;
}

// Repeats the conditions of ApplyPrepared and UploadPrepared without uploading or logging; a new
// reason to refuse there has to be added here too.
bool CanApplyPrepared(const Tex2D& texture, const PreparedTexture& prepared) {
    return texture.IsValid() && prepared.format == texture.format && prepared.levelCount >= 1 &&
           (!prepared.compressed || glx::CompressedTexImage2D);
}

void UploadTarget::BindWithParameters() const {
    texture->Enable();
    // Filters and wrap modes belong to the bound texture object, so binding comes before them.
    texture->Bind();
    texture->SetFilters(minFilter, magFilter);
    texture->TexParameteri(GL_TEXTURE_WRAP_S, wrapS);
    texture->TexParameteri(GL_TEXTURE_WRAP_T, wrapT);
    if (volume) texture->TexParameteri(GL_TEXTURE_WRAP_R, wrapR);
}

bool UploadTarget::Upload(const PreparedTexture& levels, const std::vector<uint8_t>& brightened, float rgbScale,
                          PixelBlock block, const SliceImages* slices) const {
    BindWithParameters();
    bool ok = false;
    // texture and volume are the same object here, so the binding above serves both branches. If
    // the slices cannot be applied, the volume still goes up through ApplyVolume.
    if (!volume)
        ok = ApplyPrepared(*texture, levels, block);
    else
        ok = (slices && !slices->Empty() && ApplyVolumeSlices(*volume, *slices, block)) ||
             ApplyVolume(*volume, brightened, rgbScale, block);
    texture->Unbind();
    return ok;
}

void PrepareVolume(Tex3D& volume, float rgbScale, std::vector<uint8_t>& brightened) {
    volume.PlaceSlices();
    // An empty vector tells ApplyVolume that the driver must do the scaling, so bytes left from an
    // earlier volume must not survive an early return.
    brightened.clear();
    const RgbScaleTable table(rgbScale);
    if (table.Identity() || !volume.pixels) return;
    const size_t count = size_t{volume.width} * volume.height * volume.depth;
    try {
        brightened.assign(volume.pixels, volume.pixels + count * volume.GetComponents());
    } catch (const std::bad_alloc&) {
        return;  // the driver brightens them
    }
    // An unknown format leaves the copy unscaled; kept, it would be uploaded at 1.0 and lose its
    // brightening.
    if (!table.Apply(volume.format, brightened.data(), count)) brightened.clear();
}

bool ApplyVolume(Tex3D& volume, const std::vector<uint8_t>& brightened, float rgbScale, PixelBlock block) {
    bool ok = false;
    {
        // Exactly one side brightens: the driver when there is no copy, otherwise the table that
        // made it.
        ScopedRgbScale scale(brightened.empty() ? rgbScale : 1.0f);
        ok = volume.Upload(brightened.empty() ? volume.GetPixels() : brightened.data());
    }
    if (ok && block == PixelBlock::kRelease) ReleasePixels(volume);
    return ok;
}

void ReleasePixels(Tex1D& texture) {
    // The block must come from malloc. Nulling the pointer makes a repeated release do nothing and
    // makes Tex1D::IsValid fail.
    std::free(texture.pixels);
    texture.pixels = nullptr;
}
