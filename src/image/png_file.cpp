// PNG output through libpng's simplified writing interface.
#include "image/png_file.h"

#include <png.h>

#include <cstring>

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string* error) {
    // Both sides are tested for being positive before the casts, since a negative int cast to
    // size_t would become a huge count. A 2 x 2 picture passes only with exactly 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no framebuffer of the window's size to write";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // The fourth byte of each pixel is skipped: pixel 1 is read from bytes 4 to 6 and lands in
    // bytes 3 to 5.
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride: the buffer holds the bottom row first.
    const png_int_32 stride = -static_cast<png_int_32>(width * 3);
    // The start of the buffer is passed even though the stride is negative, because libpng finds
    // the last row by itself.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), stride, nullptr)) {
        if (error) *error = std::string("cannot write ") + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
