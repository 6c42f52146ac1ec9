// Writes JPEG files into memory with libjpeg-turbo, for the tests of the
// JPEG reader and the fuzz seeds. Pixels are given top row first, one or
// three components per pixel.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace jpegtest {

inline std::string WriteJpeg(uint32_t width, uint32_t height, int components, const std::string& pixels,
                             int quality = 95, bool progressive = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);  // a writer error in a test may end the process
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row = size_t{width} * static_cast<size_t>(components);
    while (cinfo.next_scanline < height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data() + row * cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

}  // namespace jpegtest
