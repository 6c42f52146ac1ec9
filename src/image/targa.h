// Truevision TGA reader: uncompressed (types 2, 3) and run-length encoded
// (types 10, 11) true-colour and grey-scale files of 8, 16, 24 or 32 bits
// per pixel, without image ID, colour map or origin offset. The result is a
// pixel block as described in image.h: bottom row first, R before B.
//
// Every failure is logged under "[Targa::LoadInfo] ", "[Targa::Load] " or
// "[Targa::LoadMemory] " and turned into false or 0; nothing throws to the
// caller. A file never makes the reader allocate more than its own size can
// supply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class Targa {
public:
    Targa() = delete;

    static constexpr uint32_t kHeaderSize = 18;

    // See Image::LoadInfo / Image::Load for the contract.
    static bool LoadInfo(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint32_t& size);
    static uint32_t Load(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels,
                         bool alloc);

    // The same reader on a file held in memory (an archive entry): always
    // allocates the block (pixels must be null on entry; after a failure it
    // is null, and a block passed in is freed, as Load does). name only appears in the log entries, which are those of
    // LoadInfo and Load under "[Targa::LoadMemory] ".
    static uint32_t LoadMemory(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                               uint32_t& format, uint8_t*& pixels);

    // LoadInfo and Load on a file held in memory (read through the file
    // system): the same checks, the same contract and the same log entries
    // under "[Targa::LoadInfo] " and "[Targa::Load] " as the file readers',
    // but for the opening of the file, which is the caller's: null data
    // stand for a file that could not be had, logged as one that cannot be
    // opened.
    static bool LoadInfo(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint32_t& size);
    static uint32_t Load(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                         uint32_t& format, uint8_t*& pixels, bool alloc);

    // The decoding steps, exposed for the texture loaders' tests. The two
    // readers throw ErrMsg on a short stream. LoadRLE never writes past
    // width * height pixels: a packet that would cross that end is refused.
    // With a null block LoadRLE only walks the packets (used to find why a
    // file is too short before anything is allocated).
    static void LoadRaw(std::FILE* file, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels);
    static void LoadRLE(std::FILE* file, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels);
    // The same, over length bytes in memory (the stream's form reads the
    // bytes and decodes them here).
    static void LoadRLE(const uint8_t* data, size_t length, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint8_t* pixels);
    // B, G, R (, A) to R, G, B (, A); false (no change) unless the block is
    // set, both sizes are above 0 and there are 3 or 4 bytes per pixel.
    static bool SwapRedBlue(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels);
    // Exchanges row r with row height - 1 - r; false if any argument is 0.
    static bool FlipVertical(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint8_t* pixels);
};
