// DXT compression of texture levels with stb_dxt: 4 x 4 blocks of RGB
// become DXT1 blocks (8 bytes), of RGBA DXT5 blocks (16 bytes), in the order
// and layout glCompressedTexImage2D takes with the S3TC formats. The colour
// components go through a byte table on the way (the pixel-transfer scale
// of the upload), so a level is read once and never copied.
//
// Blocks are compressed one by one on the calling thread, so that the
// preparation spreads over the load threads and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DxtFormat { kDxt1, kDxt5 };

// stb_dxt's fits: kFast refines the end points once, kBalanced twice. On the
// benchmark's images (every level), kFast compresses about 2.3 times faster
// than libsquish's range fit with a 30 % lower error (RMSE 0.78 against
// 1.14), below even libsquish's cluster fit (0.83) at a quarter of its
// cost; kBalanced costs some 5 % more for a 1 % lower error.
enum class DxtQuality { kFast, kBalanced };

// The compressed bytes of a width x height level.
size_t DxtBytes(DxtFormat format, uint32_t width, uint32_t height);

// Compresses width x height pixels of components bytes each (3: RGB, alpha
// taken as opaque; 4: RGBA) into DxtBytes(format, width, height) bytes at
// blocks. colourMap: 256 bytes applied to red, green and blue; null for none.
// A partial block at the right or top edge repeats the level's last column
// and row in its missing pixels, so that its fit holds only the level's
// colours. False for a component count other than 3 or 4.
bool CompressDxt(DxtFormat format, DxtQuality quality, int components, const uint8_t* pixels, uint32_t width,
                 uint32_t height, const uint8_t* colourMap, uint8_t* blocks);

// The GL internal format of the blocks: GL_COMPRESSED_RGB_S3TC_DXT1_EXT or
// GL_COMPRESSED_RGBA_S3TC_DXT5_EXT.
uint32_t DxtInternalFormat(DxtFormat format);
