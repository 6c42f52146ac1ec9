// RgbScale: OpenGL's red, green and blue pixel-transfer scales set to one
// value for as long as the object lives, and 1.0 again when it goes, also
// when a load step fails half-way, so that no later upload (fonts, the next
// map) is brightened by mistake. Map textures and light maps are brightened
// this way on upload instead of touching their texels.
#pragma once

#include <GL/gl.h>

class RgbScale {
public:
    explicit RgbScale(float scale) { Set(scale); }
    ~RgbScale() { Set(1.0f); }
    RgbScale(const RgbScale&) = delete;
    RgbScale& operator=(const RgbScale&) = delete;

private:
    static void Set(float s) {
        glPixelTransferf(GL_RED_SCALE, s);
        glPixelTransferf(GL_GREEN_SCALE, s);
        glPixelTransferf(GL_BLUE_SCALE, s);
    }
};
