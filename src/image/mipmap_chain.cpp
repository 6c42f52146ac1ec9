// The level sizes, the resampling of level 0 and the halving of
// gluBuild2DMipmaps for byte images, step for step.
#include "image/mipmap_chain.h"

#include <cmath>
#include <cstddef>

namespace mipmap {

uint32_t NearestPowerOfTwo(uint32_t size) {
    if (size == 0) return 0;
    uint32_t p = 1;
    for (;;) {
        if (size == 1) return p;
        if (size == 3) return p * 4;
        size >>= 1;
        p *= 2;
    }
}

void BaseSize(uint32_t width, uint32_t height, uint32_t maxSize, uint32_t& baseWidth, uint32_t& baseHeight) {
    if (width == 0 || height == 0) {
        baseWidth = baseHeight = 0;
        return;
    }
    uint32_t w = NearestPowerOfTwo(width), h = NearestPowerOfTwo(height);
    // GLU asks the driver (a proxy texture) whether the chain fits and halves
    // both sides until it does; the largest texture size is that answer on
    // a driver with memory to spare.
    while (maxSize != 0 && (w > maxSize || h > maxSize) && (w > 1 || h > 1)) {
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    baseWidth = w;
    baseHeight = h;
}

int LevelCount(uint32_t baseWidth, uint32_t baseHeight) {
    uint32_t larger = baseWidth > baseHeight ? baseWidth : baseHeight;
    int levels = 1;
    while (larger > 1) {
        larger >>= 1;
        ++levels;
    }
    return levels;
}

namespace {

// A row or a column: pairs of neighbours averaged, rounding down (the
// pixels of a one-pixel-wide column are neighbours in memory too).
void HalveLine(int components, uint32_t width, uint32_t height, const uint8_t* in, uint8_t* out) {
    const uint32_t pairs = (width == 1 ? height : width) / 2;
    for (uint32_t jj = 0; jj < pairs; ++jj) {
        for (int k = 0; k < components; ++k, ++in) *out++ = static_cast<uint8_t>((in[0] + in[components]) / 2);
        in += components;  // past the other pixel of the pair
    }
}

// Both sides at least 2: 2 x 2 blocks averaged with rounding.
void HalveBlocks(int components, uint32_t width, uint32_t height, const uint8_t* in, uint8_t* out) {
    const size_t row = size_t{width} * components;
    for (uint32_t i = 0; i < height / 2; ++i) {
        const uint8_t* t = in + 2 * i * row;
        for (uint32_t j = 0; j < width / 2; ++j) {
            for (int k = 0; k < components; ++k, ++t)
                *out++ = static_cast<uint8_t>((t[0] + t[components] + t[row] + t[row + components] + 2) / 4);
            t += components;
        }
    }
}

// The value a float sum gets stored as in GLU's byte output (through a
// 32-bit integer, as the compiler converts it).
inline uint8_t StoreByte(float v) { return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(v))); }

}  // namespace

void Halve(int components, uint32_t width, uint32_t height, const uint8_t* in, uint8_t* out) {
    if (width == 1 || height == 1)
        HalveLine(components, width, height, in, out);
    else
        HalveBlocks(components, width, height, in, out);
}

void ResampleBase(int components, uint32_t width, uint32_t height, const uint8_t* in, uint32_t baseWidth,
                  uint32_t baseHeight, uint8_t* out) {
    const int widthin = static_cast<int>(width), heightin = static_cast<int>(height);
    const int widthout = static_cast<int>(baseWidth), heightout = static_cast<int>(baseHeight);
    if (widthin == widthout * 2 && heightin == heightout * 2) {
        Halve(components, width, height, in, out);
        return;
    }
    const int group = components;                        // bytes per pixel
    const ptrdiff_t ysize = ptrdiff_t{widthin} * group;  // bytes per row
    const float convy = static_cast<float>(heightin) / heightout;
    const float convx = static_cast<float>(widthin) / widthout;
    const int convy_int = static_cast<int>(std::floor(convy));
    const float convy_float = convy - convy_int;
    const int convx_int = static_cast<int>(std::floor(convx));
    const float convx_float = convx - convx_int;
    const float area = convx * convy;
    const uint8_t* const end = in + heightin * ysize;

    int lowy_int = 0;
    float lowy_float = 0;
    int highy_int = convy_int;
    float highy_float = convy_float;
    for (int i = 0; i < heightout; ++i) {
        if (highy_int >= heightin) highy_int = heightin - 1;  // never read past the last row
        int lowx_int = 0;
        float lowx_float = 0;
        int highx_int = convx_int;
        float highx_float = convx_float;
        for (int j = 0; j < widthout; ++j) {
            float totals[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const ptrdiff_t xindex = ptrdiff_t{lowx_int} * group;
            // The box's right edge lies past the row only for a level 0 one
            // pixel wide made from a wider image, and then with a weight of
            // exactly 0: GLU reads that pixel anyway; adding nothing gives
            // the same sums without reading past the row.
            const bool rightInside = highx_int < widthin;
            if (highy_int > lowy_int && highx_int > lowx_int) {
                // First row of the box: its left, middle and right pixels.
                float y_percent = 1 - lowy_float;
                const uint8_t* temp = in + xindex + lowy_int * ysize;
                float percent = y_percent * (1 - lowx_float);
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
                const uint8_t* left = temp;
                for (int l = lowx_int + 1; l < highx_int; ++l) {
                    temp += group;
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * y_percent;
                }
                temp += group;
                const uint8_t* right = temp;
                percent = y_percent * highx_float;
                if (rightInside)
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;

                // Last row.
                y_percent = highy_float;
                percent = y_percent * (1 - lowx_float);
                temp = in + xindex + highy_int * ysize;
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
                for (int l = lowx_int + 1; l < highx_int; ++l) {
                    temp += group;
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * y_percent;
                }
                temp += group;
                percent = y_percent * highx_float;
                if (rightInside)
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;

                // First and last column between them. GLU steps its two
                // pointers through the components and keeps going from there
                // on the next row, so past the first such row they sit one
                // pixel further right per row (boxes of more than two rows
                // come only from images larger than the largest texture); the
                // bytes follow that, reading nothing past the image, where
                // GLU would.
                for (int m = lowy_int + 1; m < highy_int; ++m) {
                    left += ysize;
                    right += ysize;
                    for (int k = 0; k < components; ++k, ++left, ++right) {
                        const int l = left < end ? *left : 0;
                        const int r = rightInside && right < end ? *right : 0;
                        totals[k] += l * (1 - lowx_float) + r * highx_float;
                    }
                }
            } else if (highy_int > lowy_int) {
                // One column, several rows.
                const float x_percent = highx_float - lowx_float;
                float percent = (1 - lowy_float) * x_percent;
                const uint8_t* temp = in + xindex + lowy_int * ysize;
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
                for (int m = lowy_int + 1; m < highy_int; ++m) {
                    temp += ysize;
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * x_percent;
                }
                percent = x_percent * highy_float;
                temp += ysize;
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
            } else if (highx_int > lowx_int) {
                // One row, several columns.
                const float y_percent = highy_float - lowy_float;
                float percent = (1 - lowx_float) * y_percent;
                const uint8_t* temp = in + xindex + lowy_int * ysize;
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
                for (int l = lowx_int + 1; l < highx_int; ++l) {
                    temp += group;
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * y_percent;
                }
                temp += group;
                percent = y_percent * highx_float;
                if (rightInside)
                    for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
            } else {
                // Inside one input pixel.
                const float percent = (highy_float - lowy_float) * (highx_float - lowx_float);
                const uint8_t* temp = in + xindex + lowy_int * ysize;
                for (int k = 0; k < components; ++k) totals[k] += temp[k] * percent;
            }

            // The whole pixels inside the box.
            const uint8_t* temp0 = in + xindex + group + (lowy_int + 1) * ysize;
            for (int m = lowy_int + 1; m < highy_int; ++m) {
                const uint8_t* temp = temp0;
                for (int l = lowx_int + 1; l < highx_int; ++l) {
                    for (int k = 0; k < components; ++k) totals[k] += temp[k];
                    temp += group;
                }
                temp0 += ysize;
            }

            uint8_t* o = out + (size_t(j) + size_t(i) * widthout) * components;
            for (int k = 0; k < components; ++k) o[k] = StoreByte(totals[k] / area);

            lowx_int = highx_int;
            lowx_float = highx_float;
            highx_int += convx_int;
            highx_float += convx_float;
            if (highx_float > 1) {
                highx_float -= 1.0;
                highx_int++;
            }
            // Keep the box inside the row.
            if (highx_int > widthin - 1) {
                const int delta = highx_int - widthin + 1;
                lowx_int -= delta;
                highx_int -= delta;
            }
        }
        lowy_int = highy_int;
        lowy_float = highy_float;
        highy_int += convy_int;
        highy_float += convy_float;
        if (highy_float > 1) {
            highy_float -= 1.0;
            highy_int++;
        }
    }
}

}  // namespace mipmap
