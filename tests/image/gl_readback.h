// What the tests of the CPU texture preparation compare against: pictures
// that exercise every rounding (noise, ramps, the extremes), the levels the
// driver stores for a texture, read back with glGetTexImage, and the pixel
// transfer state of an upload.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace readback {

// Bytes per pixel of the four pixel formats.
inline int Components(uint32_t format) {
    switch (format) {
        case GL_LUMINANCE: return 1;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB: return 3;
        case GL_RGBA: return 4;
        default: return 0;
    }
}

inline std::string FormatName(uint32_t format) {
    switch (format) {
        case GL_LUMINANCE: return "L";
        case GL_LUMINANCE_ALPHA: return "LA";
        case GL_RGB: return "RGB";
        case GL_RGBA: return "RGBA";
        default: return "?";
    }
}

// Noise with a ramp under it and saturated pixels here and there: every byte
// value occurs, and neighbours differ by odd amounts.
inline std::vector<uint8_t> Picture(uint32_t width, uint32_t height, int components, uint32_t seed) {
    std::vector<uint8_t> p(size_t{width} * height * components);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < p.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        const uint32_t noise = x >> 24;
        const uint32_t ramp = static_cast<uint32_t>((i * 7) / components) & 0xFF;
        uint32_t v = (noise + ramp) & 0xFF;
        if ((x >> 8) % 17 == 0) v = (x >> 9) & 1 ? 255 : 0;
        p[i] = static_cast<uint8_t>(v);
    }
    return p;
}

struct Level {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Every level the texture bound to GL_TEXTURE_2D holds, as format bytes with
// tightly packed rows (decoded by the driver when it is compressed).
inline std::vector<Level> ReadLevels(uint32_t format) {
    std::vector<Level> levels;
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Asking about a level past the largest texture's chain is an error.
    GLint maxSize = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int levelCount = 1;
    while ((maxSize >>= 1) > 0) ++levelCount;
    for (int level = 0; level < levelCount; ++level) {
        Level l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
        if (l.width == 0 || l.height == 0) break;
        l.pixels.resize(size_t(l.width) * l.height * Components(format));
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, l.pixels.data());
        levels.push_back(std::move(l));
    }
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return levels;
}

// The stored bytes of one compressed level.
inline std::vector<uint8_t> ReadCompressed(int level) {
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) glGetCompressedTexImage(GL_TEXTURE_2D, level, bytes.data());
    return bytes;
}

inline void SetRgbScale(float s) {
    glPixelTransferf(GL_RED_SCALE, s);
    glPixelTransferf(GL_GREEN_SCALE, s);
    glPixelTransferf(GL_BLUE_SCALE, s);
}

// The first byte where two blocks differ, as text, or "" when they are equal.
inline std::string FirstDifference(const std::vector<uint8_t>& want, const uint8_t* got, size_t count, int components) {
    for (size_t i = 0; i < count; ++i) {
        if (want[i] != got[i])
            return "pixel " + std::to_string(i / components) + " component " + std::to_string(i % components) +
                   ": want " + std::to_string(want[i]) + ", got " + std::to_string(got[i]);
    }
    return "";
}

// A texture name for one test, deleted at the end of the scope.
class ScopedTexture {
public:
    ScopedTexture() {
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
    }
    ~ScopedTexture() {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name_);
    }
    ScopedTexture(const ScopedTexture&) = delete;
    ScopedTexture& operator=(const ScopedTexture&) = delete;

private:
    GLuint name_ = 0;
};

}  // namespace readback
