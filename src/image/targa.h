// The TGA codec (Truevision TGA): uncompressed (types 2, 3) and run-length
// encoded (types 10, 11) true-colour and grey-scale files of 8, 16, 24 or
// 32 bits per pixel, without image ID, colour map or origin offset. The
// result is a pixel block as described in image.h: bottom row first, R
// before B. It detects any bytes, so it ends the codec table.
//
// Its own log operation is "Targa::LoadMemory"; the file reader names
// "Targa::LoadInfo" and "Targa::Load" instead. A null source stands for a
// file that could not be had: the header reader logs it as a file it cannot
// open. A file never makes the codec allocate more than its own size can
// supply: raw pixels must all be there, a run-length stream must at least
// hold full packets of 128 pixels, before the block is allocated.
#pragma once

#include <cstdint>

#include "image/image_codec.h"

namespace targa {

constexpr uint32_t kHeaderSize = 18;

}  // namespace targa
