// ScaleImage: gluScaleImage's resampling of byte images, step for step.
#include "image/scale_image.h"

#include <cmath>
#include <vector>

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

// One input row or column an output pixel's box covers, with the share of
// it the box takes.
struct Tap {
    int index;
    float percent;
};

// The taps of each output position along one side, in GLU's order: the
// box of output position i runs over taps[start[i]] to taps[start[i + 1]].
// Every output row walks the same columns and every output column the same
// rows, so they are worked out once per side rather than once per pixel.
struct SideTaps {
    std::vector<Tap> taps;
    std::vector<size_t> start;
};

SideTaps TapsOf(int sizeIn, int sizeOut) {
    // The types are GLU's: float coordinates, a double for the centre of
    // each output position.
    const float conv = static_cast<float>(sizeIn) / sizeOut;
    const float halfconv = conv / 2;
    SideTaps side;
    side.start.reserve(size_t(sizeOut) + 1);
    for (int i = 0; i < sizeOut; ++i) {
        side.start.push_back(side.taps.size());
        float c = static_cast<float>(conv * (i + 0.5));
        float low, high;
        if (sizeIn > sizeOut) {
            high = c + halfconv;
            low = c - halfconv;
        } else {
            high = static_cast<float>(c + 0.5);
            low = static_cast<float>(c - 0.5);
        }
        c = low;
        int whole = static_cast<int>(std::floor(c));
        while (c < high) {
            // The box reaches at most one position past either edge, where
            // GLU wraps around.
            const int index = (whole + sizeIn) % sizeIn;
            const float percent = high < whole + 1 ? high - c : whole + 1 - c;
            side.taps.push_back({index, percent});
            ++whole;
            c = static_cast<float>(whole);
        }
    }
    side.start.push_back(side.taps.size());
    return side;
}

template <int kComponents>
void Resample(int widthIn, const uint8_t* in, int widthOut, int heightOut, const SideTaps& xs, const SideTaps& ys,
              uint8_t* out) {
    for (int i = 0; i < heightOut; ++i) {
        const Tap* yBegin = ys.taps.data() + ys.start[size_t(i)];
        const Tap* yEnd = ys.taps.data() + ys.start[size_t(i) + 1];
        for (int j = 0; j < widthOut; ++j) {
            const Tap* xBegin = xs.taps.data() + xs.start[size_t(j)];
            const Tap* xEnd = xs.taps.data() + xs.start[size_t(j) + 1];
            float totals[kComponents] = {};
            float area = 0.0f;
            for (const Tap* y = yBegin; y != yEnd; ++y) {
                const uint8_t* row = in + size_t(y->index) * widthIn * kComponents;
                for (const Tap* x = xBegin; x != xEnd; ++x) {
                    const float percent = x->percent * y->percent;
                    area += percent;
                    const uint8_t* p = row + size_t(x->index) * kComponents;
                    // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 4
                    for (int k = 0; k < kComponents; ++k) totals[k] += static_cast<float>(Widen(p[k])) * percent;
                }
            }
            uint8_t* o = out + (size_t(j) + size_t(i) * widthOut) * kComponents;
#pragma GCC unroll 4
            for (int k = 0; k < kComponents; ++k) {
                // GLU divides in double and stores the result in a 16-bit
                // value, which the compiler does through a 32-bit integer.
                const double v = (totals[k] + 0.5) / area;
                o[k] = Narrow(static_cast<uint32_t>(static_cast<int32_t>(v)));
            }
        }
    }
}

}  // namespace

bool ScaleImage(int components, int widthIn, int heightIn, const uint8_t* in, int widthOut, int heightOut,
                uint8_t* out) {
    if (components < 1 || components > 4 || !in || !out || widthIn < 1 || heightIn < 1 || widthOut < 1 || heightOut < 1)
        return false;
    if (widthIn == widthOut * 2 && heightIn == heightOut * 2) {
        Halve(components, widthIn, heightIn, in, out);
        return true;
    }
    const SideTaps xs = TapsOf(widthIn, widthOut);
    const SideTaps ys = TapsOf(heightIn, heightOut);
    switch (components) {
        case 1: Resample<1>(widthIn, in, widthOut, heightOut, xs, ys, out); break;
        case 2: Resample<2>(widthIn, in, widthOut, heightOut, xs, ys, out); break;
        case 3: Resample<3>(widthIn, in, widthOut, heightOut, xs, ys, out); break;
        default: Resample<4>(widthIn, in, widthOut, heightOut, xs, ys, out); break;
    }
    return true;
}
