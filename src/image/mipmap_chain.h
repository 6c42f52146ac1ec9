// The mipmap chain exactly as gluBuild2DMipmaps makes it from byte images,
// computed on the CPU without a GL context so that worker threads can build
// the levels the GL thread then only uploads.
//
// gluBuild2DMipmaps always uploads power-of-two levels: level 0 has each
// side rounded to the nearest power of two (a side of 3 x 2^k rounds up),
// both halved while a side is above the driver's largest texture, and an
// image of another size is first resampled to it (its own box filter, not
// the one of gluScaleImage). Each next level halves both sides, down to
// 1 x 1, a side of 1 staying 1: 2 x 2 blocks are averaged with rounding,
// pairs (once one side is 1) without.
//
// The resampling keeps GLU's float arithmetic in its order, including where
// its running box edges are clamped to the image, since that is what makes
// the bytes equal to the library's.
#pragma once

#include <cstdint>

namespace mipmap {

// The nearest power of two as GLU picks it (1 for 1; 3 x 2^k and above goes
// up); 0 for 0.
uint32_t NearestPowerOfTwo(uint32_t size);

// The size of level 0 for an image of width x height: each side rounded by
// NearestPowerOfTwo, then both halved (a side of 1 stays 1) while either is
// above maxSize. maxSize 0 means no limit. Sizes of 0 give 0 x 0.
void BaseSize(uint32_t width, uint32_t height, uint32_t maxSize, uint32_t& baseWidth, uint32_t& baseHeight);

// The number of levels from a power-of-two level 0 down to 1 x 1:
// 1 + log2 of the larger side.
int LevelCount(uint32_t baseWidth, uint32_t baseHeight);

// Resamples in (width x height) to out (baseWidth x baseHeight), the way
// gluBuild2DMipmaps makes level 0 from an image of another size. Rows tightly
// packed, components 1 to 4 bytes.
void ResampleBase(int components, uint32_t width, uint32_t height, const uint8_t* in, uint32_t baseWidth,
                  uint32_t baseHeight, uint8_t* out);

// The next level of in (width x height, not both 1) into out, which has
// max(1, width / 2) x max(1, height / 2) pixels.
void Halve(int components, uint32_t width, uint32_t height, const uint8_t* in, uint8_t* out);

}  // namespace mipmap
