// The slices of a volume compressed beside the main group: where the driver
// compresses a volume itself (it takes no compressed volume data) and lets
// one upload of a context group run at a time, each volume's slices are
// uploaded in a context of a group of its own (gfx/own_contexts.h) on a
// load thread, as volumes of depth 1 the driver compresses there, and
// handed over as images (platform.h); the upload thread then gives the
// volume its level and copies each image into its slice. The driver
// compresses each slice of a volume on its own, so the volume holds what a
// glTexImage3D of the whole would have made of the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/prepared_upload.h"

namespace plat {
struct OwnContext;
struct SliceImage;
}  // namespace plat
class Tex3D;

// The images of one volume's slices, deleted with it.
class SliceImages {
public:
    SliceImages() = default;
    ~SliceImages() { Clear(); }
    SliceImages(const SliceImages&) = delete;
    SliceImages& operator=(const SliceImages&) = delete;

    bool Empty() const { return images_.empty(); }
    size_t Count() const { return images_.size(); }
    plat::SliceImage* operator[](size_t z) const { return images_[z]; }
    // Takes the image (deleted when it cannot be held).
    bool Add(plat::SliceImage* image);
    void Clear();

private:
    std::vector<plat::SliceImage*> images_;
};

// Whether the driver compresses a volume of this internal format itself:
// a compressed one (generic or S3TC).
bool DriverCompresses(uint32_t internalFormat);

// In the own context current on this thread: every slice of a prepared
// volume (PrepareVolume) uploaded as a volume of depth 1, from brightened,
// or from the pixel block where that is empty and the scale is 1.0, and
// kept as an image in out. False, with out empty, for a volume the driver
// does not compress, one whose brightening was left to the driver, or when
// a step fails.
bool CompressSlices(plat::OwnContext* context, const Tex3D& volume, const std::vector<uint8_t>& brightened,
                    float rgbScale, SliceImages& out);

// ApplyVolume from the images, into the volume bound: its level 0 made
// without pixels, then each image copied into its slice. False when a step
// fails, with nothing logged: the caller then applies the volume as usual
// (ApplyVolume), which makes its level again. With kRelease, success frees
// the pixel block.
bool ApplyVolumeSlices(Tex3D& volume, const SliceImages& images, PixelBlock block);
