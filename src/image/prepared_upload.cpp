// Uploads of prepared levels, and the release of a texture's pixel block.
#include "image/prepared_upload.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "image/tex3d.h"
#include "image/texture_prep.h"

namespace {

// Red, green and blue pixel-transfer scales at 1.0 for its lifetime, then
// the caller's values.
class NeutralRgbScale {
public:
    NeutralRgbScale() {
        for (int i = 0; i < 3; ++i) {
            glGetFloatv(kNames[i], &saved_[i]);
            if (saved_[i] != 1.0f) glPixelTransferf(kNames[i], 1.0f);
        }
    }
    ~NeutralRgbScale() {
        for (int i = 0; i < 3; ++i)
            if (saved_[i] != 1.0f) glPixelTransferf(kNames[i], saved_[i]);
    }
    NeutralRgbScale(const NeutralRgbScale&) = delete;
    NeutralRgbScale& operator=(const NeutralRgbScale&) = delete;

private:
    static constexpr GLenum kNames[3] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE};
    float saved_[3] = {1.0f, 1.0f, 1.0f};
};

}  // namespace

bool UploadPrepared(uint32_t target, const PreparedTexture& prepared) {
    if (prepared.levelCount < 1) return false;
    PixelStoreGuard packed;
    if (prepared.compressed) {
        if (!glx::CompressedTexImage2D) return false;
        for (int i = 0; i < prepared.levelCount; ++i) {
            const PreparedLevel& l = prepared.levels[i];
            glx::CompressedTexImage2D(target, i, prepared.internalFormat, static_cast<GLsizei>(l.width),
                                      static_cast<GLsizei>(l.height), 0, static_cast<GLsizei>(l.bytes),
                                      prepared.LevelData(i));
        }
        return true;
    }
    NeutralRgbScale neutral;
    for (int i = 0; i < prepared.levelCount; ++i) {
        const PreparedLevel& l = prepared.levels[i];
        glTexImage2D(target, i, static_cast<GLint>(prepared.internalFormat), static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, prepared.format, GL_UNSIGNED_BYTE, prepared.LevelData(i));
    }
    return true;
}

bool ApplyPrepared(Tex2D& texture, const PreparedTexture& prepared, PixelBlock block) {
    if (!texture.IsValid()) return LogFail("Tex2D::Apply", "invalid texture");
    if (prepared.format != texture.format || !UploadPrepared(texture.GetTarget(), prepared))
        return LogFail("Tex2D::Apply", "texture not prepared");
    if (block == PixelBlock::kRelease) ReleasePixels(texture);
    return true;
}

bool ApplyVolume(Tex3D& volume, const std::vector<uint8_t>& brightened, PixelBlock block) {
    bool ok = false;
    if (brightened.empty()) {
        ok = volume.Upload(volume.GetPixels());
    } else {
        NeutralRgbScale neutral;
        ok = volume.Upload(brightened.data());
    }
    if (ok && block == PixelBlock::kRelease) ReleasePixels(volume);
    return ok;
}

void ReleasePixels(Tex1D& texture) {
    std::free(texture.pixels);
    texture.pixels = nullptr;
}
