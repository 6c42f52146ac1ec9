// Helpers of the loaders that gather several image files into one pixel
// block (cube-map faces, volume slices): the common-size rounding, a size
// check against the file on disk, and the copy or rescale of one file into
// its slot.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace image_slots {

// The size itself when it already is a power of two, else the next one.
uint32_t RoundToPowerOfTwo(uint32_t size);

// False when the file on disk is too short to hold that many bytes of pixel
// data even run-length encoded (at most 128 pixels per packet), so a tiny
// file with a huge header cannot make a loader allocate for it.
bool FileCanHold(const char* name, uint64_t pixelBytes);

// Copies a width x height image into its slot, or rescales it with
// gluScaleImage when its size differs from the slot's. False when the
// rescale fails.
bool PlaceImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t format, uint8_t* slot,
                uint32_t slotWidth, uint32_t slotHeight, uint32_t slotType, size_t slotBytes);

// A heap block released with std::free when it goes out of scope.
struct FreeBlock {
    uint8_t* block = nullptr;
    ~FreeBlock() { std::free(block); }
};

}  // namespace image_slots
