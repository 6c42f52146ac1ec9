// DXT compression of texture levels with libsquish: 4 x 4 blocks of RGB
// become DXT1 blocks (8 bytes), of RGBA DXT5 blocks (16 bytes), in the order
// and layout glCompressedTexImage2D takes with the S3TC formats. The colour
// components go through a byte table on the way (the pixel-transfer scale
// of the upload), so a level is read once and never copied.
//
// Blocks are compressed one by one with squish::CompressMasked, on the
// calling thread: the library's whole-image call spreads itself over OpenMP
// threads, which would fight the worker pool for the cores.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DxtFormat { kDxt1, kDxt5 };

// libsquish's colour fits: kFast its range fit, kBalanced its cluster fit
// (the library's default), kBest its iterative cluster fit. The range fit
// costs about what the driver's own compressor does (5 ms for a 256 x 256
// RGB picture with its levels, here) and loses less on smooth pictures, a
// little more on pure noise. The cluster fit loses 10 to 20 % less again,
// but its cost grows with the colours of a block: 40 times the range fit on
// pictures with grain, against a few times on clean ones.
enum class DxtQuality { kFast, kBalanced, kBest };

// The compressed bytes of a width x height level.
size_t DxtBytes(DxtFormat format, uint32_t width, uint32_t height);

// Compresses width x height pixels of components bytes each (3: RGB, alpha
// taken as opaque; 4: RGBA) into DxtBytes(format, width, height) bytes at
// blocks. colourMap: 256 bytes applied to red, green and blue; null for none.
// Pixels of a partial block at the right or top edge are left out of its
// fit. False for a component count other than 3 or 4.
bool CompressDxt(DxtFormat format, DxtQuality quality, int components, const uint8_t* pixels, uint32_t width,
                 uint32_t height, const uint8_t* colourMap, uint8_t* blocks);

// The GL internal format of the blocks: GL_COMPRESSED_RGB_S3TC_DXT1_EXT or
// GL_COMPRESSED_RGBA_S3TC_DXT5_EXT.
uint32_t DxtInternalFormat(DxtFormat format);
