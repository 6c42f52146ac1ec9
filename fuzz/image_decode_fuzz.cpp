// The in-memory image readers on arbitrary bytes: DecodeImage (PNG, JPEG or
// TGA by the bytes' signature), and the JPEG reader itself, which finds a
// missing start marker on its own.
//
// Checks: a decoded block has width x height x components bytes of its
// format; a failure leaves no block.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "image/decode_image.h"
#include "image/image.h"
#include "image/jpeg_image.h"

namespace {

constexpr const char* kTarget = "image_decode";
volatile unsigned g_sink;  // keeps the read of every block byte

using Decoder = uint32_t (*)(const uint8_t*, size_t, const char*, uint32_t&, uint32_t&, uint32_t&, uint8_t*&);

uint32_t Check(Decoder decode, const uint8_t* data, size_t size) {
    uint32_t width = 0, height = 0, format = 0;
    uint8_t* pixels = nullptr;
    const uint32_t bytes = decode(data, size, "fuzz", width, height, format, pixels);
    if (bytes == 0) {
        FUZZ_CHECK(kTarget, pixels == nullptr, "a failed decode left a block");
        return 0;
    }
    FUZZ_CHECK(kTarget, pixels != nullptr, "a decode without a block");
    FUZZ_CHECK(kTarget, uint64_t{width} * height * GetFormat(format) == bytes, "the block size does not match");
    // Every byte of the block is readable (the sanitizer sees a short block).
    unsigned sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum += pixels[i];
    g_sink = sum;
    std::free(pixels);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterWorkDir();
    const uint32_t decoded = Check(DecodeImage, data, size);
    Check(JpegImage::Decode, data, size);
    fuzz::Note(decoded ? "decoded " + std::to_string(decoded) + " bytes" : "refused");
    return 0;
}
