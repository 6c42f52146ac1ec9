// DXT1 / DXT5 blocks of a texture level, one stb_compress_dxt_block per block.
#include "image/dxt_blocks.h"

#include <algorithm>
#include <cstring>  // the compressor's code uses memcpy

#include <GL/gl.h>
#include <GL/glext.h>

// The compressor is a single header; its code is compiled here, once.
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

// A partial block counts as a whole one, so each side is rounded up to a multiple of 4: a 5 x 3
// level gives 2 x 1 blocks, 16 bytes as DXT1 and 32 as DXT5. Even a 1 x 1 level takes one full
// block.
size_t DxtBytes(DxtFormat format, uint32_t width, uint32_t height) {
    const size_t blocks = size_t{(width + 3) / 4} * ((height + 3) / 4);
    return blocks * (format == DxtFormat::kDxt1 ? 8 : 16);
}

uint32_t DxtInternalFormat(DxtFormat format) {
    return format == DxtFormat::kDxt1 ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

namespace {

// The 4 x 4 pixels of the block at (bx, by) as RGBA, through the colour map
// when there is one; a pixel past the level's edge repeats the nearest one
// inside. A block inside the level, the usual case, is read without the edge
// tests.
template <int kComponents, bool kMapped>
void GatherBlock(const uint8_t* pixels, size_t row, uint32_t width, uint32_t height, uint32_t bx, uint32_t by,
                 const uint8_t* colourMap, uint8_t* rgba) {
    auto put = [&](const uint8_t* src, uint8_t* dst) {
        for (int c = 0; c < 3; ++c) dst[c] = kMapped ? colourMap[src[c]] : src[c];
        dst[3] = kComponents == 4 ? src[3] : 255;
    };
    if (bx + 4 <= width && by + 4 <= height) {
        for (uint32_t py = 0; py < 4; ++py) {
            const uint8_t* src = pixels + (by + py) * row + size_t{bx} * kComponents;
            for (uint32_t px = 0; px < 4; ++px) put(src + px * kComponents, rgba + 4 * (4 * py + px));
        }
        return;
    }
    for (uint32_t py = 0; py < 4; ++py) {
        const uint32_t y = std::min(by + py, height - 1);
        for (uint32_t px = 0; px < 4; ++px) {
            const uint32_t x = std::min(bx + px, width - 1);
            put(pixels + y * row + size_t{x} * kComponents, rgba + 4 * (4 * py + px));
        }
    }
}

template <int kComponents, bool kMapped>
void CompressBlocks(bool alpha, int mode, size_t blockBytes, const uint8_t* pixels, uint32_t width, uint32_t height,
                    const uint8_t* colourMap, uint8_t* blocks) {
    const size_t row = size_t{width} * kComponents;
    uint8_t rgba[16 * 4];
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            GatherBlock<kComponents, kMapped>(pixels, row, width, height, bx, by, colourMap, rgba);
            stb_compress_dxt_block(blocks, rgba, alpha ? 1 : 0, mode);
            blocks += blockBytes;
        }
    }
}

}  // namespace

bool CompressDxt(DxtFormat format, DxtQuality quality, int components, const uint8_t* pixels, uint32_t width,
                 uint32_t height, const uint8_t* colourMap, uint8_t* blocks) {
    if (components != 3 && components != 4) return false;
    const bool alpha = format == DxtFormat::kDxt5;
    const int mode = quality == DxtQuality::kBalanced ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL;
    const size_t blockBytes = alpha ? 16 : 8;
    if (components == 3) {
        if (colourMap)
            CompressBlocks<3, true>(alpha, mode, blockBytes, pixels, width, height, colourMap, blocks);
        else
            CompressBlocks<3, false>(alpha, mode, blockBytes, pixels, width, height, colourMap, blocks);
    } else {
        if (colourMap)
            CompressBlocks<4, true>(alpha, mode, blockBytes, pixels, width, height, colourMap, blocks);
        else
            CompressBlocks<4, false>(alpha, mode, blockBytes, pixels, width, height, colourMap, blocks);
    }
    return true;
}
