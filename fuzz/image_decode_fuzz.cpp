// The in-memory image readers on arbitrary bytes: DecodeImage (PNG, JPEG or
// TGA by the bytes' signature), the JPEG reader itself, which finds a
// missing start marker on its own, and Image::LoadInfo and Image::Load on
// the bytes of a file read through the file system (the header alone, then
// the pixels, into a new block and into the caller's), under a name of each
// picture extension.
//
// Checks: a decoded block has width x height x components bytes of its
// format; a failure leaves no block; the size LoadInfo announces is what
// Load gives, both ways.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "image/decode_image.h"
#include "image/image.h"

namespace {

constexpr const char* kTarget = "image_decode";
volatile unsigned g_sink;  // keeps the read of every block byte

using Decoder = uint32_t (*)(const uint8_t*, size_t, const char*, uint32_t&, uint32_t&, uint32_t&, uint8_t*&,
                             const char*);

uint32_t Check(Decoder decode, const uint8_t* data, size_t size) {
    uint32_t width = 0, height = 0, format = 0;
    uint8_t* pixels = nullptr;
    const uint32_t bytes = decode(data, size, "fuzz", width, height, format, pixels, "fuzz.pk3");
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

// LoadInfo, then Load both ways, on the bytes as the file of name.
void CheckFile(const char* name, const uint8_t* data, size_t size) {
    Image::File file;
    file.bytes.assign(data, data + size);
    file.found = true;
    uint32_t width = 0, height = 0, format = 0, announced = 0;
    if (!Image::LoadInfo(name, file, width, height, format, announced)) return;
    FUZZ_CHECK(kTarget, uint64_t{width} * height * GetFormat(format) == announced, "LoadInfo's size does not match");
    uint8_t* pixels = nullptr;
    const uint32_t loaded = Image::Load(name, file, width, height, format, pixels, true);
    FUZZ_CHECK(kTarget, loaded == 0 || loaded == announced, "Load gives another size than LoadInfo");
    FUZZ_CHECK(kTarget, (loaded == 0) == (pixels == nullptr), "a block without a load or a load without a block");
    std::free(pixels);
    // A header may announce more than the bytes hold: the caller's block is
    // only made for a size a load has given.
    if (loaded == 0) return;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(loaded));
    const uint32_t filled = Image::Load(name, file, width, height, format, buffer, false);
    FUZZ_CHECK(kTarget, filled == loaded, "filling the caller's block differs from a new block");
    std::free(buffer);  // null after a failed fill
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterWorkDir();
    const uint32_t decoded = Check(DecodeImage, data, size);
    Check([](const uint8_t* d, size_t n, const char* name, uint32_t& w, uint32_t& h, uint32_t& f, uint8_t*& p,
             const char* archive) { return DecodeImageAs(kJpegCodec, d, n, name, w, h, f, p, archive); },
          data, size);
    for (const char* name : {"fuzz.tga", "fuzz.jpg", "fuzz.png"}) CheckFile(name, data, size);
    fuzz::Note(decoded ? "decoded " + std::to_string(decoded) + " bytes" : "refused");
    return 0;
}
