// RgbScaleTable: the pixel-transfer scale of bytes, as the driver computes it.
#include "image/rgb_scale_table.h"

#include <cmath>

#include "image/colour_layout.h"

RgbScaleTable::RgbScaleTable(float scale) {
    for (int v = 0; v < 256; ++v) {
        // The driver's order of operations: to float by the reciprocal, the
        // scale (a bias of 0 leaves it as it is), clamp, round to even.
        const float f = static_cast<float>(v) * (1.0f / 255.0f) * scale;
        uint8_t out;
        if (!(f > 0.0f))
            out = 0;
        else if (f > 1.0f)
            out = 255;
        else
            out = static_cast<uint8_t>(std::nearbyint(f * 255.0f));
        map_[v] = out;
        identity_ = identity_ && out == v;
    }
}

bool RgbScaleTable::Apply(uint32_t format, uint8_t* pixels, size_t count) const {
    int stride = 0, colours = 0;
    if (!ColourLayout(format, stride, colours)) return false;
    if (identity_) return true;
    for (size_t i = 0; i < count; ++i, pixels += stride)
        for (int c = 0; c < colours; ++c) pixels[c] = map_[pixels[c]];
    return true;
}
