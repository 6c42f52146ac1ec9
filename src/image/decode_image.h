// One entry point for an image file held in memory (an archive entry, a
// file read through the file system): the bytes themselves choose the codec
// (image_codec.h), since game data often name a ".tga" that exists as ".jpg"
// and the other way round.
//
// Same contract as the codecs: pixels null on entry, a std::malloc block
// in image.h's layout after success, the byte size returned, 0 and a log
// entry of the chosen codec on failure. archive, when given, is where the
// bytes were read, named in the entries beside the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image_codec.h"

uint32_t DecodeImage(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                     uint32_t& format, uint8_t*& pixels, const char* archive = nullptr);
// The same with the codec given, whatever the bytes are.
uint32_t DecodeImageAs(const ImageCodec& codec, const uint8_t* data, size_t length, const char* name, uint32_t& width,
                       uint32_t& height, uint32_t& format, uint8_t*& pixels, const char* archive = nullptr);
