// ScaleImage: the box-filter resampling of gluScaleImage, on the CPU and
// without a GL context, so that a worker thread can rescale an image to
// power-of-two sizes and get the very bytes the GL thread's gluScaleImage
// would give (Tex1D::Load and Tex2D::Load use it on drivers that take only
// power-of-two sizes).
//
// GLU widens each byte to 16 bits (v * 257), averages each output pixel over
// the box of input it covers (wrapping around at the edges when the box
// reaches past them, as its index arithmetic does), rounds, and narrows back
// with a shift by 8; an exact halving in both directions averages 2 x 2
// blocks instead. The float and double steps below are GLU's own, in its
// order: changing them changes some output bytes.
#pragma once

#include <cstdint>

// components: 1 to 4 bytes per pixel; in: widthIn x heightIn pixels, out:
// widthOut x heightOut pixels, both with tightly packed rows. False (out
// untouched) for a component count outside 1..4, a null block or a size
// below 1; GLU does nothing for a size of 0 either.
bool ScaleImage(int components, int widthIn, int heightIn, const uint8_t* in, int widthOut, int heightOut,
                uint8_t* out);
