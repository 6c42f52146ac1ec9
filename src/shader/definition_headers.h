// Which lines of a shader script head a definition: the rule shared by the
// search of one file (World::Grep) and the script index, fed with the
// tokens of script::LineLexer.
//
// A line heads a definition of its first token W when
//  - the line starts outside every brace (the braces of the lines before it
//    balance), W is no brace itself, and
//  - a "{" follows: W ends with it ("name{"), a later token of the line is
//    "{" ("name {"), or the next line that holds a token starts with the
//    token "{".
// The name is W without a trailing "{". Every token "{" and "}" moves the
// brace depth (a "}" at depth 0 is ignored), and so does the "{" of
// "name{". A name used inside a definition (an editor image, a flare, a
// map) is therefore never taken for a header, however early it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace script {

class HeaderScan {
public:
    // Back to the start of a file.
    void Reset() {
        depth_ = 0;
        pending_ = false;
    }

    // One line: BeginLine with its number and the offset of its first byte,
    // Token for each of its tokens in order, EndLine. Token calls
    // found(name, length, line, offset) for each header it completes, with
    // the number and offset of the header's own line; the name is valid
    // during the call only.
    void BeginLine(int32_t line, int64_t offset) {
        line_ = line;
        offset_ = offset;
        first_ = true;
        candidate_ = nullptr;
    }

    template <typename FoundFn>
    void Token(const char* t, size_t n, FoundFn&& found) {
        const bool open = n == 1 && t[0] == '{';
        const bool close = n == 1 && t[0] == '}';
        if (first_) {
            first_ = false;
            if (pending_) {
                pending_ = false;
                if (open) found(pendingName_.data(), pendingName_.size(), pendingLine_, pendingOffset_);
            }
            if (depth_ == 0 && !open && !close) {
                if (t[n - 1] == '{') {
                    found(t, n - 1, line_, offset_);
                    ++depth_;
                } else {
                    candidate_ = t;
                    candidateLength_ = n;
                }
                return;
            }
        } else if (open && candidate_) {
            found(candidate_, candidateLength_, line_, offset_);
            candidate_ = nullptr;
        }
        if (open) {
            ++depth_;
        } else if (close && depth_ > 0) {
            --depth_;
        }
    }

    // A first token that no "{" followed on its line waits for the next
    // line that holds a token.
    void EndLine() {
        if (!candidate_) return;
        pending_ = true;
        pendingName_.assign(candidate_, candidateLength_);
        pendingLine_ = line_;
        pendingOffset_ = offset_;
        candidate_ = nullptr;
    }

private:
    int64_t depth_ = 0;
    bool first_ = true;
    const char* candidate_ = nullptr;  // the line's first token, while it may head a definition
    size_t candidateLength_ = 0;
    int32_t line_ = 0;
    int64_t offset_ = 0;
    bool pending_ = false;  // a candidate of an earlier line waits for "{"
    std::string pendingName_;
    int32_t pendingLine_ = 0;
    int64_t pendingOffset_ = 0;
};

}  // namespace script
