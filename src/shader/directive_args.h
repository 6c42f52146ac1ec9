// Arguments that several directives read the same way: a run of numbers
// that may stand in parentheses, as in "( 0.5 0.5 0.5 )" or "(0.5 0.5 0.5)",
// and a wave given by its function name and four numbers.
#pragma once

#include <string>

#include "shader/script_text.h"
#include "shader/shader.h"

namespace script {

// Reads count numbers with NextToken into out. Parentheses standing alone
// are skipped, and those glued to a number are stripped from it. False when
// the line ends first; the numbers read so far are stored.
inline bool ReadNumbers(Shader::FileParser& parser, float* out, int count) {
    int got = 0;
    while (got < count) {
        const char* token = parser.NextToken();
        if (!token) return false;
        std::string text = token;
        while (!text.empty() && text.front() == '(') text.erase(text.begin());
        while (!text.empty() && text.back() == ')') text.pop_back();
        if (text.empty()) continue;
        out[got++] = ParseNumber(text.c_str());
    }
    return true;
}

// The function names of a wave, in the order of Waveform's numbers.
inline int WaveFunction(const char* name) {
    static const char* const kFunctions[] = {"Sin", "Triangle", "Square", "Sawtooth", "InverseSawtooth", "Noise"};
    for (int i = 0; i < 6; ++i)
        if (EqualNoCase(name, kFunctions[i])) return i;
    return -1;
}

enum class WaveRead { kOk, kTooFew, kUnknownFunction };

// A wave written as its function and base, amplitude, phase and frequency.
// What was read before a missing argument or an unknown function is stored.
inline WaveRead ReadWave(Shader::FileParser& parser, Waveform& wave) {
    const char* name = parser.NextToken();
    if (!name) return WaveRead::kTooFew;
    const int function = WaveFunction(name);
    if (function < 0) return WaveRead::kUnknownFunction;
    wave.function = function;
    float* const values[4] = {&wave.base, &wave.amplitude, &wave.phase, &wave.frequency};
    for (float* value : values) {
        const char* number = parser.NextToken();
        if (!number) return WaveRead::kTooFew;
        *value = ParseNumber(number);
    }
    return WaveRead::kOk;
}

}  // namespace script
