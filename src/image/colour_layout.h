// The layout of a pixel block's colours for the brightening of its texels:
// the bytes of one pixel and how many of them are colours (the first ones;
// an alpha after them is never brightened).
#pragma once

#include <GL/gl.h>

#include <cstdint>

// False for a format that holds no colours to brighten this way.
inline bool ColourLayout(uint32_t format, int& stride, int& colours) {
    switch (format) {
        case GL_LUMINANCE: stride = 1, colours = 1; return true;
        case GL_LUMINANCE_ALPHA: stride = 2, colours = 1; return true;
        case GL_RGB: stride = 3, colours = 3; return true;
        case GL_RGBA: stride = 4, colours = 3; return true;
        default: return false;
    }
}
