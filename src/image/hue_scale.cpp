// HueScale: the brightening of light maps, texel by texel.
#include "image/hue_scale.h"

#include <algorithm>
#include <cmath>

#include "image/colour_layout.h"

namespace {

uint8_t Rounded(float v) { return static_cast<uint8_t>(std::min(255.0f, std::nearbyint(v))); }

}  // namespace

bool HueScale::Apply(uint32_t format, uint8_t* pixels, size_t count) const {
    int stride = 0, colours = 0;
    if (!ColourLayout(format, stride, colours)) return false;
    if (Identity()) return true;
    for (size_t i = 0; i < count; ++i, pixels += stride) {
        uint8_t largest = 0;
        for (int c = 0; c < colours; ++c) largest = std::max(largest, pixels[c]);
        if (largest == 0) continue;
        // The factor of the texel: the scale, or less where the largest
        // component would pass full brightness.
        const float k = std::min(scale_, 255.0f / static_cast<float>(largest));
        for (int c = 0; c < colours; ++c) pixels[c] = Rounded(static_cast<float>(pixels[c]) * k);
    }
    return true;
}
