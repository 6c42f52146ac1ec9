// The image codecs in one table: PNG, JPEG and TGA, each as a detection by
// the bytes, a header reader and a decoder over a file held in memory. Every
// reader path (Image::LoadInfo and Image::Load, DecodeImage, the slot
// loaders' bound, the decoding ahead) picks its codec here, so that the
// bytes alone choose it: PNG and JPEG by their signatures, TGA for anything
// else (it has none).
//
// Rules every codec keeps: a refusal is a log entry and a false or 0 result,
// never a throw to the caller; the block handed out is in image.h's layout,
// from std::malloc, and owned by the caller; nothing is allocated for pixels
// before the codec's limits have passed. A header field is written only where
// the codec has read it, so a caller sees what it passed in elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes a codec reads, and what its log entries name.
struct ImageSource {
    const uint8_t* data = nullptr;  // null: a file that could not be had
    size_t length = 0;
    const char* name = nullptr;     // the file, in the log entries
    const char* archive = nullptr;  // where the bytes were read (named beside the image), or null
    // The operation named in brackets in the log entries; null: the codec's own.
    const char* operation = nullptr;
};

struct ImageHeader {
    uint32_t width = 0, height = 0;
    uint32_t format = 0;  // OpenGL pixel format of the decoded block
    uint32_t size = 0;    // byte size of the decoded block
};

struct ImageCodec {
    const char* name;  // "PNG", "JPEG", "TGA"
    // Whether the bytes are of this codec's kind.
    bool (*Detect)(const uint8_t* data, size_t length);
    // The header alone: size, format and block size, no pixel decoded.
    bool (*ReadHeader)(const ImageSource& source, ImageHeader& header);
    // pixels null on entry; after success a new block of the returned byte
    // count. 0 on failure, with no block left behind.
    uint32_t (*Decode)(const ImageSource& source, ImageHeader& header, uint8_t*& pixels);
    // How the file reader (image.h) reports this codec's files. Set (TGA):
    // the header is read first under fileHeaderOperation, the decoding logs
    // under fileDecodeOperation, as the file reader's own steps. Null: the
    // codec's own operations, a failed decoding followed by the file
    // reader's entry.
    const char* fileHeaderOperation;
    const char* fileDecodeOperation;
    // A compressed kind may rightly hold far more than 128 pixels a byte; its
    // codec caps the pictures it takes by itself.
    bool compressed;
};

extern const ImageCodec kPngCodec;   // png_image.cpp
extern const ImageCodec kJpegCodec;  // jpeg_image.cpp
extern const ImageCodec kTgaCodec;   // targa.cpp

// The codecs in the order they are tried; TGA, which takes anything, last.
std::span<const ImageCodec* const> ImageCodecs();
// The first codec of the table that detects the bytes.
const ImageCodec& DetectImageCodec(const uint8_t* data, size_t length);
