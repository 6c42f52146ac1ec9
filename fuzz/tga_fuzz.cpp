// The TGA reader on arbitrary bytes: Image::LoadInfo, then Image::Load both
// ways, into a block it allocates and into a caller's buffer of exactly the
// size LoadInfo announced, when the file can hold it (so that the sanitizer sees any byte written past
// it).
//
// Checks: a load succeeds only after LoadInfo did, returns the announced
// size, and leaves the pixel pointer null whenever it fails.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "image/image.h"
#include "image/image_slots.h"

namespace {

constexpr const char* kTarget = "tga";
constexpr const char* kPath = "fuzz.tga";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterWorkDir();  // made and entered once; later calls return at once

    fuzz::WriteFile(kPath, data, size);
    uint32_t width = 0, height = 0, format = 0, bytes = 0;
    const bool info = Image::LoadInfo(kPath, width, height, format, bytes);

    uint8_t* pixels = nullptr;
    const uint32_t loaded = Image::Load(kPath, width, height, format, pixels, true);
    if (loaded == 0) {
        FUZZ_CHECK(kTarget, pixels == nullptr, "a failed load left a pixel block");
    } else {
        FUZZ_CHECK(kTarget, info && loaded == bytes && pixels != nullptr, "a load that LoadInfo did not announce");
        std::free(pixels);
    }

    // A caller sizes its buffer from LoadInfo, but only for a file that can
    // hold that many pixels, as the texture loaders do.
    fuzz::Note(loaded ? "loaded " + std::to_string(loaded) + " bytes" : "refused");
    if (info && image_slots::FileCanHold(kPath, bytes)) {
        // The caller's buffer: released by the reader when it fails.
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes));
        if (buffer) {
            const uint32_t filled = Image::Load(kPath, width, height, format, buffer, false);
            FUZZ_CHECK(kTarget, (filled == 0) == (buffer == nullptr), "the buffer's fate does not match the result");
            FUZZ_CHECK(kTarget, filled == 0 || filled == loaded, "the two ways of loading disagree");
            std::free(buffer);
        }
    }
    return 0;
}
