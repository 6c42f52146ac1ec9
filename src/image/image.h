// Image files: turns a file on disk into a tightly packed pixel block ready
// for OpenGL. Image dispatches on the file name's extension; Targa (targa.h)
// is the one reader behind it. Bitmap fonts (".font") are TGA files too.
//
// Pixel block layout after a successful load: one unsigned byte per
// component, no padding between pixels or rows, the first row in memory is
// the bottom row of the picture, components R, G, B (, A) or L (, A). The
// block comes from std::malloc and is released with std::free; whoever holds
// the pointer after a successful Load owns it.
//
// Nothing here keeps state between calls.
#pragma once

#include <cstdint>

enum class ImageFileType : uint32_t {
    Unknown = 0,
    Targa = 1,  // ".tga" and ".font", any case
};

class Image {
public:
    Image() = delete;

    // Longest file name examined; a longer one is logged and Unknown.
    static constexpr uint32_t kMaxNameLength = 1024;

    static ImageFileType GetFileType(const char* name);

    // Reads the header only: width, height, OpenGL pixel format and the byte
    // size of the pixel data. False (logged) when the file is not usable.
    static bool LoadInfo(const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint32_t& size);

    // Reads the pixels. alloc true: pixels must be null on entry and receives
    // a new block. alloc false: pixels must point to a std::malloc block of at
    // least the size reported by LoadInfo, which is filled. Returns the byte
    // count, or 0 on failure (logged); after a failure pixels is null and the
    // block it held, allocated here or supplied by the caller, is freed.
    static uint32_t Load(const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint8_t*& pixels, bool alloc);
};

// Components per pixel of a component count (1 to 4) or an OpenGL pixel
// format (GL_ALPHA, GL_LUMINANCE, GL_INTENSITY, GL_LUMINANCE_ALPHA, GL_RGB,
// GL_BGR_EXT, GL_RGBA, GL_BGRA_EXT). Anything else logs and gives 0.
uint32_t GetFormat(uint32_t format);
