// TexCube: the six-file loader, the face-target check, and the preparation
// and upload of the six faces with their mipmap chains.
#include "image/tex_cube.h"

#include <algorithm>
#include <string>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/image_slots.h"
#include "image/prepared_upload.h"
#include "image/texture_prep.h"

namespace {
// Loads six images into equal square slots of one pixel block, then prepares and uploads each slot
// as one face of a cube map. Load measures the files first to settle a common format and edge
// length, and only then allocates and reads. Apply runs PrepareFace for the six faces and passes
// the results to Upload, which expects the cube map to be bound; CanUpload answers beforehand
// whether Upload's own checks would pass. ready_ is set only after the sixth face has gone
// through, and Load and Release clear it.
constexpr uint32_t kFirstFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;
constexpr uint32_t kLastFace = GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB;
}  // namespace

const char* TexCube::FaceName(int face) {
    // The order follows the consecutive OpenGL face constants, so entry i names kFirstFace + i.
    static const char* const kNames[kFaces] = {
        "GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB",
        "GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB",
        "GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB", "GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB",
    };
    return face >= 0 && face < kFaces ? kNames[face] : "";
}

// Six values, all within the range of six face constants and no two equal, must cover each face
// exactly once. A null array or a value out of range is refused without a log entry; a duplicate
// is logged.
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

void TexCube::Release() {
    Tex2D::Release();
    ready_ = false;
}

bool TexCube::Load(const char (*names)[kNameSize], const uint32_t targets[kFaces], const LoadContext& context) {
    // A refused target list returns before any field is touched, so an earlier load stays intact.
    if (!CheckPos(targets)) return false;
    width = height = 0;
    ready_ = false;
    image_slots::FreeBlock temp;
    try {
        if (!names) throw ErrMsg("fname is NULL");
        uint32_t sizes[kFaces][2] = {};
        uint32_t formats[kFaces] = {};
        for (int i = 0; i < kFaces; ++i) {
            uint32_t w = 0, h = 0, f = 0;
            if (!image_slots::MeasureImage(names[i], w, h, f, context.ahead))
                throw ErrMsg(std::string("cannot retrieve infomation from image file \"") + names[i] + "\"");
            width = std::max(width, w);
            height = std::max(height, h);
            sizes[i][0] = w;
            sizes[i][1] = h;
            formats[i] = f;
        }
        // Faces of one format keep it; faces of several are widened to the
        // widest, when each is one that can be. A format set before the load
        // stays and must be met as it is.
        const bool same = std::all_of(formats, formats + kFaces, [&](uint32_t f) { return f == formats[0]; });
        const uint32_t common = same ? formats[0] : image_slots::WidestFormat(formats, kFaces);
        // A common format of 0 means the mix cannot be widened. With format preset to GL_RGB, six
        // RGB files pass, while a mix of RGB and RGBA is refused even though it could be widened.
        if (common == 0 || (format != 0 && !same) || (format != 0 && common != format))
            throw ErrMsg("Image format must be identicals");
        format = common;
        // Cube map faces must be square and alike, so the longest edge of any file counts: 64 x 32
        // and 100 x 128 files both end up as 128 x 128.
        width = height = std::max(width, height);
        if (!GlExtensions::Get().gl_arb_texture_non_power_of_two)
            width = height = image_slots::RoundToPowerOfTwo(width);

        // An RGB face of 128 x 128 takes 49152 bytes, so face 2 starts at byte 98304.
        const uint64_t faceBytes = uint64_t{height} * GetComponents() * width;
        image_slots::AllocateSlotBlocks(faceBytes, kFaces, "Failed to allocate memory for all 6 textures", pixels,
                                        temp);

        for (int i = 0; i < kFaces; ++i) {
            const uint32_t w = sizes[i][0], h = sizes[i][1];
            // The file is read in its own format and widened in the scratch block afterwards,
            // before PlaceImage, which is given a single format for both source and slot.
            if (!image_slots::ReadMeasuredImage(names[i], temp.block, w, h, formats[i], context.ahead))
                throw ErrMsg(std::string("Failed to read image ") + names[i]);
            // The scratch slot holds the face at the common format too.
            image_slots::WidenPixels(temp.block, size_t{w} * h, formats[i], format);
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

// Unlike Tex2D, this makes no power-of-two test; Load has already rounded the edge where the
// driver needs it.
bool TexCube::IsValid() const { return pixels && format != 0 && width == height && width > 0; }

bool TexCube::PrepareFace(int face, const TexturePrepOptions& options, PreparedTexture& out, JobLog& log) const {
    // Failures go to the caller's JobLog instead of straight to the log, and Apply flushes that
    // once its loop has ended.
    if (!IsValid() || face < 0 || face >= kFaces) return log.Fail("TexCube::Apply", "invalid CUBE MAP Texture !");
    return PrepareTexture(FacePixels(face), width, height, format, GetType(), options, out, log);
}

bool TexCube::CanUpload(const PreparedTexture* faces) const {
    // These are the tests Upload makes, without its log entries; a change to one must be made in
    // the other. The argument must point to kFaces entries.
    if (!IsValid() || !GlExtensions::Get().gl_version_1_3) return false;
    for (int i = 0; i < kFaces; ++i)
        if ((faces[i].format != format && faces[i].format != GL_RGBA) || faces[i].levelCount < 1) return false;
    return true;
}

bool TexCube::Upload(const PreparedTexture* faces) {
    if (!IsValid()) return LogFail("TexCube::Apply", "invalid CUBE MAP Texture !");
    // Cube maps are core from OpenGL 1.3 on; an older driver would only
    // record errors for the face targets.
    if (!GlExtensions::Get().gl_version_1_3)
        return LogFail("TexCube::Apply", "cube maps are not supported by the driver");
    // All six faces are checked before the first is sent, so a face that was not prepared leaves
    // the bound texture as it was.
    for (int i = 0; i < kFaces; ++i)
        // A face's own format, or widened to RGBA (PrepareBaseLevel).
        if ((faces[i].format != format && faces[i].format != GL_RGBA) || faces[i].levelCount < 1)
            return LogFail("TexCube::Apply", "texture not prepared");
    // Slot i goes to the i-th face constant, the same order FaceName uses.
    for (int i = 0; i < kFaces; ++i)
        if (!UploadPrepared(kFirstFace + static_cast<uint32_t>(i), faces[i]))
            return LogFail("TexCube::Apply", "texture not prepared");
    ready_ = true;
    return true;
}

bool TexCube::Apply() {
    if (!IsValid()) return LogFail("TexCube::Apply", "invalid CUBE MAP Texture !");
    // The faces are brightened as the pixel transfer in force would do.
    GLfloat scale = 1.0f;
    // Needs a current OpenGL context. Only the red scale is read, and that one factor goes into
    // the options for all six faces.
    glGetFloatv(GL_RED_SCALE, &scale);
    const TexturePrepOptions options = PrepOptionsFor(*this, scale);
    PreparedTexture faces[kFaces];
    JobLog log;
    bool prepared = true;
    // Stops at the first face that fails; the later entries stay unprepared.
    for (int i = 0; i < kFaces && prepared; ++i) prepared = PrepareFace(i, options, faces[i], log);
    // Flushed before the result is tested, so that messages from a failed preparation are written
    // too. Upload is then skipped.
    log.Flush();
    return prepared && Upload(faces);
}
