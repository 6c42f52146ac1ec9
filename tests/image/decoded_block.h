// What a decoder of images held in memory (DecodeImage, or DecodeImageAs
// with a codec of the table) makes of a file's bytes:
// its result and the pixel block as a string, the block freed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

struct Decoded {
    uint32_t bytes = 0, width = 0, height = 0, format = 0;
    std::string pixels;
};

template <typename Reader>
Decoded DecodeWith(Reader&& read, const std::string& file, const char* name) {
    Decoded d;
    uint8_t* pixels = nullptr;
    d.bytes =
        read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), name, d.width, d.height, d.format, pixels);
    if (pixels) d.pixels.assign(reinterpret_cast<const char*>(pixels), d.bytes);
    std::free(pixels);
    return d;
}
