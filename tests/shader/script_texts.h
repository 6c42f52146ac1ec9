// What the shader tests compare and feed: the text of a parse warning as the
// log writes it, and the bytes of the smallest stage image.
#pragma once

#include <string>

#include "support/tga_bytes.h"

inline std::string Warning(int line, const std::string& message) {
    return "\n- WARNING - error at line " + std::to_string(line) + " : " + message;
}

// A 2 x 2 grey TGA picture.
inline std::string Image2x2() {
    TgaHeader h;
    h.width = 2;
    h.height = 2;
    return Tga(h, std::string(12, '\x7f'));
}
