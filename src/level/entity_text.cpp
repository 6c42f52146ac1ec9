// Reading the entity lump's text into entities of key/value pairs.
#include "level/entity_text.h"

#include <utility>

namespace {

// The token that starts at the quote at line[i]; i moves past its closing
// quote (or to the end of the line).
std::string QuotedAt(const char* line, size_t n, size_t& i) {
    const size_t begin = ++i;
    while (i < n && line[i] != '"') ++i;
    std::string token(line + begin, i - begin);
    if (i < n) ++i;
    return token;
}

}  // namespace

std::vector<std::string> QuotedTokens(const char* line, size_t n) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < n;) {
        if (line[i] == '"')
            tokens.push_back(QuotedAt(line, n, i));
        else
            ++i;
    }
    return tokens;
}

void EntityTextReader::Feed(const char* line, size_t n, std::vector<EntityRecord>& closed) {
    ++line_;
    for (size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == '"') {
            std::string token = QuotedAt(line, n, i);
            if (depth_ == 0) continue;  // stray text between entities
            if (!haveKey_) {
                key_ = std::move(token);
                haveKey_ = true;
            } else {
                current_.pairs.push_back({std::move(key_), std::move(token)});
                haveKey_ = false;
            }
            continue;
        }
        ++i;
        if (c == '{') {
            if (++depth_ == 1) {
                current_ = EntityRecord{};
                haveKey_ = false;
                openLine_ = line_;
            }
        } else if (c == '}' && depth_ > 0 && --depth_ == 0) {
            current_.oneLine = openLine_ == line_;
            closed.push_back(std::move(current_));
            current_ = EntityRecord{};
            haveKey_ = false;
        }
    }
}
