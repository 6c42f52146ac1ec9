// TexCube: the six-file loader, the face-target check and the upload of the
// six faces with their mipmap chains.
#include "image/tex_cube.h"

#include <GL/glu.h>

#include <algorithm>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/image_slots.h"

namespace {
// Loads six image files into one block of equal square faces and uploads each face with its own
// mipmap chain. CheckPos vets the target list before Load changes a field; Load then measures the
// six files, settles one edge length, and reads and places them in turn. Apply finds a face by its
// offset in the block, so both must agree on face order and size.
constexpr uint32_t kFirstFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;
// OpenGL numbers the six face targets consecutively; the range test in CheckPos and the kFirstFace
// + i in Apply depend on it.
constexpr uint32_t kLastFace = GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB;
}  // namespace

const char* TexCube::FaceName(int face) {
    static const char* const kNames[kFaces] = {
        "GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB",
        "GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB",
        "GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB",
    };
    return face >= 0 && face < kFaces ? kNames[face] : "";
}

// Six values within a range of six and without a repeat must cover each face exactly once, so no
// separate test for a missing face is needed.
bool TexCube::CheckPos(const uint32_t targets[kFaces]) {
    if (!targets) return false;
    for (int i = 0; i < kFaces; ++i) {
        if (targets[i] < kFirstFace || targets[i] > kLastFace) return false;
        for (int j = 0; j < kFaces; ++j) {
            if (j != i && targets[j] == targets[i])
                return LogFail("TexCube::CheckPos", std::string(FaceName(j)) + " already defined");
        }
    }
    return true;
}

bool TexCube::Load(const char (*names)[kNameSize], const uint32_t targets[kFaces]) {
    // A refused list returns before any field is touched, so an already loaded cube map stays as
    // it was.
    if (!CheckPos(targets)) return false;
    width = height = 0;
    image_slots::FreeBlock temp;
    try {
        if (!names) throw ErrMsg("fname is NULL");
        uint32_t sizes[kFaces][2] = {};
        for (int i = 0; i < kFaces; ++i) {
            uint32_t w = 0, h = 0, f = 0;
            if (!image_slots::MeasureImage(names[i], w, h, f))
                throw ErrMsg(std::string("cannot retrieve infomation from image file \"") + names[i] + "\"");
            width = std::max(width, w);
            height = std::max(height, h);
            if (format == 0)
                format = f;
            else if (f != format)
                throw ErrMsg("Image format must be identicals");
            sizes[i][0] = w;
            sizes[i][1] = h;
        }
        // Faces must be square, so the larger maximum becomes the edge: files of 200 x 100 and 64
        // x 256 give 200 x 256, then 256 x 256.
        width = height = std::max(width, height);
        if (!GlExtensions::Get().gl_arb_texture_non_power_of_two)
            width = height = image_slots::RoundToPowerOfTwo(width);

        // Each face takes this many bytes: 64 x 64 RGB is 12288, which puts face 5 at byte 61440.
        const uint64_t faceBytes = uint64_t{height} * GetComponents() * width;
        image_slots::AllocateSlotBlocks(faceBytes, kFaces, "Failed to allocate memory for all 6 textures", pixels,
                                        temp);

        for (int i = 0; i < kFaces; ++i) {
            const uint32_t w = sizes[i][0], h = sizes[i][1];
            // The scratch block is reused for each file, so its image has to be placed in its slot
            // before the next read.
            if (!image_slots::ReadMeasuredImage(names[i], temp.block, w, h, format))
                throw ErrMsg(std::string("Failed to read image ") + names[i]);
            if (!image_slots::PlaceImage(temp.block, w, h, format, pixels + i * faceBytes, width, height, GetType(),
                                         faceBytes))
                throw ErrMsg(std::string("Error while rescaling image file ") + names[i]);
        }
        return true;
    } catch (const ErrMsg& e) {
        Release();
        return LogFail("TexCube::Load", e.Message());
    }
}

// Power-of-two sizes are not demanded here; gluBuild2DMipmaps scales other sizes itself.
bool TexCube::IsValid() const { return pixels && format != 0 && width == height && width > 0; }

bool TexCube::Apply() {
    if (!IsValid()) return LogFail("TexCube::Apply", "invalid CUBE MAP Texture !");
    // Cube maps are core from OpenGL 1.3 on; an older driver would only
    // record errors for the face targets.
    if (!GlExtensions::Get().gl_version_1_3)
        return LogFail("TexCube::Apply", "cube maps are not supported by the driver");
    // Must equal the face size Load used, or the offsets below would point into the wrong face.
    const size_t faceBytes = size_t{GetComponents()} * height * width;
    PixelStoreGuard packed;
    for (int i = 0; i < kFaces; ++i) {
        // Images go to the individual face targets; GetTarget() names the cube map as a whole and
        // serves for binding and parameters.
        gluBuild2DMipmaps(kFirstFace + i, GetInternalFormat(), width, height, GetPixelFormat(), GetType(),
                          GetPixels() + i * faceBytes);
    }
    return true;
}
