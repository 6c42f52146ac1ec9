// The entity lump as text: brace-delimited entities, each a list of quoted
// key/value tokens. The text is given line by line (a line of the lump,
// without its line feed); a token is whatever stands between two double
// quotes on one line, braces count only outside quotes, and anything else
// between tokens (spaces, tabs, the carriage return of a CR LF line end) is
// a separator. So a tab between key and value, CR LF line ends, or a "{"
// inside a quoted value read as the author meant them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct EntityPair {
    std::string key;
    std::string value;
};

struct EntityRecord {
    std::vector<EntityPair> pairs;  // in text order; a key without a value is dropped
    bool oneLine = false;           // opened and closed on the same line
};

// The quoted tokens of one line, in order. A quote left open at the end of
// the line closes there.
std::vector<std::string> QuotedTokens(const char* line, size_t n);

class EntityTextReader {
public:
    // Takes the next line of the lump and appends to closed every entity
    // that closes on it.
    void Feed(const char* line, size_t n, std::vector<EntityRecord>& closed);

private:
    EntityRecord current_;
    std::string key_;
    bool haveKey_ = false;
    int depth_ = 0;
    long line_ = 0;
    long openLine_ = 0;
};
