// Where the lines of a shader script end, for every reader of the scripts
// (the parser's line reader, the search of one file, the script index and
// the look ahead at a definition's pictures), so that all of them number
// the same lines. A line ends at a line feed, at a carriage return followed
// by a line feed, and at a carriage return alone: scripts are written on
// systems that end lines in each of these ways, and a file may mix them.
#pragma once

#include <cstddef>
#include <cstring>
#include <istream>
#include <streambuf>

namespace script {

// The first byte of [p, end) that ends a line ('\n' or '\r'), or null when
// the line runs on to end.
inline const char* LineEnd(const char* p, const char* end) {
    const size_t n = static_cast<size_t>(end - p);
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', n));
    const size_t before = feed ? static_cast<size_t>(feed - p) : n;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', before));
    return cr ? cr : feed;
}

// Bytes of the line end at p (LineEnd's result): 2 for a carriage return
// and a line feed, else 1.
inline size_t LineEndWidth(const char* p, const char* end) {
    return p[0] == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
}

// std::istream::getline with these line ends: reads the next line into
// text without its end, and fails the stream (without writing past size)
// when the line does not fit size - 1 characters or when the stream is at
// its end with nothing read. text is always terminated.
inline bool GetLine(std::istream& in, char* text, size_t size) {
    if (size == 0) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    text[0] = '\0';
    const std::istream::sentry ok(in, true);
    if (!ok) return false;
    std::streambuf* buffer = in.rdbuf();
    constexpr int kEnd = std::char_traits<char>::eof();
    std::ios_base::iostate state = std::ios_base::goodbit;
    size_t n = 0;
    bool extracted = false;
    for (;;) {
        const int c = buffer->sgetc();
        if (c == kEnd) {
            state |= std::ios_base::eofbit;
            if (!extracted) state |= std::ios_base::failbit;
            break;
        }
        if (c == '\n' || c == '\r') {
            buffer->sbumpc();
            if (c == '\r' && buffer->sgetc() == '\n') buffer->sbumpc();
            break;
        }
        if (n + 1 >= size) {
            state |= std::ios_base::failbit;
            break;
        }
        text[n++] = static_cast<char>(c);
        buffer->sbumpc();
        extracted = true;
    }
    text[n] = '\0';
    if (state != std::ios_base::goodbit) in.setstate(state);
    return !in.fail();
}

}  // namespace script
