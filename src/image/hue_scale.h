// HueScale: brightening that keeps each texel's hue. Every colour component
// of a texel is multiplied by the same factor; where the largest would pass
// 255, the texel is scaled as a whole so that its largest component is 255
// instead, and its components keep their ratios. Light maps are brightened
// this way: clamping each component on its own turns a bright coloured light
// towards white or yellow. Alpha is never scaled.
#pragma once

#include <cstddef>
#include <cstdint>

class HueScale {
public:
    explicit HueScale(float scale = 1.0f) : scale_(scale > 0.0f ? scale : 0.0f) {}

    // True when every texel keeps its value (a scale of 1.0).
    bool Identity() const { return scale_ == 1.0f; }

    // Scales count pixels of a GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB or
    // GL_RGBA byte block in place; false (the block untouched) for another
    // format. A luminance texel is one component: it is clamped at 255.
    bool Apply(uint32_t format, uint8_t* pixels, size_t count) const;

private:
    float scale_;
};
