// The JPEG codec (libjpeg-turbo) over bytes in memory. Grey-scale pictures
// give GL_LUMINANCE, colour ones GL_RGB; the result is a pixel block as
// described in image.h (bottom row first, no padding).
//
// Its log operations are "JpegImage::ReadInfo" (header) and
// "JpegImage::Decode"; each entry names the image, and the archive it was
// read from when there is one. libjpeg's errors come back through a long
// jump from its error manager; its warnings (data cut short, bytes out of
// place, which it would patch up with grey blocks) are refused as errors.
// Pictures larger than kMaxSide on a side or kMaxPixels in all are refused
// before anything is allocated for their pixels, and a progressive picture
// of more than kMaxScans scans is refused ("too many scans (more than 256)")
// when its next scan begins.
#pragma once

#include <cstdint>

#include "image/image_codec.h"

namespace jpeg_codec {

constexpr uint32_t kMaxSide = 8192;
constexpr uint32_t kMaxPixels = 4096 * 4096;
constexpr uint32_t kMaxScans = 256;
constexpr const char* kScanRefusal = "too many scans (more than 256)";

}  // namespace jpeg_codec
