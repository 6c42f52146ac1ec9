// Text helpers of the shader script reader and the directive handlers: the
// comment test and the number conversion of directive arguments
// (locale-independent), beside the case-blind comparison of core/text.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "core/err_msg.h"
#include "core/text.h"

namespace script {

using ::EqualNoCase;
using ::Lower;

inline bool StartsWithComment(const char* token) { return token[0] == '/' && token[1] == '/'; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal number at the start of text: optional leading white space, an
// optional sign, digits with an optional fraction and exponent. Anything
// that does not start like that counts as 0. Hexadecimal, "inf" and "nan"
// are not numbers here. A number too large for a float ("1e39") throws
// ErrMsg: the directive it belongs to is a warning and keeps its default,
// so that no drawing code meets an infinity.
inline float ParseNumber(const char* text) {
    if (!text) return 0;
    const char* s = text;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
    const char* digits = (*s == '+' || *s == '-') ? s + 1 : s;
    if (!(IsDigit(digits[0]) || (digits[0] == '.' && IsDigit(digits[1])))) return 0;
    // "0x..." would be read as hexadecimal by strtof; its decimal prefix is 0.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0;
    const float value = std::strtof(s, nullptr);
    if (!std::isfinite(value)) throw ErrMsg("number " + Quoted(s) + " is out of range");
    return value;
}

}  // namespace script
