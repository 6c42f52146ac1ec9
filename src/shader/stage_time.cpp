// The functions of time of a stage: its waves and its texture matrix. Time
// is the World's animation clock in milliseconds.
#include <cmath>

#include "core/random.h"
#include "shader/shader.h"

float WaveValue(const Waveform& wave, uint32_t time) {
    const float t = static_cast<float>(time) * 0.001f;
    const float x = t * wave.frequency + wave.phase;
    const float f = x - std::floor(x);
    float v;
    switch (wave.function) {
        case Waveform::kTriangle: v = f < 0.5f ? 4.0f * f - 1.0f : 3.0f - 4.0f * f; break;
        case Waveform::kSquare: v = f < 0.5f ? 1.0f : -1.0f; break;
        case Waveform::kSawtooth: v = f; break;
        case Waveform::kInverseSawtooth: v = 1.0f - f; break;
        case Waveform::kNoise: v = static_cast<float>(NextRandom()) / 32767.0f; break;
        default: v = std::sin(f * (2.0f * kPi)); break;  // Sin, and any unknown function
    }
    return Clamp(v * wave.amplitude + wave.base, 0.0f, 1.0f);
}

Mat4 TexModMatrix(const TexMod& mod, uint32_t time) {
    const float t = static_cast<float>(time) * 0.001f;
    Mat4 m;
    if (mod.kinds & TexMod::kRotate) m *= Mat4::RotationZ(t * mod.rotation);
    if (mod.kinds & TexMod::kScroll) m *= Mat4::Translation(mod.scroll.x * t, mod.scroll.y * t, 0.0f);
    if (mod.kinds & TexMod::kScale) m *= Mat4::Scale(mod.scale.x, mod.scale.y, 0.0f);
    return m;
}
