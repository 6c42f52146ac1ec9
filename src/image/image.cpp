// Image file dispatch by extension, and the component table of pixel formats.
#include "image/image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "image/targa.h"

ImageFileType Image::GetFileType(const char* name) {
    if (!name) return ImageFileType::Unknown;
    if (std::strlen(name) > kMaxNameLength) {
        LogFail("Image::GetFileType", std::string("Buffer too short to contain the image filename : ") + name);
        return ImageFileType::Unknown;
    }
    const char* dot = std::strrchr(name, '.');
    if (!dot) return ImageFileType::Unknown;
    if (EqualNoCase(dot, ".tga") || EqualNoCase(dot, ".font")) return ImageFileType::Targa;
    return ImageFileType::Unknown;
}

bool Image::LoadInfo(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint32_t& size) {
    if (GetFileType(name) == ImageFileType::Targa) return Targa::LoadInfo(name, width, height, format, size);
    return LogFail("Image::LoadInfo", std::string("Unhandled image file format : ") + (name ? name : ""));
}

uint32_t Image::Load(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels,
                     bool alloc) {
    if (GetFileType(name) == ImageFileType::Targa) return Targa::Load(name, width, height, format, pixels, alloc);
    LogFail("Image::Load", std::string("Unhandled image file format : ") + (name ? name : ""));
    return 0;
}

uint32_t GetFormat(uint32_t format) {
    switch (format) {
        case 1:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_INTENSITY:
            return 1;
        case 2:
        case GL_LUMINANCE_ALPHA:
            return 2;
        case 3:
        case GL_RGB:
        case GL_BGR_EXT:
            return 3;
        case 4:
        case GL_RGBA:
        case GL_BGRA_EXT:
            return 4;
        default:
            LogFail("GetFormat", "invalid number of colors");
            return 0;
    }
}
