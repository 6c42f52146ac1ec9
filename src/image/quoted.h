// The image and archive messages name a file between double-quote characters.
#pragma once

#include <string>
#include <string_view>

inline std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}
