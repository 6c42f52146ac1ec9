// Text helpers used across the layers: case-blind comparison of ASCII names
// and keywords (locale-independent), and the quoting of file names and
// other text taken from files in messages, escaped so that no file can
// write a log line of its own.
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

// Whether text holds a control character (below 0x20, or 0x7F).
inline bool HasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Text with every control character written as \xNN (two upper-case hex
// digits): a line feed, a NUL or a terminal's escape sequence taken from a
// file cannot end a log entry or reach a terminal. Other bytes are kept.
inline std::string Escaped(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The most bytes of one text Quoted shows.
constexpr size_t kQuotedMax = 256;

// A file name (or other text taken from a file) between double-quote
// characters, as messages show it: escaped, and cut after kQuotedMax bytes
// with its length said, as in "abc..." (first 256 of 70000 bytes).
inline std::string Quoted(std::string_view text) {
    const bool cut = text.size() > kQuotedMax;
    const std::string_view shown = cut ? text.substr(0, kQuotedMax) : text;
    std::string out;
    out.reserve(shown.size() + 2);
    out += '"';
    if (HasControl(shown))
        out += Escaped(shown);
    else
        out += shown;
    out += '"';
    if (cut) out += " (first " + std::to_string(kQuotedMax) + " of " + std::to_string(text.size()) + " bytes)";
    return out;
}
// A name quoted as Quoted does, followed by " of " and the quoted archive it
// was read from when there is one: "textures/a.png" of "/data/pak0.pk3".
inline std::string QuotedIn(std::string_view name, std::string_view archive) {
    return archive.empty() ? Quoted(name) : Quoted(name) + " of " + Quoted(archive);
}

// The same for a C string; a null one shows as "".
inline std::string Quoted(const char* text) { return Quoted(std::string_view(text ? text : "")); }
