// The tokenizer of shader script lines, shared by the parser's line reader
// (Shader::FileParser), the search of one file (World::Grep) and the script
// index, so that all three see the same tokens.
//
// A token is a run of bytes other than white space. White space is space,
// tab, the non-breaking space (U+00A0 written in UTF-8 as C2 A0, or the
// single byte A0 where it does not continue a non-ASCII character) and, for
// the searches, carriage return (the parser drops only a carriage return
// that ends the line). Comments are dropped before tokens are formed:
//  - "//" at the start of a token comments out the rest of the line;
//  - "/*" at the start of a token opens a comment that ends after the next
//    "*/", on the same line or a later one; what follows "*/" on its line is
//    read on.
// A UTF-8 byte-order mark (EF BB BF) at the start of a file is no text.
#pragma once

#include <cstddef>
#include <cstring>

namespace script {

inline constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// Length of the byte-order mark at the start of text (0 or 3).
inline size_t ByteOrderMarkLength(const char* text, size_t length) {
    return length >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0 ? 3 : 0;
}

class LineLexer {
public:
    // carriageReturnSeparates: see the top of this file.
    explicit LineLexer(bool carriageReturnSeparates) : cr_(carriageReturnSeparates) {}

    // Back to the start of a file: no comment open.
    void Reset() { inComment_ = false; }
    // True while a "/*" comment is open at the end of the last line split.
    bool InComment() const { return inComment_; }

    // Splits one line (without its line feed) and calls token(text, length)
    // for each token in order; the text points into line.
    template <typename TokenFn>
    void Split(const char* line, size_t length, TokenFn&& token) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
        const unsigned char* const end = p + length;
        for (;;) {
            if (inComment_) {
                const unsigned char* close = FindClose(p, end);
                if (!close) return;
                p = close + 2;
                inComment_ = false;
            }
            while (p < end) {
                const size_t w = SpaceWidth(p, end, false);
                if (w == 0) break;
                p += w;
            }
            if (p == end) return;
            if (p[0] == '/' && p + 1 < end) {
                if (p[1] == '/') return;
                if (p[1] == '*') {
                    p += 2;
                    inComment_ = true;
                    continue;
                }
            }
            const unsigned char* const start = p;
            ++p;
            while (p < end && SpaceWidth(p, end, p[-1] >= 0x80) == 0) ++p;
            token(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        }
    }

private:
    // Bytes of white space at p, 0 when p starts no white space. afterHigh:
    // the byte before p is a non-ASCII byte of the same token, which a lone
    // A0 would continue.
    size_t SpaceWidth(const unsigned char* p, const unsigned char* end, bool afterHigh) const {
        const unsigned char c = *p;
        if (c == ' ' || c == '\t') return 1;
        if (c == '\r') return cr_ ? 1 : 0;
        if (c == 0xC2 && p + 1 < end && p[1] == 0xA0) return 2;
        if (c == 0xA0 && !afterHigh) return 1;
        return 0;
    }

    static const unsigned char* FindClose(const unsigned char* p, const unsigned char* end) {
        for (; p + 1 < end; ++p) {
            p = static_cast<const unsigned char*>(std::memchr(p, '*', static_cast<size_t>(end - p) - 1));
            if (!p) return nullptr;
            if (p[1] == '/') return p;
        }
        return nullptr;
    }

    bool cr_;
    bool inComment_ = false;
};

}  // namespace script
