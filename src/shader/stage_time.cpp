// The functions of time of a stage: its waves, its texture matrix and the
// matrices of its tcMod lines. Time is the World's animation clock in
// milliseconds.
#include <cmath>

#include "core/random.h"
#include "shader/shader.h"

// Turns a millisecond time into wave values, texture offsets and texture matrices. WaveRaw
// computes the unbounded wave; WaveValue limits it to 0 to 1, while the stretch step takes it raw.
// TexModMatrix folds several flagged kinds into one matrix, whereas TexModStepMatrix builds the
// matrix of a single step and leaves combining to its caller. Results follow from the arguments
// alone, except for noise, which calls NextRandom each time.
float WaveValue(const Waveform& wave, uint32_t time) { return Clamp(WaveRaw(wave, time), 0.0f, 1.0f); }

float WaveRaw(const Waveform& wave, uint32_t time) {
    const float t = static_cast<float>(time) * 0.001f;
    const float x = t * wave.frequency + wave.phase;
    // Keeps the fraction of the cycle, in 0 to 1 even for negative x. At 1500 ms, frequency 2 and
    // phase 0.25, x is 3.25 and f is 0.25, where the triangle crosses 0.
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
    return v * wave.amplitude + wave.base;
}

Mat4 TexModMatrix(const TexMod& mod, uint32_t time) {
    const float t = static_cast<float>(time) * 0.001f;
    Mat4 m;
    // The flags carry no order, so the product is always built as rotate, scroll, scale.
    if (mod.kinds & TexMod::kRotate) m *= Mat4::RotationZ(t * mod.rotation);
    if (mod.kinds & TexMod::kScroll) m *= Mat4::Translation(mod.scroll.x * t, mod.scroll.y * t, 0.0f);
    if (mod.kinds & TexMod::kScale) m *= Mat4::Scale(mod.scale.x, mod.scale.y, 0.0f);
    return m;
}

namespace {

constexpr float kTwoPi = 6.2831855f;

float Seconds(uint32_t time) { return static_cast<float>(time) * 0.001f; }

}  // namespace

Mat4 TexModStepMatrix(const TexModStep& step, uint32_t time) {
    const float t = Seconds(time);
    Mat4 m;
    switch (step.kind) {
        case TexModStep::kScale: return Mat4::Scale(step.value.x, step.value.y, 0.0f);
        case TexModStep::kScroll: return Mat4::Translation(step.value.x * t, step.value.y * t, 0.0f);
        case TexModStep::kRotate: return Mat4::RotationZ(t * step.rotation);
        case TexModStep::kStretch: {
            const float v = WaveRaw(step.wave, time);
            // A wave at exactly 0 has no reciprocal, so the texture stays unscaled at that moment.
            const float f = v != 0.0f ? 1.0f / v : 1.0f;
            m.At(0, 0) = f;
            m.At(1, 1) = f;
            // Keeps the texture centre fixed: for v = 2, f is 0.5 and the offset 0.25, so 0.5 maps
            // to 0.5.
            m.At(0, 3) = 0.5f - 0.5f * f;
            m.At(1, 3) = 0.5f - 0.5f * f;
            return m;
        }
        case TexModStep::kTransform:
            // The first four values fill the 2 x 2 part column by column; the last two are the
            // translation.
            m.At(0, 0) = step.matrix[0];
            m.At(1, 0) = step.matrix[1];
            m.At(0, 1) = step.matrix[2];
            m.At(1, 1) = step.matrix[3];
            m.At(0, 3) = step.matrix[4];
            m.At(1, 3) = step.matrix[5];
            return m;
        case TexModStep::kTurb: {
            // A zero position gives the whole texture one shift, equal on both axes.
            const Vec2 d = TurbOffset(step.wave, Vec3(0, 0, 0), time);
            return Mat4::Translation(d.x, d.y, 0.0f);
        }
        default: return m;  // entityTranslate
    }
}

Vec2 TurbOffset(const Waveform& wave, const Vec3& position, uint32_t time) {
    const float phase = wave.phase + wave.frequency * Seconds(time);
    return Vec2(wave.amplitude * std::sin(kTwoPi * (phase + (position.x + position.z) * (1.0f / 1024.0f))),
                wave.amplitude * std::sin(kTwoPi * (phase + position.y * (1.0f / 1024.0f))));
}
