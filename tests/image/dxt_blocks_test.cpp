// The blocks of a level are stb_dxt's blocks of the same pixels: every
// block of a level whose sides are no multiple of four, RGB and RGBA, with
// and without the colour map, in both qualities, against the library's call
// on each 4 x 4 block of the mapped RGBA picture, its missing pixels taken
// from the last column and row.
#include "image/dxt_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>  // the compressor's code uses memcpy

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <string>
#include <vector>

namespace {

TEST(DxtBlocks, AreTheLibrarysBlocksOfTheSamePixels) {
    // Doubles a value and saturates: 127 becomes 254, and everything from 128 up becomes 255.
    std::vector<uint8_t> map(256);
    for (int v = 0; v < 256; ++v) map[size_t(v)] = static_cast<uint8_t>(v < 128 ? v * 2 : 255);
    // Smaller than a block, exactly one block, and sizes with partial blocks at the right edge,
    // the bottom edge or both.
    const struct { uint32_t width, height; } sizes[] = {{1, 1}, {4, 4}, {5, 3}, {13, 6}, {16, 9}};
    // Runs on through all the combinations, so each gets other pixels, yet every run of the test
    // repeats the same ones.
    uint32_t seed = 7;
    for (const auto& size : sizes)
        for (const int components : {3, 4})
            for (const bool mapped : {false, true})
                for (const DxtQuality quality : {DxtQuality::kFast, DxtQuality::kBalanced}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " +
                                 std::to_string(components) + " components" + (mapped ? ", mapped" : "") +
                                 (quality == DxtQuality::kFast ? ", fast" : ", balanced"));
                    const size_t count = size_t{size.width} * size.height;
                    std::vector<uint8_t> pixels(count * components), rgba(count * 4);
                    for (uint8_t& p : pixels) {
                        // Unsigned overflow wraps, which the generator relies on; the top byte is
                        // used because the low bits of such a sequence repeat after short periods.
                        seed = seed * 1664525u + 1013904223u;
                        p = static_cast<uint8_t>(seed >> 24);
                    }
                    // Builds the picture the library is given: the map is applied to the colours
                    // only, alpha is copied unmapped, and RGB input becomes opaque.
                    for (size_t i = 0; i < count; ++i) {
                        for (int c = 0; c < 3; ++c) {
                            const uint8_t v = pixels[i * components + c];
                            rgba[i * 4 + c] = mapped ? map[v] : v;
                        }
                        rgba[i * 4 + 3] = components == 4 ? pixels[i * 4 + 3] : 255;
                    }
                    const DxtFormat format = components == 3 ? DxtFormat::kDxt1 : DxtFormat::kDxt5;
                    // The library's buffer takes its length from DxtBytes too, so that must count
                    // partial blocks as whole ones: 5 x 3 in DXT1 is two blocks, 16 bytes.
                    std::vector<uint8_t> ours(DxtBytes(format, size.width, size.height));
                    std::vector<uint8_t> library(ours.size());
                    ASSERT_TRUE(CompressDxt(format, quality, components, pixels.data(), size.width, size.height,
                                            mapped ? map.data() : nullptr, ours.data()));
                    uint8_t* out = library.data();
                    // Blocks are written left to right, then top to bottom, the order the level
                    // must have for the final comparison to hold.
                    for (uint32_t by = 0; by < size.height; by += 4)
                        for (uint32_t bx = 0; bx < size.width; bx += 4) {
                            uint8_t block[64];
                            for (uint32_t y = 0; y < 4; ++y)
                                for (uint32_t x = 0; x < 4; ++x) {
                                    // Clamping repeats the last column and row. In the 5 x 3
                                    // picture, the block at bx = 4 reads column 4 for every x, and
                                    // its y = 3 reads row 2, so its last pixel is 2 * 5 + 4 = 14.
                                    const size_t at = size_t{std::min(by + y, size.height - 1)} * size.width +
                                                      std::min(bx + x, size.width - 1);
                                    std::copy_n(&rgba[at * 4], 4, &block[4 * (4 * y + x)]);
                                }
                            // With the alpha argument set, the library writes 16 bytes, an alpha
                            // block before the colour block; without it, 8.
                            stb_compress_dxt_block(out, block, components == 4,
                                                   quality == DxtQuality::kFast ? STB_DXT_NORMAL : STB_DXT_HIGHQUAL);
                            out += components == 4 ? 16 : 8;
                        }
                    EXPECT_EQ(ours, library);
                }
    // Two components are refused, and with null pixels and output the refusal has to come before
    // either is touched.
    EXPECT_FALSE(CompressDxt(DxtFormat::kDxt1, DxtQuality::kFast, 2, nullptr, 1, 1, nullptr, nullptr));
}

}  // namespace
