// Shared steps of the multi-image loaders (tex_cube.cpp, tex3d.cpp).
#include "image/image_slots.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <filesystem>

#include "core/err_msg.h"
#include "image/image.h"
#include "image/jpeg_image.h"
#include "image/png_image.h"
#include "image/scale_image.h"
#include "image/tex1d.h"
#include "image/texture.h"

namespace image_slots {

uint32_t RoundToPowerOfTwo(uint32_t size) { return Tex1D::IsPowerOfTwo(size) ? size : Tex1D::NextPowerOfTwo(size); }

bool FileCanHold(const char* name, uint64_t pixelBytes) {
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(name, ec);
    // A file whose size cannot be had counts as unable to hold the picture.
    if (ec) return false;
    // Accepts up to about 128 pixel bytes per file byte: 1048576 pixel bytes need a file of at
    // least 8192. The division rounds down, so fewer than 128 pixel bytes pass with any file.
    return pixelBytes / 128 <= bytes;
}

bool BytesCanHold(const Image::File& file, uint64_t pixelBytes) {
    const std::vector<uint8_t>& b = file.bytes;
    // PNG and JPEG are exempt, as a flat picture can compress beyond that ratio.
    if (PngImage::HasSignature(b.data(), b.size()) || JpegImage::HasSignature(b.data(), b.size())) return true;
    return pixelBytes / 128 <= b.size();
}

bool MeasureImage(const char* name, uint32_t& width, uint32_t& height, uint32_t& format) {
    uint32_t bytes = 0;
    const Image::File file = Image::Read(name);
    // The header and the size test use the same bytes from one read. The outputs may already be
    // set when the size test fails, so they count only after true.
    return Image::LoadInfo(name, file, width, height, format, bytes) && BytesCanHold(file, bytes);
}

uint8_t* AllocateSlots(uint64_t slotBytes, uint32_t count) {
    const uint64_t total = slotBytes * count;
    // Dividing back reveals a product that wrapped: 2^62 bytes times 4 wraps to 0, and 0 / 4 is
    // not 2^62. The count is tested first to avoid dividing by zero, and the SIZE_MAX test matters
    // where size_t is narrower than 64 bits.
    if (count == 0 || total / count != slotBytes || total > SIZE_MAX) return nullptr;
    return static_cast<uint8_t*>(std::malloc(total));
}

void AllocateSlotBlocks(uint64_t slotBytes, uint32_t count, const char* noMemory, uint8_t*& pixels,
                        FreeBlock& scratch) {
    if (slotBytes == 0) throw ErrMsg("Invalid evaluated image size");
    uint8_t* block = AllocateSlots(slotBytes, count);
    if (!block) throw ErrMsg(noMemory);
    // The old block goes only after the new one exists, so a throw above leaves pixels as it was.
    // If the scratch allocation below fails, pixels already holds the new block and still has to
    // be freed by its owner.
    std::free(pixels);
    pixels = block;
    scratch.block = static_cast<uint8_t*>(std::malloc(slotBytes));
    if (!scratch.block) throw ErrMsg("Failed to allocate memory for the temporary buffer");
}

bool ReadMeasuredImage(const char* name, uint8_t*& buffer, uint32_t width, uint32_t height, uint32_t format) {
    uint32_t w = 0, h = 0, f = 0;
    // A failed load frees buffer and nulls it through the reference. A mere mismatch of size or
    // format also returns false, but leaves buffer allocated.
    return Image::Load(name, w, h, f, buffer, false) != 0 && w == width && h == height && f == format;
}

bool PlaceImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t format, uint8_t* slot,
                uint32_t slotWidth, uint32_t slotHeight, uint32_t slotType, size_t slotBytes) {
    // Equal sizes need no scaling, so slotBytes are copied straight from image, which must hold at
    // least that many.
    if (width == slotWidth && height == slotHeight) {
        std::memcpy(slot, image, slotBytes);
        return true;
    }
    // The bytes of gluScaleImage, without a call into the library.
    const uint32_t components = GetFormat(format);
    if (slotType == GL_UNSIGNED_BYTE && components >= 1 && components <= 4)
        return ScaleImage(static_cast<int>(components), static_cast<int>(width), static_cast<int>(height), image,
                          static_cast<int>(slotWidth), static_cast<int>(slotHeight), slot);
    // gluScaleImage obeys the current GL pixel-store modes, so the guard is set up before the call
    // and lives until it returns. GLU reports success as 0.
    PixelStoreGuard packed;
    return gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, image, slotWidth, slotHeight, slotType, slot) == 0;
}

}  // namespace image_slots
