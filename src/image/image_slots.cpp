// Shared steps of the multi-image loaders (tex_cube.cpp, tex3d.cpp).
#include "image/image_slots.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <filesystem>

#include "core/err_msg.h"
#include "image/decode_ahead.h"
#include "image/image.h"
#include "image/image_codec.h"
#include "image/scale_image.h"
#include "image/tex1d.h"
#include "image/texture.h"

namespace image_slots {

// A size that is already a power of two is kept; only the others go to NextPowerOfTwo.
uint32_t RoundToPowerOfTwo(uint32_t size) { return Tex1D::IsPowerOfTwo(size) ? size : Tex1D::NextPowerOfTwo(size); }

bool FileCanHold(const char* name, uint64_t pixelBytes) {
    // With an error code file_size reports a missing file instead of throwing, and the answer is
    // then false.
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(name, ec);
    if (ec) return false;
    // Allows 128 pixel bytes for each file byte. The division rounds down, so a file of 1000 bytes
    // passes up to 128127 pixel bytes and fails at 128128.
    return pixelBytes / 128 <= bytes;
}

bool BytesCanHold(const Image::File& file, uint64_t pixelBytes) {
    const std::vector<uint8_t>& b = file.bytes;
    if (DetectImageCodec(b.data(), b.size()).compressed) return true;
    return pixelBytes / 128 <= b.size();
}

bool MeasureImage(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, DecodeAhead* ahead) {
    // An image measured ahead is answered without reading the file here.
    if (ahead && ahead->Measure(name, width, height, format)) return true;
    uint32_t bytes = 0;
    const Image::File file = Image::Read(name, ahead);
    // LoadInfo must come first, since it fills in the byte count that BytesCanHold tests.
    return Image::LoadInfo(name, file, width, height, format, bytes) && BytesCanHold(file, bytes);
}

uint8_t* AllocateSlots(uint64_t slotBytes, uint32_t count) {
    const uint64_t total = slotBytes * count;
    // The product can wrap at 64 bits, which dividing back reveals: 2^62 bytes times 4 gives 0,
    // and 0 / 4 is not 2^62. The zero count is tested first to keep the division valid, and
    // SIZE_MAX matters where size_t is narrower than 64 bits.
    if (count == 0 || total / count != slotBytes || total > SIZE_MAX) return nullptr;
    return static_cast<uint8_t*>(std::malloc(total));
}

void AllocateSlotBlocks(uint64_t slotBytes, uint32_t count, const char* noMemory, uint8_t*& pixels,
                        FreeBlock& scratch) {
    if (slotBytes == 0) throw ErrMsg("Invalid evaluated image size");
    uint8_t* block = AllocateSlots(slotBytes, count);
    if (!block) throw ErrMsg(noMemory);
    // The old block goes only once the new one exists, so the throws above leave pixels as it was.
    // If the scratch allocation below fails, pixels already owns the new block.
    std::free(pixels);
    pixels = block;
    scratch.block = static_cast<uint8_t*>(std::malloc(slotBytes));
    if (!scratch.block) throw ErrMsg("Failed to allocate memory for the temporary buffer");
}

bool ReadMeasuredImage(const char* name, uint8_t*& buffer, uint32_t width, uint32_t height, uint32_t format,
                       DecodeAhead* ahead) {
    uint32_t w = 0, h = 0, f = 0;
    // Loads into the existing buffer, which must not be null. A failed load can free it and set it
    // to null, hence the reference. A picture that differs from the measured size or format also
    // gives false, but keeps the buffer.
    return Image::Load(name, w, h, f, buffer, false, ahead) != 0 && w == width && h == height && f == format;
}

bool PlaceImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t format, uint8_t* slot,
                uint32_t slotWidth, uint32_t slotHeight, uint32_t slotType, size_t slotBytes) {
    // An equal size is a plain copy of slotBytes, so the image must already have the slot's format
    // and component type.
    if (width == slotWidth && height == slotHeight) {
        std::memcpy(slot, image, slotBytes);
        return true;
    }
    // The bytes of gluScaleImage, without a call into the library.
    const uint32_t components = GetFormat(format);
    if (slotType == GL_UNSIGNED_BYTE && components >= 1 && components <= 4)
        return ScaleImage(static_cast<int>(components), static_cast<int>(width), static_cast<int>(height), image,
                          static_cast<int>(slotWidth), static_cast<int>(slotHeight), slot);
    // gluScaleImage follows the current GL pixel store modes, so the guard has to live until the
    // call has returned.
    PixelStoreGuard packed;
    return gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, image, slotWidth, slotHeight, slotType, slot) == 0;
}

namespace {

// Whether a format has colour and alpha; false when it is none of the four.
bool Traits(uint32_t format, bool& colour, bool& alpha) {
    switch (format) {
        case GL_LUMINANCE: colour = false, alpha = false; return true;
        case GL_LUMINANCE_ALPHA: colour = false, alpha = true; return true;
        case GL_RGB: colour = true, alpha = false; return true;
        case GL_RGBA: colour = true, alpha = true; return true;
        default: return false;
    }
}

}  // namespace

uint32_t WidestFormat(const uint32_t* formats, int count) {
    bool anyColour = false, anyAlpha = false;
    for (int i = 0; i < count; ++i) {
        bool colour = false, alpha = false;
        // A single format outside the four makes the whole result 0.
        if (!Traits(formats[i], colour, alpha)) return 0;
        anyColour = anyColour || colour;
        anyAlpha = anyAlpha || alpha;
    }
    if (count < 1) return 0;
    // The result can be wider than every input: GL_RGB with GL_LUMINANCE_ALPHA gives GL_RGBA, as
    // colour comes from one and alpha from the other.
    return anyColour ? (anyAlpha ? GL_RGBA : GL_RGB) : (anyAlpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE);
}

void WidenPixels(uint8_t* block, size_t count, uint32_t from, uint32_t to) {
    bool fromColour = false, fromAlpha = false, toColour = false, toAlpha = false;
    // Equal or unsupported formats leave the block untouched. Otherwise it must have room for
    // count pixels of the target format.
    if (from == to || !Traits(from, fromColour, fromAlpha) || !Traits(to, toColour, toAlpha)) return;
    const size_t in = GetFormat(from), out = GetFormat(to);
    // From the last pixel back, so that no pixel is overwritten before it is read.
    for (size_t k = count; k-- > 0;) {
        const uint8_t* src = block + k * in;
        // The pixel is copied out before anything is written, because source and target may
        // overlap. Luminance fills all three colours and missing alpha becomes 255: luminance 90
        // with alpha 40 turns into 90, 90, 90, 40 in RGBA.
        uint8_t p[4] = {src[0], src[0], src[0], 255};
        if (fromColour) p[1] = src[1], p[2] = src[2];
        // Alpha is the last component in both formats that have it, at index 1 or 3.
        if (fromAlpha) p[3] = src[in - 1];
        uint8_t* dst = block + k * out;
        if (toColour) {
            dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
        } else {
            dst[0] = p[0];
        }
        if (toAlpha) dst[out - 1] = p[3];
    }
}

}  // namespace image_slots
