// PNG reader (libpng) for files held in memory, such as archive entries.
// Every PNG kind comes out as 8-bit components: palette pictures as RGB (or
// RGBA with a transparency chunk), grey as GL_LUMINANCE, grey with alpha or
// a transparency chunk as GL_LUMINANCE_ALPHA, RGB and RGBA as they are;
// 16-bit components keep their high byte, bit depths below 8 are widened,
// interlaced pictures are put together. Stored gamma is not applied: the
// values are those of the file, as with the other readers. The result is a
// pixel block as described in image.h (bottom row first, no padding, from
// std::malloc, owned by the caller).
//
// Every failure is logged under "[PngImage::Decode] " and gives 0 with a
// null block; libpng's errors come back through its long jump. Pictures
// larger than kMaxSide on a side or kMaxPixels in all are refused before
// anything is allocated for their pixels. A chunk other than the pixel data
// that says it holds more than kMaxChunkBytes ("a chunk is over the limit of
// 8388608 bytes") is refused before libpng allocates for it; no more than
// kMaxCachedChunks
// ancillary chunks (text, palettes, unknown ones) are kept.
#pragma once

#include <cstddef>
#include <cstdint>

class PngImage {
public:
    PngImage() = delete;

    static constexpr uint32_t kMaxSide = 8192;
    static constexpr uint32_t kMaxPixels = 4096 * 4096;
    static constexpr uint32_t kMaxChunkBytes = 8 * 1024 * 1024;
    static constexpr uint32_t kMaxCachedChunks = 128;

    // Whether the bytes start with the 8-byte PNG signature.
    static bool HasSignature(const uint8_t* data, size_t length);

    // The size and format Decode would give, from the chunks before the
    // pixel data (no pixel is decoded); size is the byte size of the block.
    // False after a log entry under "[PngImage::ReadInfo] ".
    static bool ReadInfo(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint32_t& size, const char* archive = nullptr);

    // Decodes data; pixels must be null on entry and holds the new block
    // after success. name, and archive (where the bytes were read, when
    // given), only appear in log entries. Returns the byte size of the
    // block, 0 on failure.
    static uint32_t Decode(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                           uint32_t& format, uint8_t*& pixels, const char* archive = nullptr);
};
