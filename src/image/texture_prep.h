// Texture preparation: everything an upload of a 2D texture makes of its
// pixel block on the CPU (what gluBuild2DMipmaps and the driver would do),
// done ahead on any thread, so that the GL thread only hands finished levels
// to the driver (prepared_upload.h):
//   - level 0 at GLU's power-of-two size (mipmap_chain.h), and every level
//     down to 1 x 1, from the pixels as they are;
//   - each level brightened as the pixel-transfer scale in force would do
//     (rgb_scale_table.h), after the halving as the driver does it, or with
//     each texel's hue kept (hue_scale.h);
//   - when the texture asks for a compressed internal format and the driver
//     takes DXT data: each level compressed, DXT1 for RGB and DXT5 for RGBA
//     (dxt_blocks.h), so the driver does not compress. Without the S3TC
//     extension the levels stay uncompressed and keep the generic format.
// Uncompressed levels are byte for byte what the driver stores from a plain
// upload of the same pixels.
//
// The decisions that need the driver (extensions, limits, the texture's
// internal format) are taken on the GL thread into TexturePrepOptions first;
// PrepareTexture itself reads nothing global, writes only its own output and
// logs through the job's JobLog, so jobs of a worker pool may run it side
// by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/dxt_blocks.h"

class JobLog;
class Tex1D;

struct TexturePrepOptions {
    // Red, green and blue pixel-transfer scale of the upload (the brightness
    // of a map's textures or light maps; 1.0 elsewhere).
    float rgbScale = 1.0f;
    // The scale keeps each texel's hue (hue_scale.h: a texel whose largest
    // component would pass 255 is scaled down as a whole) instead of
    // clamping each component as the pixel transfer does: light maps.
    bool keepHue = false;
    // The internal format the texture asks for (Tex1D::GetInternalFormat).
    uint32_t internalFormat = 0;
    // The driver takes DXT1 / DXT5 data through glCompressedTexImage2D.
    bool dxt = false;
    // GL_MAX_TEXTURE_SIZE; 0 for no limit.
    uint32_t maxTextureSize = 0;
    DxtQuality quality = DxtQuality::kFast;
};

// The options of an upload of texture on the current driver, under the
// given pixel-transfer scale. GL thread only.
TexturePrepOptions PrepOptionsFor(const Tex1D& texture, float rgbScale);

struct PreparedLevel {
    uint32_t width = 0, height = 0;
    size_t offset = 0;  // into PreparedTexture::data
    size_t bytes = 0;
};

struct PreparedTexture {
    static constexpr int kMaxLevels = 32;

    uint32_t format = 0;          // pixel format of uncompressed levels
    uint32_t internalFormat = 0;  // glTexImage2D's internal format, or the DXT format of compressed levels
    bool compressed = false;
    int levelCount = 0;  // 0: nothing prepared
    PreparedLevel levels[kMaxLevels];
    std::vector<uint8_t> data;  // every level, level 0 first

    const uint8_t* LevelData(int level) const { return data.data() + levels[level].offset; }
    // Empties it; the data block keeps its memory for the next texture.
    void Clear();
};

// Prepares width x height pixels of format (GL_LUMINANCE, GL_LUMINANCE_ALPHA,
// GL_RGB, GL_RGBA; type GL_UNSIGNED_BYTE; rows tightly packed, bottom row
// first) into out. On failure out is empty, one entry is in log and the
// result is false: no pixels or a size of 0 ("invalid texture"), another
// format or type, or no memory for the levels.
bool PrepareTexture(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                    const TexturePrepOptions& options, PreparedTexture& out, JobLog& log);

// The same preparation in parts, for a large texture whose levels several
// jobs make side by side (a sky box's faces): PlanTexture lays out out's
// levels and data; then, in any order and on any threads, PrepareRows
// compresses rows [firstRow, endRow) of level 0 straight from the pixels
// (firstRow a multiple of 4), and PrepareSmallerLevels makes every level
// from 1 on. Together they write what PrepareTexture writes. PlanTexture is
// false, with out empty, where that cannot be done: level 0 would need
// resampling, the levels are not compressed, or PrepareTexture would fail.
bool PlanTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t type, const TexturePrepOptions& options,
                 PreparedTexture& out);
void PrepareRows(const uint8_t* pixels, uint32_t width, uint32_t firstRow, uint32_t endRow, uint32_t format,
                 const TexturePrepOptions& options, PreparedTexture& out);
// False after an entry in log, with out's level count set to 0, when the
// memory for the smaller levels cannot be had.
bool PrepareSmallerLevels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format,
                          const TexturePrepOptions& options, PreparedTexture& out, JobLog& log);

// Level 0 alone, uncompressed and widened to RGBA (GL_RGBA8), for a large
// texture that a filter without smaller levels reads (a sky box's faces):
// the driver stores it as a plain copy, where compressing it would be most
// of a load's work, and samples it faster than DXT blocks. Brightened as
// PrepareTexture brightens; grey texels are spread over red, green and
// blue, and a missing alpha is opaque, so that a texel samples as it would
// in its own format. False, with out empty, when level 0 would need
// resampling, the components are not bytes or the memory cannot be had:
// PrepareTexture then prepares it.
bool PrepareBaseLevel(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                      const TexturePrepOptions& options, PreparedTexture& out);
