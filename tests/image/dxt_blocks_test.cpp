// The blocks of a level are libsquish's blocks of the same pixels: every
// block of a level whose sides are no multiple of four, RGB and RGBA, with
// and without the colour map, against the library's whole-image call on the
// mapped RGBA picture, which leaves the pixels past the edge out the same way.
#include "image/dxt_blocks.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <string>
#include <vector>

namespace {

TEST(DxtBlocks, AreTheLibrarysBlocksOfTheSamePixels) {
    std::vector<uint8_t> map(256);
    for (int v = 0; v < 256; ++v) map[size_t(v)] = static_cast<uint8_t>(v < 128 ? v * 2 : 255);
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {4, 4}, {5, 3}, {13, 6}, {16, 9}};
    uint32_t seed = 7;
    for (const auto& size : sizes)
        for (const int components : {3, 4})
            for (const bool mapped : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " +
                             std::to_string(components) + " components" + (mapped ? ", mapped" : ""));
                const size_t count = size_t{size.width} * size.height;
                std::vector<uint8_t> pixels(count * components), rgba(count * 4);
                for (uint8_t& p : pixels) {
                    seed = seed * 1664525u + 1013904223u;
                    p = static_cast<uint8_t>(seed >> 24);
                }
                for (size_t i = 0; i < count; ++i) {
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t v = pixels[i * components + c];
                        rgba[i * 4 + c] = mapped ? map[v] : v;
                    }
                    rgba[i * 4 + 3] = components == 4 ? pixels[i * 4 + 3] : 255;
                }
                const DxtFormat format = components == 3 ? DxtFormat::kDxt1 : DxtFormat::kDxt5;
                std::vector<uint8_t> ours(DxtBytes(format, size.width, size.height));
                std::vector<uint8_t> library(ours.size());
                ASSERT_TRUE(CompressDxt(format, DxtQuality::kFast, components, pixels.data(), size.width, size.height,
                                        mapped ? map.data() : nullptr, ours.data()));
                squish::CompressImage(rgba.data(), static_cast<int>(size.width), static_cast<int>(size.height),
                                      library.data(),
                                      (components == 3 ? squish::kDxt1 : squish::kDxt5) | squish::kColourRangeFit);
                EXPECT_EQ(ours, library);
            }
    EXPECT_FALSE(CompressDxt(DxtFormat::kDxt1, DxtQuality::kFast, 2, nullptr, 1, 1, nullptr, nullptr));
}

}  // namespace
