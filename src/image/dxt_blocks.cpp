// DXT1 / DXT5 blocks of a texture level, one squish::CompressMasked per block.
#include "image/dxt_blocks.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <squish.h>

namespace {

int SquishFlags(DxtFormat format, DxtQuality quality) {
    int flags = format == DxtFormat::kDxt1 ? squish::kDxt1 : squish::kDxt5;
    switch (quality) {
        case DxtQuality::kFast: flags |= squish::kColourRangeFit; break;
        case DxtQuality::kBalanced: flags |= squish::kColourClusterFit; break;
        case DxtQuality::kBest: flags |= squish::kColourIterativeClusterFit; break;
    }
    return flags;
}

}  // namespace

size_t DxtBytes(DxtFormat format, uint32_t width, uint32_t height) {
    const size_t blocks = size_t{(width + 3) / 4} * ((height + 3) / 4);
    return blocks * (format == DxtFormat::kDxt1 ? 8 : 16);
}

uint32_t DxtInternalFormat(DxtFormat format) {
    return format == DxtFormat::kDxt1 ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

namespace {

// The 4 x 4 pixels of the block at (bx, by) as RGBA, through the colour map
// when there is one; pixels past the level's edge are left out of mask
// (and black, opaque). A block inside the level, the usual case, is read
// without the edge tests.
template <int kComponents, bool kMapped>
int GatherBlock(const uint8_t* pixels, size_t row, uint32_t width, uint32_t height, uint32_t bx, uint32_t by,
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
        return 0xFFFF;
    }
    int mask = 0;
    for (uint32_t py = 0; py < 4; ++py) {
        for (uint32_t px = 0; px < 4; ++px) {
            const uint32_t x = bx + px, y = by + py;
            uint8_t* dst = rgba + 4 * (4 * py + px);
            if (x >= width || y >= height) {
                dst[0] = dst[1] = dst[2] = 0;
                dst[3] = 255;
                continue;
            }
            mask |= 1 << (4 * py + px);
            put(pixels + y * row + size_t{x} * kComponents, dst);
        }
    }
    return mask;
}

template <int kComponents, bool kMapped>
void CompressBlocks(int flags, size_t blockBytes, const uint8_t* pixels, uint32_t width, uint32_t height,
                    const uint8_t* colourMap, uint8_t* blocks) {
    const size_t row = size_t{width} * kComponents;
    uint8_t rgba[16 * 4];
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            const int mask = GatherBlock<kComponents, kMapped>(pixels, row, width, height, bx, by, colourMap, rgba);
            squish::CompressMasked(rgba, mask, blocks, flags);
            blocks += blockBytes;
        }
    }
}

}  // namespace

bool CompressDxt(DxtFormat format, DxtQuality quality, int components, const uint8_t* pixels, uint32_t width,
                 uint32_t height, const uint8_t* colourMap, uint8_t* blocks) {
    if (components != 3 && components != 4) return false;
    const int flags = SquishFlags(format, quality);
    const size_t blockBytes = format == DxtFormat::kDxt1 ? 8 : 16;
    if (components == 3) {
        if (colourMap)
            CompressBlocks<3, true>(flags, blockBytes, pixels, width, height, colourMap, blocks);
        else
            CompressBlocks<3, false>(flags, blockBytes, pixels, width, height, colourMap, blocks);
    } else {
        if (colourMap)
            CompressBlocks<4, true>(flags, blockBytes, pixels, width, height, colourMap, blocks);
        else
            CompressBlocks<4, false>(flags, blockBytes, pixels, width, height, colourMap, blocks);
    }
    return true;
}
