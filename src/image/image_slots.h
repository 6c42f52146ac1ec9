// Helpers of the loaders that gather several image files into one pixel
// block (cube-map faces, volume slices): measuring each file with a size
// check against its bytes, the common-size rounding, the block of
// slots, the second read of each file, and its copy or rescale into its slot.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "image/image.h"

namespace image_slots {

// The size itself when it already is a power of two, else the next one.
uint32_t RoundToPowerOfTwo(uint32_t size);

// False when the file on disk is too short to hold that many bytes of pixel
// data even run-length encoded (at most 128 pixels per packet), so a tiny
// file with a huge header cannot make a loader allocate for it.
bool FileCanHold(const char* name, uint64_t pixelBytes);
// The same for a file read through the file system. PNG and JPEG files
// pass: their readers refuse pictures too large by themselves, and their
// compression may rightly go far beyond 128 to 1.
bool BytesCanHold(const Image::File& file, uint64_t pixelBytes);

// The size and pixel format of an image file (its header, read through the
// file system), when the file can also hold the pixel data the header
// announces (BytesCanHold). Pixels ahead decoded (ahead, when given) are
// measured without a copy of the file.
bool MeasureImage(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, DecodeAhead* ahead = nullptr);

// A heap block released with std::free when it goes out of scope.
struct FreeBlock {
    uint8_t* block = nullptr;
    ~FreeBlock() { std::free(block); }
};

// A std::malloc block of count slots of slotBytes each; null when the total
// does not fit in memory's address range or cannot be had.
uint8_t* AllocateSlots(uint64_t slotBytes, uint32_t count);

// The blocks of a multi-image load: count slots of slotBytes each (through
// AllocateSlots), put in place of pixels (a block left by an earlier load is
// freed), and scratch, one slot into which each file is read before it is
// placed. Throws ErrMsg: "Invalid evaluated image size" for empty slots,
// noMemory when the slots cannot be had, and a message of its own for the
// scratch block.
void AllocateSlotBlocks(uint64_t slotBytes, uint32_t count, const char* noMemory, uint8_t*& pixels, FreeBlock& scratch);

// Reads the pixels of a file measured before into buffer (a std::malloc
// block large enough for that size). False unless the file still has the
// measured size and format; Image::Load frees the buffer when the read
// fails. ahead: as Image::Load's.
bool ReadMeasuredImage(const char* name, uint8_t*& buffer, uint32_t width, uint32_t height, uint32_t format,
                       DecodeAhead* ahead = nullptr);

// Copies a width x height image into its slot, or rescales it with
// gluScaleImage when its size differs from the slot's. False when the
// rescale fails.
bool PlaceImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t format, uint8_t* slot,
                uint32_t slotWidth, uint32_t slotHeight, uint32_t slotType, size_t slotBytes);

// The format that holds every one of a set of pixel formats without loss:
// colour when any has colour, alpha when any has alpha (GL_LUMINANCE,
// GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA). 0 when one of them is none of
// these four.
uint32_t WidestFormat(const uint32_t* formats, int count);
// Rewrites count pixels of format from at block, in place, as pixels of
// format to, which must hold at least as many components (WidestFormat):
// grey copied to the colours, a missing alpha opaque. The block must be
// large enough for the result.
void WidenPixels(uint8_t* block, size_t count, uint32_t from, uint32_t to);

}  // namespace image_slots
