// Tex3D: the slice-list loader and the upload of a volume texture.
#include "image/tex3d.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "gfx/gl_error.h"
#include "image/image_slots.h"
#include "image/scale_image.h"
#include "image/upload_batch.h"
#include "core/text.h"

// Builds a volume in two passes over the files: Load first measures the images to fix one common
// slice size, then reads each one for its place in a single pixel block. Images of another size
// are rescaled at once or, when a batch is given, kept in unplaced_ for PlaceSlices. Apply runs
// PlaceSlices before Upload, because until then the places of the waiting slices hold no image.
Tex3D::~Tex3D() { Tex3D::Release(); }

void Tex3D::Release() {
    // Leaves the batch that holds it first: its job may still be placing the
    // slices.
    Tex2D::Release();
    unplaced_.clear();
    depth = 0;
}

bool Tex3D::IsValid() const {
    return ((IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth)) ||
            GlExtensions::Get().gl_arb_texture_non_power_of_two) &&
           pixels && format != 0;
}

bool Tex3D::Load(const char* names, int32_t count, int32_t stride, const LoadContext& context) {
    bool result = false;
    image_slots::FreeBlock temp;
    try {
        if (count < 0) throw ErrMsg("invalid number of files");
        depth = static_cast<uint32_t>(count);
        width = height = 0;
        unplaced_.clear();
        if (stride < 1) throw ErrMsg("invalid string length");
        if (!names) throw ErrMsg("fname is NULL");
        const bool npot = GlExtensions::Get().gl_arb_texture_non_power_of_two;
        if (!IsPowerOfTwo(depth) && !npot) throw ErrMsg("depth is not a power of 2 (Video card does not support NPOT)");

        // Names sit in fixed-width fields: with a stride of 64, name 2 starts at byte 128.
        auto nameOf = [&](uint32_t i) { return names + size_t{i} * static_cast<size_t>(stride); };
        std::vector<uint32_t> sizes(size_t{depth} * 2);
        for (uint32_t i = 0; i < depth; ++i) {
            uint32_t w = 0, h = 0, f = 0;
            if (!image_slots::MeasureImage(nameOf(i), w, h, f, context.ahead))
                throw ErrMsg("cannot gather info from image file " + Quoted(nameOf(i)));
            // The maximum is taken per axis, so files of 100 x 30 and 60 x 80 give slices of 100 x
            // 80, a size neither file has.
            width = std::max(width, w);
            height = std::max(height, h);
            // The first file sets the format unless one was already set before the load; in that
            // case even the first file has to match it.
            if (format == 0)
                format = f;
            else if (f != format)
                throw ErrMsg("Image format must be identicals " + Quoted(nameOf(i)));
            sizes[i * 2] = w;
            sizes[i * 2 + 1] = h;
        }
        if (!npot) {
            width = image_slots::RoundToPowerOfTwo(width);
            height = image_slots::RoundToPowerOfTwo(height);
        }

        const uint32_t components = GetComponents();
        // RGB slices of 100 x 80 take 24000 bytes, so slice 2 starts at byte 48000. The product is
        // formed in 64 bits so that large sizes do not wrap before the allocation.
        const uint64_t sliceBytes = uint64_t{width} * components * height;
        image_slots::AllocateSlotBlocks(sliceBytes, depth, "Failed to allocate memory for the entire 3D texture",
                                        pixels, temp);

        // Rescales that cannot fail (bytes of 1 to 4 components) may wait
        // for the batch's job.
        const bool placeLater = context.batch && GetType() == GL_UNSIGNED_BYTE && components >= 1 && components <= 4;
        for (uint32_t i = 0; i < depth; ++i) {
            const uint32_t w = sizes[i * 2], h = sizes[i * 2 + 1];
            if (placeLater && (w != width || h != height)) {
                // The scratch block is overwritten by the next slice, so an image that waits needs
                // a block of its own, at its own size.
                uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t{w} * h * components));
                if (!block) throw ErrMsg("Failed to allocate memory for the temporary buffer");
                if (!image_slots::ReadMeasuredImage(nameOf(i), block, w, h, format, context.ahead)) {
                    // No unique_ptr owns the block yet, so it must be freed by hand before the
                    // throw.
                    std::free(block);
                    throw ErrMsg("cannot read image file " + Quoted(nameOf(i)));
                }
                unplaced_.push_back({i, w, h, std::unique_ptr<uint8_t, FreeDeleter>(block)});
                continue;
            }
            if (!image_slots::ReadMeasuredImage(nameOf(i), temp.block, w, h, format, context.ahead))
                throw ErrMsg("cannot read image file " + Quoted(nameOf(i)));
            if (!image_slots::PlaceImage(temp.block, w, h, format, pixels + i * sliceBytes, width, height, GetType(),
                                         sliceBytes))
                throw ErrMsg(std::string("cannot resize image file : ") + nameOf(i));
        }
        result = true;
    } catch (const ErrMsg& e) {
        Release();
        LogFail("Tex3D::Load", e.Message());
    }
    // Runs after success and failure alike. A pending OpenGL error is logged and cleared here, but
    // it does not change the result.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogEntry("[Tex3D::Load] ");
        WriteGlError(Log(), err);
    }
    return result;
}

void Tex3D::PlaceSlices() {
    const size_t sliceBytes = size_t{width} * GetComponents() * height;
    // Slices that already had the common size, or were placed during Load, are not in this list.
    // Clearing it afterwards makes a second call do nothing, which lets Apply call this after a
    // batch's job has done the work. No lock guards the list, so two calls must not overlap.
    for (const Unplaced& u : unplaced_)
        ScaleImage(static_cast<int>(GetComponents()), static_cast<int>(u.width), static_cast<int>(u.height),
                   u.pixels.get(), static_cast<int>(width), static_cast<int>(height), pixels + u.slice * sliceBytes);
    unplaced_.clear();
}

bool Tex3D::Apply() {
    // Before PlaceSlices, which would ask an empty volume for its format.
    if (!IsValid()) return LogFail("Tex3D::Apply", "invalid texture");
    PlaceSlices();
    return Upload(GetPixels());
}

bool Tex3D::Upload(const uint8_t* data) {
    if (!IsValid()) return LogFail("Tex3D::Apply", "invalid texture");
    // The entry point is a pointer that stays null when the driver does not offer the function, so
    // it is tested before the call.
    if (!glx::TexImage3D) return LogFail("Tex3D::Apply", "glTexImage3D is not available (OpenGL 1.2)");
    PixelStoreGuard packed;
    // Only level 0 is supplied, so a minifying filter that uses mipmaps would leave the texture
    // incomplete.
    glx::TexImage3D(GetTarget(), 0, GetInternalFormat(), width, height, depth, 0, GetPixelFormat(), GetType(), data);
    return true;
}
