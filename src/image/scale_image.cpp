// ScaleImage: gluScaleImage's resampling of byte images, step for step.
#include "image/scale_image.h"

#include <cmath>

namespace {

// GLU's 16-bit working values of a byte, and back.
inline uint32_t Widen(uint8_t v) { return uint32_t{v} * 257u; }
// Undoes Widen exactly (200 becomes 51400, and 51400 >> 8 is 200), but drops the fraction of an
// averaged value instead of rounding it.
inline uint8_t Narrow(uint32_t v) { return static_cast<uint8_t>((v & 0xFFFFu) >> 8); }

// Expects even sizes, which the caller's halving test ensures. Bytes 10, 11, 11, 11 widen to a sum
// of 11051, (11051 + 2) / 4 is 2763, and Narrow gives 10 although the mean is 10.75.
void Halve(int components, int width, int height, const uint8_t* in, uint8_t* out) {
    const int newWidth = width / 2, newHeight = height / 2;
    const int row = width * components;
    for (int i = 0; i < newHeight; ++i) {
        const uint8_t* t = in + size_t(2 * i) * row;
        for (int j = 0; j < newWidth; ++j) {
            for (int k = 0; k < components; ++k, ++t) {
                const uint32_t sum = Widen(t[0]) + Widen(t[components]) + Widen(t[row]) + Widen(t[row + components]);
                *out++ = Narrow((sum + 2) / 4);
            }
            // The component loop has moved t past the left pixel of the pair; this skips the right
            // one.
            t += components;
        }
    }
}

}  // namespace

bool ScaleImage(int components, int widthIn, int heightIn, const uint8_t* in, int widthOut, int heightOut,
                uint8_t* out) {
    if (components < 1 || components > 4 || !in || !out || widthIn < 1 || heightIn < 1 || widthOut < 1 || heightOut < 1)
        return false;
    // Both directions must halve exactly: 4 x 1 to 2 x 1 takes the general path below.
    if (widthIn == widthOut * 2 && heightIn == heightOut * 2) {
        Halve(components, widthIn, heightIn, in, out);
        return true;
    }
    // The types are GLU's: float coordinates and sums, a double for the
    // centre of each output pixel and for the final division.
    const float convy = static_cast<float>(heightIn) / heightOut;
    const float convx = static_cast<float>(widthIn) / widthOut;
    const float halfconvx = convx / 2;
    const float halfconvy = convy / 2;
    for (int i = 0; i < heightOut; ++i) {
        // Centre of the output row in input rows. From 3 rows to 2, convy is 1.5, the centres are
        // 0.75 and 2.25, and the boxes run from 0 to 1.5 and from 1.5 to 3.
        float y = static_cast<float>(convy * (i + 0.5));
        float lowy, highy;
        if (heightIn > heightOut) {
            highy = y + halfconvy;
            lowy = y - halfconvy;
        } else {
            // Without shrinking, the box stays one input pixel wide, so it blends at most two
            // neighbours per direction.
            highy = static_cast<float>(y + 0.5);
            lowy = static_cast<float>(y - 0.5);
        }
        for (int j = 0; j < widthOut; ++j) {
            float x = static_cast<float>(convx * (j + 0.5));
            float lowx, highx;
            if (widthIn > widthOut) {
                highx = x + halfconvx;
                lowx = x - halfconvx;
            } else {
                highx = static_cast<float>(x + 0.5);
                lowx = static_cast<float>(x - 0.5);
            }
            float totals[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float area = 0.0f;
            // The walk below uses up y, so it restarts from lowy for each output pixel.
            y = lowy;
            int yint = static_cast<int>(std::floor(y));
            while (y < highy) {
                // A box can begin at row -1 when enlarging. Adding heightIn first keeps the
                // remainder from going negative, so -1 becomes the last row.
                const int yindex = (yint + heightIn) % heightIn;
                // Share of this row inside the box: up to the box's end or the row's end,
                // whichever comes first. A box from 0 to 1.5 takes 1 of row 0 and 0.5 of row 1.
                const float ypercent = highy < yint + 1 ? highy - y : yint + 1 - y;
                x = lowx;
                int xint = static_cast<int>(std::floor(x));
                while (x < highx) {
                    const int xindex = (xint + widthIn) % widthIn;
                    const float xpercent = highx < xint + 1 ? highx - x : xint + 1 - x;
                    const float percent = xpercent * ypercent;
                    area += percent;
                    const uint8_t* p = in + (size_t(xindex) + size_t(yindex) * widthIn) * components;
                    for (int k = 0; k < components; ++k) totals[k] += static_cast<float>(Widen(p[k])) * percent;
                    ++xint;
                    x = static_cast<float>(xint);
                }
                ++yint;
                y = static_cast<float>(yint);
            }
            uint8_t* o = out + (size_t(j) + size_t(i) * widthOut) * components;
            // Divides by the weights actually summed, so their float rounding is in both terms.
            for (int k = 0; k < components; ++k) {
                // GLU stores the double in a 16-bit value, which the compiler
                // does through a 32-bit integer.
                const double v = (totals[k] + 0.5) / area;
                o[k] = Narrow(static_cast<uint32_t>(static_cast<int32_t>(v)));
            }
        }
    }
    return true;
}
