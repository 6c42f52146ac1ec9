// Volume slices compressed in contexts of their own, and their copy into
// the volume.
#include "image/volume_slices.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_extensions.h"
#include "image/rgb_scale_table.h"
#include "image/tex3d.h"
#include "platform/platform.h"

// CompressSlices uploads each slice of a volume as a compressed texture of depth 1, exports it as
// an image and gathers the images in a SliceImages. ApplyVolumeSlices later makes the volume's
// level 0 without pixels and copies image z into slice z. A SliceImages owns an image from the
// moment Add is called, and deletes it at once if the vector cannot grow. On failure
// CompressSlices leaves its set empty, while ApplyVolumeSlices may leave a volume with some slices
// copied.
bool SliceImages::Add(plat::SliceImage* image) {
    try {
        images_.push_back(image);
        return true;
    } catch (...) {
        plat::DeleteSliceImage(image);
        return false;
    }
}

void SliceImages::Clear() {
    for (plat::SliceImage* image : images_) plat::DeleteSliceImage(image);
    images_.clear();
}

bool DriverCompresses(uint32_t internalFormat) {
    switch (internalFormat) {
        case GL_COMPRESSED_ALPHA_ARB:
        case GL_COMPRESSED_LUMINANCE_ARB:
        case GL_COMPRESSED_LUMINANCE_ALPHA_ARB:
        case GL_COMPRESSED_INTENSITY_ARB:
        case GL_COMPRESSED_RGB_ARB:
        case GL_COMPRESSED_RGBA_ARB:
        case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return true;
        default: return false;
    }
}

bool CompressSlices(plat::OwnContext* context, const Tex3D& volume, const std::vector<uint8_t>& brightened,
                    float rgbScale, SliceImages& out) {
    // Clearing first keeps out empty on the early returns too.
    out.Clear();
    if (!context || !volume.IsValid() || !glx::TexImage3D || !DriverCompresses(volume.GetInternalFormat()))
        return false;
    // The own context brightens nothing: its pixel-transfer scales are 1.0.
    if (brightened.empty() && !RgbScaleTable(rgbScale).Identity()) return false;
    // An empty brightened gets this far only with an identity scale, so the raw pixels already
    // have their final values.
    const uint8_t* pixels = brightened.empty() ? volume.GetPixels() : brightened.data();
    // Slices must lie back to back without row padding: at 256 x 256 with 3 components each takes
    // 196608 bytes, and slice 2 starts at byte 393216.
    const size_t sliceBytes = size_t{volume.width} * volume.height * volume.GetComponents();
    PixelStoreGuard packed;
    for (uint32_t z = 0; z < volume.depth; ++z) {
        GLuint slice = 0;
        glGenTextures(1, &slice);
        glBindTexture(GL_TEXTURE_3D, slice);
        glx::TexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(volume.GetInternalFormat()),
                        static_cast<GLsizei>(volume.width), static_cast<GLsizei>(volume.height), 1, 0,
                        volume.GetPixelFormat(), volume.GetType(), pixels + z * sliceBytes);
        // An image is had of a complete texture only.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
        const bool made = glGetError() == GL_NO_ERROR;
        plat::SliceImage* image = made ? plat::ExportSlice(context, slice) : nullptr;
        glBindTexture(GL_TEXTURE_3D, 0);
        // The texture name goes whether or not the export worked; from here on the image alone
        // carries the slice.
        glDeleteTextures(1, &slice);
        if (!image || !out.Add(image)) {
            out.Clear();
            return false;
        }
    }
    // The images hold what the driver made once its work is done.
    glFinish();
    return true;
}

bool ApplyVolumeSlices(Tex3D& volume, const SliceImages& images, PixelBlock block) {
    // The empty set of a failed CompressSlices is refused here, before the volume is touched.
    if (images.Count() != volume.depth || !volume.IsValid() || !glx::TexImage3D) return false;
    while (glGetError() != GL_NO_ERROR) {}  // what came before is not this upload's
    // The level without pixels (checked above, so Upload logs nothing).
    if (!volume.Upload(nullptr) || glGetError() != GL_NO_ERROR) return false;
    for (size_t z = 0; z < images.Count(); ++z)
        if (!plat::CopySliceInto(images[z], volume.name, static_cast<int32_t>(z), static_cast<int32_t>(volume.width),
                                 static_cast<int32_t>(volume.height)))
            return false;
    // The pixels are freed only once every slice is in, since after a false return the caller
    // still needs them.
    if (block == PixelBlock::kRelease) ReleasePixels(volume);
    return true;
}
