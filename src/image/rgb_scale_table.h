// RgbScaleTable: what OpenGL's red, green and blue pixel-transfer scales
// (rgb_scale.h) do to a byte, as a table of the 256 results, so that a
// worker thread can brighten texels on the CPU and the driver stores the
// same bytes it would have made itself.
//
// The driver takes a byte to a float (v / 255), multiplies it by the scale,
// clamps it to [0, 1] and rounds it back to a byte (to nearest, ties to
// even). With a scale of 2.0 that is min(2 v, 255). Luminance is scaled as
// red (it enters the pixel path as red, green and blue alike); alpha is
// never scaled.
#pragma once

#include <cstddef>
#include <cstdint>

class RgbScaleTable {
public:
    explicit RgbScaleTable(float scale = 1.0f);

    uint8_t operator[](uint8_t v) const { return map_[v]; }
    const uint8_t* Map() const { return map_; }
    // True when every byte keeps its value (a scale of 1.0).
    bool Identity() const { return identity_; }

    // Scales the colour components of count pixels of a GL_LUMINANCE,
    // GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA byte block in place; false (the
    // block untouched) for another format.
    bool Apply(uint32_t format, uint8_t* pixels, size_t count) const;

private:
    uint8_t map_[256];
    bool identity_ = true;
};
