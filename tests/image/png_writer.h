// Writes PNG files into memory with libpng, for the tests of the PNG reader
// and the fuzz seeds: any colour type and bit depth, a palette, a
// transparency chunk, Adam7 interlacing. Rows are given as the file stores
// them (top row first, samples packed, 16-bit samples big-endian).
#pragma once

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

namespace pngtest {

struct PngImageDesc {
    uint32_t width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette picture
    bool keyed = false;                 // tRNS of a grey or RGB picture
    png_color_16 key{};
    std::string rows;  // height rows of png_get_rowbytes bytes each
};

inline std::string WritePng(const PngImageDesc& desc) {
    struct Sink {
        std::string bytes;
    } sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("libpng write set-up failed");
    std::vector<png_bytep> rows(desc.height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng write failed");
    }
    png_set_write_fn(
        png, &sink,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<Sink*>(png_get_io_ptr(p))->bytes.append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
                 desc.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!desc.palette.empty()) png_set_PLTE(png, info, desc.palette.data(), static_cast<int>(desc.palette.size()));
    if (!desc.paletteAlpha.empty())
        png_set_tRNS(png, info, desc.paletteAlpha.data(), static_cast<int>(desc.paletteAlpha.size()), nullptr);
    if (desc.keyed) png_set_tRNS(png, info, nullptr, 0, &desc.key);
    png_write_info(png, info);
    const size_t rowBytes = desc.rows.size() / desc.height;
    for (uint32_t y = 0; y < desc.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<char*>(desc.rows.data() + rowBytes * y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

}  // namespace pngtest
