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
// upload time (PixelBlock::kRelease), and a loaded map no longer keeps a
// second copy of its textures on the heap.
#pragma once

#include <cstdint>
#include <vector>

struct PreparedTexture;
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

// Tex3D::Apply of a volume whose slices are placed: from brightened, the
// slices brightened ahead, with the pixel-transfer scales at 1.0; when that
// is empty, from the pixel block under the scales in force. Fails and logs
// as Apply does; with kRelease, a successful upload frees the pixel block.
bool ApplyVolume(Tex3D& volume, const std::vector<uint8_t>& brightened, PixelBlock block);

// Frees the pixel block and leaves everything else (the OpenGL name, the
// sizes and formats): the texture still draws, but no longer counts as valid
// and cannot be applied again without new pixels.
void ReleasePixels(Tex1D& texture);
