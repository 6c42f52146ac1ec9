// PrepareTexture: the mipmap chain, the brightness and the compression of a
// 2D texture on the CPU; PrepOptionsFor: what the driver decides about it.
#include "image/texture_prep.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>

#include "core/job_log.h"
#include "gfx/gl_extensions.h"
#include "image/hue_scale.h"
#include "image/mipmap_chain.h"
#include "image/rgb_scale_table.h"
#include "image/tex1d.h"

namespace {

constexpr const char* kOperation = "TexturePrep::Prepare";

// Gives components per texel, which is also bytes per texel because the callers that take a type
// accept only GL_UNSIGNED_BYTE. The 0 for any other format is what the preparation functions test
// to reject it.
int ComponentsOf(uint32_t format) {
    switch (format) {
        case GL_LUMINANCE: return 1;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB: return 3;
        case GL_RGBA: return 4;
        default: return 0;
    }
}

// The DXT format that stands for what the texture asks, when the driver takes
// DXT data: the generic compressed formats are stored as DXT1 / DXT5 by a
// driver with S3TC (llvmpipe does), the S3TC ones are themselves.
bool DxtFor(const TexturePrepOptions& options, int components, DxtFormat& dxt) {
    if (!options.dxt) return false;
    const uint32_t f = options.internalFormat;
    // The pixel components must match the requested format: RGBA pixels with an RGB compressed
    // format fall through to false, and PrepareTexture then leaves the levels uncompressed. On
    // false, dxt is not written.
    if (components == 3 && (f == GL_COMPRESSED_RGB_ARB || f == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)) {
        dxt = DxtFormat::kDxt1;
        return true;
    }
    if (components == 4 && (f == GL_COMPRESSED_RGBA_ARB || f == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)) {
        dxt = DxtFormat::kDxt5;
        return true;
    }
    return false;
}

}  // namespace

void PreparedTexture::Clear() {
    format = internalFormat = 0;
    compressed = false;
    levelCount = 0;
    for (PreparedLevel& l : levels) l = PreparedLevel{};
    data.clear();
}

// Queries the driver, so the context must be current. keepHue and quality keep their defaults
// here; a caller that wants others sets them on the result.
TexturePrepOptions PrepOptionsFor(const Tex1D& texture, float rgbScale) {
    TexturePrepOptions o;
    o.rgbScale = rgbScale;
    o.internalFormat = texture.GetInternalFormat();
    o.dxt = GlExtensions::Get().gl_ext_texture_compression_s3tc && glx::CompressedTexImage2D != nullptr;
    // A query that yields nothing leaves 0, which maxTextureSize takes as no limit.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    o.maxTextureSize = maxSize > 0 ? static_cast<uint32_t>(maxSize) : 0;
    return o;
}

// Sizes and offsets of all levels are worked out first, then the memory is taken in one go, then
// the unbrightened chain is built, and brightening and compression come last. out.levelCount stays
// 0 until everything is written, so no failure can leave a result that looks prepared.
bool PrepareTexture(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                    const TexturePrepOptions& options, PreparedTexture& out, JobLog& log) {
    out.Clear();
    const int components = ComponentsOf(format);
    if (!pixels || width == 0 || height == 0 || components == 0) return log.Fail(kOperation, "invalid texture");
    if (type != GL_UNSIGNED_BYTE) return log.Fail(kOperation, "only byte components can be prepared");

    uint32_t baseWidth = 0, baseHeight = 0;
    mipmap::BaseSize(width, height, options.maxTextureSize, baseWidth, baseHeight);
    const int levelCount = mipmap::LevelCount(baseWidth, baseHeight);
    DxtFormat dxt = DxtFormat::kDxt1;
    const bool compressed = DxtFor(options, components, dxt);

    // Compressed, level 0 of an image that needs no resampling is read where
    // it is, unless its hue-keeping brightening must change it first; every
    // other uncompressed level is made in the chain: the output itself when
    // nothing is compressed, a scratch block otherwise.
    const HueScale hue(options.keepHue ? options.rgbScale : 1.0f);
    const bool resample = baseWidth != width || baseHeight != height;
    // Reading the caller's pixels directly saves a copy of the largest level. It works only while
    // nothing has to write to them: the clamping scale reaches the compressor as a table, but the
    // hue-keeping one changes texels in place.
    const bool level0InPlace = compressed && !resample && hue.Identity();

    uint32_t w[PreparedTexture::kMaxLevels], h[PreparedTexture::kMaxLevels];
    size_t chainOffset[PreparedTexture::kMaxLevels];
    size_t chainBytes = 0, storedBytes = 0;
    for (int i = 0; i < levelCount; ++i) {
        // Each side halves on its own and stops at 1, so 8 x 2 goes on as 4 x 1, 2 x 1, 1 x 1.
        w[i] = i == 0 ? baseWidth : (w[i - 1] > 1 ? w[i - 1] / 2 : 1);
        h[i] = i == 0 ? baseHeight : (h[i - 1] > 1 ? h[i - 1] / 2 : 1);
        // Widened to size_t before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
        const size_t bytes = size_t{w[i]} * h[i] * components;
        chainOffset[i] = chainBytes;
        // A level 0 read in place takes no room in the chain, so level 1 also starts at offset 0.
        // For 8 x 8 RGB the chain then holds 48 + 12 + 3 = 63 bytes, against 255 with level 0
        // included.
        if (i > 0 || !level0InPlace) chainBytes += bytes;
        PreparedLevel& l = out.levels[i];
        l.width = w[i];
        l.height = h[i];
        l.offset = storedBytes;
        // DXT stores whole 4 x 4 blocks, so small levels do not shrink below one block: 8 x 8 as
        // DXT1 takes 32, 8, 8 and 8 bytes, at offsets 0, 32, 40 and 48.
        l.bytes = compressed ? DxtBytes(dxt, w[i], h[i]) : bytes;
        storedBytes += l.bytes;
    }

    std::vector<uint8_t> scratch;
    try {
        out.data.resize(storedBytes);
        if (compressed) scratch.resize(chainBytes);
    } catch (const std::bad_alloc&) {
        out.Clear();
        return log.Fail(kOperation, "cannot allocate memory for the mipmap levels");
    }
    // Uncompressed, level 0 is never in place, so the chain offsets equal the stored offsets and
    // the chain can be built directly in the output.
    uint8_t* chain = compressed ? scratch.data() : out.data.data();
    const uint8_t* level[PreparedTexture::kMaxLevels];
    for (int i = 0; i < levelCount; ++i) level[i] = chain + chainOffset[i];
    if (level0InPlace)
        level[0] = pixels;
    else if (resample)
        mipmap::ResampleBase(components, width, height, pixels, baseWidth, baseHeight, chain);
    else
        std::memcpy(chain, pixels, size_t{width} * height * components);
    // Runs in ascending order because each level is the source of the next; level 1 may read
    // straight from the caller's pixels.
    for (int i = 1; i < levelCount; ++i)
        mipmap::Halve(components, w[i - 1], h[i - 1], level[i - 1], chain + chainOffset[i]);

    // The driver brightens each level as it arrives: after the halving.
    const RgbScaleTable scale(options.keepHue ? 1.0f : options.rgbScale);
    // The levels lie back to back, so one call covers them all. At most one of hue and scale does
    // anything, as the other was built with 1.0; a level 0 left out of the chain implies that hue
    // is the identity.
    hue.Apply(format, chain, chainBytes / components);
    if (compressed) {
        const uint8_t* map = scale.Identity() ? nullptr : scale.Map();
        for (int i = 0; i < levelCount; ++i)
            CompressDxt(dxt, options.quality, components, level[i], w[i], h[i], map,
                        out.data.data() + out.levels[i].offset);
        out.internalFormat = DxtInternalFormat(dxt);
    } else {
        scale.Apply(format, chain, chainBytes / components);
        // An internal format of 0 means none was asked for, and the pixel format takes its place.
        out.internalFormat = options.internalFormat ? options.internalFormat : format;
    }
    out.format = format;
    out.compressed = compressed;
    out.levelCount = levelCount;
    return true;
}

bool PlanTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t type, const TexturePrepOptions& options,
                 PreparedTexture& out) {
    out.Clear();
    const int components = ComponentsOf(format);
    DxtFormat dxt = DxtFormat::kDxt1;
    if (width == 0 || height == 0 || components == 0 || type != GL_UNSIGNED_BYTE) return false;
    // Only compressed layouts are planned; false here sends the caller to another way of
    // preparing, and no log entry is made.
    if (!DxtFor(options, components, dxt)) return false;
    uint32_t baseWidth = 0, baseHeight = 0;
    mipmap::BaseSize(width, height, options.maxTextureSize, baseWidth, baseHeight);
    if (baseWidth != width || baseHeight != height) return false;
    const int levelCount = mipmap::LevelCount(width, height);
    size_t stored = 0;
    uint32_t w = width, h = height;
    for (int i = 0; i < levelCount; ++i) {
        PreparedLevel& l = out.levels[i];
        l.width = w;
        l.height = h;
        l.offset = stored;
        l.bytes = DxtBytes(dxt, w, h);
        stored += l.bytes;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    try {
        // Sized once, before any job starts: the jobs write through data's pointer, and a later
        // resize could move the block under them.
        out.data.resize(stored);
    } catch (const std::bad_alloc&) {
        out.Clear();
        return false;
    }
    out.format = format;
    out.internalFormat = DxtInternalFormat(dxt);
    out.compressed = true;
    out.levelCount = levelCount;
    return true;
}

void PrepareRows(const uint8_t* pixels, uint32_t width, uint32_t firstRow, uint32_t endRow, uint32_t format,
                 const TexturePrepOptions& options, PreparedTexture& out) {
    const int components = ComponentsOf(format);
    DxtFormat dxt = DxtFormat::kDxt1;
    // DXT blocks span four rows, so a range must start on a block row; otherwise nothing is
    // written. For the same reason each range but the last has to end on a multiple of 4, where
    // the next one begins.
    if (!DxtFor(options, components, dxt) || firstRow >= endRow || firstRow % 4 != 0) return;
    const RgbScaleTable scale(options.rgbScale);
    // Ranges write separate blocks, so they need no locking. For a 16-wide RGB image and firstRow
    // 8, reading starts at byte 8 * 16 * 3 = 384 and writing at 64, after two rows of four 8-byte
    // blocks.
    CompressDxt(dxt, options.quality, components, pixels + size_t{firstRow} * width * components, width,
                endRow - firstRow, scale.Identity() ? nullptr : scale.Map(),
                out.data.data() + out.levels[0].offset + DxtBytes(dxt, width, firstRow));
}

bool PrepareSmallerLevels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format,
                          const TexturePrepOptions& options, PreparedTexture& out, JobLog& log) {
    const int components = ComponentsOf(format);
    DxtFormat dxt = DxtFormat::kDxt1;
    if (!DxtFor(options, components, dxt)) return false;
    // Each level is halved from the one before, as the driver stores them
    // unbrightened, into two blocks used in turn.
    std::vector<uint8_t> a, b;
    try {
        // The + 1 keeps room when a side is already 1: level 1 of 8 x 1 needs 4 x 1 texels and
        // gets 5 x 1. Later levels are no larger, so b can have the same size.
        a.resize(size_t{width / 2 + 1} * (height / 2 + 1) * components);
        b.resize(a.size());
    } catch (const std::bad_alloc&) {
        // Marks the whole texture as unprepared. PrepareRows does not read the level count, so
        // jobs still running on level 0 are not affected.
        out.levelCount = 0;
        return log.Fail(kOperation, "cannot allocate memory for the mipmap levels");
    }
    const RgbScaleTable scale(options.rgbScale);
    const uint8_t* map = scale.Identity() ? nullptr : scale.Map();
    const uint8_t* previous = pixels;
    uint32_t w = width, h = height;
    for (int i = 1; i < out.levelCount; ++i) {
        // Odd levels go to a and even ones to b, so the level being halved is never the one being
        // written.
        uint8_t* level = (i % 2 == 1 ? a : b).data();
        // Halve takes the size of the source, so w and h are reduced only after it.
        mipmap::Halve(components, w, h, previous, level);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        CompressDxt(dxt, options.quality, components, level, w, h, map, out.data.data() + out.levels[i].offset);
        previous = level;
    }
    return true;
}

// Failure is reported by the result alone, without a log entry, so the caller can fall back to
// PrepareTexture.
bool PrepareBaseLevel(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                      const TexturePrepOptions& options, PreparedTexture& out) {
    out.Clear();
    const int components = ComponentsOf(format);
    if (!pixels || width == 0 || height == 0 || components == 0 || type != GL_UNSIGNED_BYTE) return false;
    uint32_t baseWidth = 0, baseHeight = 0;
    mipmap::BaseSize(width, height, options.maxTextureSize, baseWidth, baseHeight);
    if (baseWidth != width || baseHeight != height) return false;
    const size_t count = size_t{width} * height;
    try {
        // Four bytes per texel whatever the source format: a 2 x 2 grey image of 4 bytes becomes
        // 16.
        out.data.resize(count * 4);
    } catch (const std::bad_alloc&) {
        out.Clear();
        return false;
    }
    uint8_t* to = out.data.data();
    const uint8_t* from = pixels;
    switch (components) {
        case 1:
            for (size_t i = 0; i < count; ++i, to += 4) to[0] = to[1] = to[2] = from[i], to[3] = 255;
            break;
        case 2:
            for (size_t i = 0; i < count; ++i, to += 4, from += 2) to[0] = to[1] = to[2] = from[0], to[3] = from[1];
            break;
        case 3:
            for (size_t i = 0; i < count; ++i, to += 4, from += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
            break;
        default: std::memcpy(to, from, count * 4); break;
    }
    // Runs on the widened texels, hence GL_RGBA and not format. As in PrepareTexture, keepHue
    // gives the scale to one of the two steps and 1.0 to the other, so it is never applied twice.
    HueScale(options.keepHue ? options.rgbScale : 1.0f).Apply(GL_RGBA, out.data.data(), count);
    RgbScaleTable(options.keepHue ? 1.0f : options.rgbScale).Apply(GL_RGBA, out.data.data(), count);
    PreparedLevel& l = out.levels[0];
    l.width = width;
    l.height = height;
    l.offset = 0;
    l.bytes = count * 4;
    out.format = GL_RGBA;
    out.internalFormat = GL_RGBA8;
    out.compressed = false;
    out.levelCount = 1;
    return true;
}
