// The TGA codec: the header checks, the refusal of files too short for
// their pixels, and the raw and run-length decoding over bytes in memory.
//
// Hostile files: sizes come from 16-bit header fields, so the only overflow
// is the byte size at 32 bits per pixel, refused with the header. Before any
// allocation the decoder checks that the bytes hold the pixels (raw data) or
// at least the smallest packet stream that could cover them (run-length
// data, 128 pixels per packet), so a tiny file cannot make it allocate
// gigabytes.
#include "image/targa.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "core/text.h"

namespace {

struct Header {
    uint8_t idLength, colorMapType, imageType;
    uint16_t colorMapFirst, colorMapLength;
    uint16_t xOrigin, yOrigin, width, height;
    uint8_t depth, descriptor;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void ParseHeader(const uint8_t* b, Header& h) {
    h.idLength = b[0];
    h.colorMapType = b[1];
    h.imageType = b[2];
    h.colorMapFirst = U16(b + 3);
    h.colorMapLength = U16(b + 5);
    h.xOrigin = U16(b + 8);
    h.yOrigin = U16(b + 10);
    h.width = U16(b + 12);
    h.height = U16(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
}

constexpr uint32_t kMaxPacketPixels = 128;
constexpr uint32_t kMaxBytesPerPixel = 4;

// The header rules both readers share; throws the message of the first one
// broken, naming the file as given.
void CheckHeader(const Header& h, const std::string& name, uint32_t& width, uint32_t& height, uint32_t& format,
                 uint32_t& size) {
    if (h.idLength != 0 || h.colorMapType != 0 || h.colorMapFirst != 0 || h.colorMapLength != 0)
        throw ErrMsg("Unhandled image file format : " + name);
    if (h.xOrigin != 0 || h.yOrigin != 0) throw ErrMsg("Invalid image offset(s) in image file : " + name);
    width = h.width;
    height = h.height;
    switch (h.depth) {
        case 8: format = GL_LUMINANCE; break;
        case 16: format = GL_LUMINANCE_ALPHA; break;
        case 24: format = GL_RGB; break;
        case 32: format = GL_RGBA; break;
        default:
            throw ErrMsg("Unhandled color format for " + name + " (ONLY 8, 24 or 32 Bits TRUE COLOR are supported)");
    }
    // A block larger than 32 bits can count is refused like an empty one.
    uint64_t bytes = uint64_t{h.depth / 8u} * h.width * h.height;
    size = bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
    if (size == 0) throw ErrMsg("Invalid computed image size for file " + name);
}

// Bytes a run-length stream of that many pixels needs at least (full
// packets of 128 pixels, each a header byte and one pixel).
uint64_t LeastRleBytes(uint32_t width, uint32_t height, uint32_t bpp) {
    uint64_t total = uint64_t{width} * height;
    return (total + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + bpp);
}

// The packets of a run-length stream over length bytes, never more than
// width * height pixels: a packet that would cross that end is refused.
// With a null block only walks the packets (to find why a file is too short
// before anything is allocated). Throws ErrMsg.
void LoadRLE(const uint8_t* data, size_t length, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
             uint8_t* pixels) {
    const uint64_t total = uint64_t{width} * height;
    if (total == 0) return;
    if ((!data && length > 0) || bytesPerPixel == 0 || bytesPerPixel > kMaxBytesPerPixel)
        throw ErrMsg("RLE Load : Failed to load a token");
    uint8_t* cursor = pixels;
    size_t at = 0;
    uint64_t done = 0;
    while (done < total) {
        if (at >= length) throw ErrMsg("RLE Load : Failed to load a token");
        const uint32_t header = data[at++];
        if (header < 0x80) {
            const uint32_t count = header + 1;
            const size_t bytes = size_t{count} * bytesPerPixel;
            if (done + count > total || length - at < bytes)
                throw ErrMsg("RLE Load : Failed to load a packet of pixels");
            if (cursor) {
                std::memcpy(cursor, data + at, bytes);
                cursor += bytes;
            }
            at += bytes;
            done += count;
        } else {
            const uint32_t count = (header & 0x7F) + 1;
            if (done + count > total || length - at < bytesPerPixel) throw ErrMsg("RLE Load : Failed to load a pixel");
            if (cursor) {
                for (uint32_t i = 0; i < count; ++i, cursor += bytesPerPixel)
                    std::memcpy(cursor, data + at, bytesPerPixel);
            }
            at += bytesPerPixel;
            done += count;
        }
    }
}

// B, G, R (, A) to R, G, B (, A).
bool SwapRedBlue(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels) {
    if (!pixels || width == 0 || height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    const size_t count = size_t{width} * height;
    for (size_t i = 0; i < count; ++i, pixels += bytesPerPixel) std::swap(pixels[0], pixels[2]);
    return true;
}

// Exchanges row r with row height - 1 - r.
bool FlipVertical(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels) {
    if (!pixels || width == 0 || height == 0 || bytesPerPixel == 0) return false;
    const size_t row = size_t{width} * bytesPerPixel;
    for (uint32_t r = 0; r < height / 2; ++r) {
        uint8_t* a = pixels + row * r;
        uint8_t* b = pixels + row * (height - 1 - r);
        std::swap_ranges(a, a + row, b);
    }
    return true;
}

// The decoding of pixels held in memory, behind a header checked by the
// caller: the type, the refusal of data too short for the pixels before
// anything is allocated, and the decoding through a stream over the
// buffer, so that the file reader's steps serve both. pixels: null (a block
// is allocated) or the caller's block of size bytes. Throws ErrMsg.
void DecodeMemory(const uint8_t* data, size_t length, const Header& h, const std::string& shown, uint32_t width,
                  uint32_t height, uint32_t size, uint8_t*& pixels) {
    const uint32_t bpp = h.depth / 8u;
    const bool raw = h.imageType == 2 || h.imageType == 3;
    const bool rle = h.imageType == 10 || h.imageType == 11;
    if (!raw && !rle) throw ErrMsg("Unhandled file format for " + Quoted(shown));

    const uint8_t* const body = data + targa::kHeaderSize;
    const size_t left = length - targa::kHeaderSize;
    if (raw && left < size) throw ErrMsg("Failed to load raw data");
    if (rle && left < LeastRleBytes(width, height, bpp)) {
        LoadRLE(body, left, width, height, bpp, nullptr);
        throw ErrMsg("RLE Load : Failed to load a token");
    }
    if (!pixels) {
        pixels = static_cast<uint8_t*>(std::malloc(size));
        if (!pixels) throw ErrMsg("Not Enough Memory");
    }
    if (raw)
        std::memcpy(pixels, body, size);
    else
        LoadRLE(body, left, width, height, bpp, pixels);

    if (h.imageType == 2 || h.imageType == 10) SwapRedBlue(width, height, bpp, pixels);
    if (h.descriptor & 0x20) FlipVertical(width, height, bpp, pixels);
}

const char* Operation(const ImageSource& source) { return source.operation ? source.operation : "Targa::LoadMemory"; }

bool Detect(const uint8_t*, size_t) { return true; }

bool ReadHeader(const ImageSource& source, ImageHeader& header) {
    try {
        if (!source.name) throw ErrMsg("fname is null !");
        if (!source.data) throw ErrMsg(std::string("Failed to open image file : ") + source.name);
        if (source.length < targa::kHeaderSize)
            throw ErrMsg(std::string("Failed to read header from image file : ") + source.name);
        Header h;
        ParseHeader(source.data, h);
        CheckHeader(h, source.name, header.width, header.height, header.format, header.size);
        return true;
    } catch (const ErrMsg& e) {
        return LogFail(Operation(source), e.Message());
    }
}

uint32_t Decode(const ImageSource& source, ImageHeader& header, uint8_t*& pixels) {
    const std::string shown = source.name ? source.name : "";
    try {
        if (pixels) throw ErrMsg("pixels MUST be NULL to read " + Quoted(shown));
        if (!source.data || source.length < targa::kHeaderSize)
            throw ErrMsg("Failed to read header from image file : " + shown);
        Header h;
        ParseHeader(source.data, h);
        CheckHeader(h, shown, header.width, header.height, header.format, header.size);
        DecodeMemory(source.data, source.length, h, shown, header.width, header.height, header.size, pixels);
        return header.size;
    } catch (const ErrMsg& e) {
        LogFail(Operation(source), e.Message());
        std::free(pixels);
        pixels = nullptr;
        return 0;
    }
}

}  // namespace

const ImageCodec kTgaCodec = {"TGA", Detect, ReadHeader, Decode, "Targa::LoadInfo", "Targa::Load", false};
