// Text helpers used across the layers: case-blind comparison of ASCII names
// and keywords (locale-independent) and the quoting of file names in
// messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-string comparison without regard to ASCII case. Null equals nothing.
inline bool EqualNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

// The len characters at text against a whole string, without regard to case.
inline bool EqualNoCase(const char* text, size_t len, const char* b) {
    for (size_t i = 0; i < len; ++i, ++b)
        if (*b == '\0' || Lower(text[i]) != Lower(*b)) return false;
    return *b == '\0';
}

// The first n characters of a and b alike without regard to case; a shorter
// string matches only up to its end, like the C library's comparison.
inline bool EqualPrefixNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// A file name between double-quote characters, as messages show it.
inline std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// The same for a C string; a null one shows as "".
inline std::string Quoted(const char* text) { return Quoted(std::string_view(text ? text : "")); }
