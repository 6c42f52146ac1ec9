// JPEG reader (libjpeg-turbo) for files held in memory, such as archive
// entries. Grey-scale pictures give GL_LUMINANCE, colour ones GL_RGB; the
// result is a pixel block as described in image.h (bottom row first, no
// padding, from std::malloc, owned by the caller).
//
// Every failure is logged under "[JpegImage::Decode] " and gives 0 with a
// null block. libjpeg's errors come back through a long jump from its error
// manager; its warnings (data cut short, bytes out of place, which it would
// patch up with grey blocks) are refused as errors. Pictures larger than
// kMaxSide on a side or kMaxPixels in all are refused before anything is
// allocated for their pixels, and a progressive picture of more than
// kMaxScans scans is refused ("too many scans (more than 256)") when its
// next scan begins.
#pragma once

#include <cstddef>
#include <cstdint>

class JpegImage {
public:
    JpegImage() = delete;

    static constexpr uint32_t kMaxSide = 8192;
    static constexpr uint32_t kMaxPixels = 4096 * 4096;
    static constexpr uint32_t kMaxScans = 256;
    static constexpr const char* kScanRefusal = "too many scans (more than 256)";

    // Whether the bytes start like a JPEG stream (start-of-image marker).
    static bool HasSignature(const uint8_t* data, size_t length);

    // The size and format Decode would give, from the header alone (no
    // pixel is decoded); size is the byte size of the block. False after a
    // log entry under "[JpegImage::ReadInfo] ".
    static bool ReadInfo(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint32_t& size, const char* archive = nullptr);

    // Decodes data; pixels must be null on entry and holds the new block
    // after success. name, and archive (where the bytes were read, when
    // given), only appear in log entries. Returns the byte size of the
    // block, 0 on failure.
    static uint32_t Decode(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                           uint32_t& format, uint8_t*& pixels, const char* archive = nullptr);
};
