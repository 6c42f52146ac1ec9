// The PNG codec (libpng) over bytes in memory. Every PNG kind comes out as
// 8-bit components: palette pictures as RGB (or RGBA with a transparency
// chunk), grey as GL_LUMINANCE, grey with alpha or a transparency chunk as
// GL_LUMINANCE_ALPHA, RGB and RGBA as they are; 16-bit components keep their
// high byte, bit depths below 8 are widened, interlaced pictures are put
// together. Stored gamma is not applied: the values are those of the file,
// as with the other codecs. The result is a pixel block as described in
// image.h (bottom row first, no padding).
//
// Its log operations are "PngImage::ReadInfo" (header) and
// "PngImage::Decode"; each entry names the image, and the archive it was
// read from when there is one. libpng's errors come back through its long
// jump. Pictures larger than kMaxSide on a side or kMaxPixels in all are
// refused before anything is allocated for their pixels. A chunk other than
// the pixel data that says it holds more than kMaxChunkBytes ("a chunk is
// over the limit of 8388608 bytes") is refused before libpng allocates for
// it; no more than kMaxCachedChunks ancillary chunks (text, palettes,
// unknown ones) are kept.
#pragma once

#include <cstdint>

#include "image/image_codec.h"

namespace png_codec {

constexpr uint32_t kMaxSide = 8192;
constexpr uint32_t kMaxPixels = 4096 * 4096;
constexpr uint32_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr uint32_t kMaxCachedChunks = 128;

}  // namespace png_codec
