// The GL thread's share of a prepared texture (texture_prep.h): handing the
// finished levels to the driver, and letting go of the pixel block once
// nothing needs it.
//
// Prepared levels are final: they are already brightened, so they go up
// with the pixel-transfer scales at 1.0 whatever scale is in force around
// the call (a map load sets its brightness for the whole texture loop), and
// compressed levels go up as they are, so the driver neither scales nor
// compresses.
//
// The pixel block of a texture stays in memory after an upload (Tex1D
// pixels) for whoever reads it again: an animated texture checks that its
// frames still hold theirs before it uploads them (TexAnim::IsValid), a
// texture is uploaded again from it only by a new Apply, and tests read the
// light maps' blocks. Where none of these applies, the block can go at
// upload time (PixelBlock::kRelease), so that a loaded map keeps no second
// copy of its textures on the heap.
#pragma once

#include <cstdint>
#include <vector>

struct PreparedTexture;
class SliceImages;
class Tex1D;
class Tex2D;
class Tex3D;

// Uploads every prepared level into the texture bound to target
// (GL_TEXTURE_2D, or one face of a cube map): glCompressedTexImage2D for
// compressed levels, glTexImage2D with tightly packed rows otherwise. The
// pixel-store and pixel-transfer settings are the caller's again afterwards.
// False, with nothing uploaded, when nothing is prepared or compressed levels
// meet a driver without glCompressedTexImage2D.
bool UploadPrepared(uint32_t target, const PreparedTexture& prepared);

enum class PixelBlock { kKeep, kRelease };

// Tex2D::Apply from levels prepared from its pixels: the texture must be
// bound. An invalid texture logs and fails as Apply does ("[Tex2D::Apply]
// invalid texture"); levels that are missing (the preparation failed) or of
// another pixel format, or compressed levels on a driver that cannot take
// them, log "[Tex2D::Apply] texture not prepared" and fail. With kRelease, a
// successful upload frees the pixel block (ReleasePixels).
bool ApplyPrepared(Tex2D& texture, const PreparedTexture& prepared, PixelBlock block);
// Whether ApplyPrepared would take them (and so write no log entry).
bool CanApplyPrepared(const Tex2D& texture, const PreparedTexture& prepared);

// A texture waiting for its upload, and the wrap modes and filters its
// Create was given.
struct UploadTarget {
    Tex2D* texture;
    Tex3D* volume;  // the texture itself when it is a volume, else null
    int32_t wrapS, wrapT, wrapR, minFilter, magFilter;
    // Enable, Bind, then the filters and wrap modes.
    void BindWithParameters() const;
    // The upload itself, bound with the parameters and unbound again: the
    // volume from its slices' images where there are any and they can be
    // copied (volume_slices.h), else from brightened (ApplyVolume), or the
    // texture's levels (ApplyPrepared). On the thread of the context it
    // goes to.
    bool Upload(const PreparedTexture& levels, const std::vector<uint8_t>& brightened, float rgbScale, PixelBlock block,
                const SliceImages* slices = nullptr) const;
};

// What a volume's upload makes of its pixels on the CPU, on any thread:
// the slices placed (Tex3D::PlaceSlices) and a copy of them brightened by
// rgbScale as the pixel-transfer scale would (rgb_scale_table.h) into
// brightened; that stays empty for a scale of 1.0, a pixel format the table
// cannot brighten, or when the memory for it cannot be had.
void PrepareVolume(Tex3D& volume, float rgbScale, std::vector<uint8_t>& brightened);
// Tex3D::Apply of a prepared volume, into the volume bound: from
// brightened with the pixel-transfer scales at 1.0, or, when that is empty,
// from the pixel block under rgbScale; the scales are the caller's again
// afterwards. Fails and logs as Apply does; with kRelease, a successful
// upload frees the pixel block.
bool ApplyVolume(Tex3D& volume, const std::vector<uint8_t>& brightened, float rgbScale, PixelBlock block);

// Frees the pixel block and leaves everything else (the OpenGL name, the
// sizes and formats): the texture still draws, but no longer counts as valid
// and cannot be applied again without new pixels.
void ReleasePixels(Tex1D& texture);
