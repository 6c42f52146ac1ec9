// Builds TGA files byte by byte for tests of the image reader and of the
// things that load images (textures, fonts).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

struct TgaHeader {
    uint8_t type = 2;  // 2/3 raw colour/grey, 10/11 run-length colour/grey
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;  // 0x20: first stored row is the top row
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;

    std::string Bytes() const {
        std::string h(18, '\0');
        auto put16 = [&h](size_t at, uint16_t v) {
            h[at] = static_cast<char>(v & 0xFF);
            h[at + 1] = static_cast<char>(v >> 8);
        };
        h[0] = static_cast<char>(idLength);
        h[1] = static_cast<char>(colorMapType);
        h[2] = static_cast<char>(type);
        put16(3, colorMapFirst);
        put16(5, colorMapLength);
        put16(8, xOrigin);
        put16(10, yOrigin);
        put16(12, width);
        put16(14, height);
        h[16] = static_cast<char>(depth);
        h[17] = static_cast<char>(descriptor);
        return h;
    }
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v & 0xFF));
    return s;
}

inline std::string Tga(const TgaHeader& header, const std::string& payload) { return header.Bytes() + payload; }

// A little-endian 32-bit float, as the font width tables store them.
inline std::string FloatBytes(float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof f);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return s;
}
