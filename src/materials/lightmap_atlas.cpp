// Light-map atlases: the pages' prepared levels tiled into a few large
// textures, into whose cells the World moves the faces' light-map
// coordinates (render/face_atlas.cpp), so that the faces of many pages draw
// with one light map bound and a set of a group (face_batches.h) spans
// many pages.
//
// Each cell holds one page's first level, and an atlas has that level only,
// sampled with GL_LINEAR for both filters: a light-map texel spans many
// pixels on nearly every face in view, and with one filter for both the
// driver computes no level of detail per pixel, which the software
// rasterizer pays for on every lit fragment (a frame of the large map some
// 9 % shorter, of the open map some 6 %, at 1920 x 1080); only faces seen
// far off or edge-on, where the light map is minified, sample it sharper
// than a mipmap would. A texel within half a texel of a page's edge blends
// with the next cell rather than the edge clamp, as texels of neighbouring
// faces inside one page do.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "image/prepared_upload.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"
#include "level/bsp_format.h"
#include "materials/material.h"
#include "materials/materials.h"

namespace {

constexpr uint32_t kPage = bsp::kLightmapSize;
// Levels of a cell: the page's first.
constexpr int kAtlasLevels = 1;
constexpr int32_t kMaxColumns = 16;

// Whether every page was prepared alike, with levels enough for the cells.
bool PagesTile(const std::vector<PreparedTexture>& pages) {
    if (pages.empty()) return false;
    const PreparedTexture& first = pages[0];
    for (const PreparedTexture& p : pages) {
        if (p.levelCount < kAtlasLevels || p.compressed != first.compressed || p.format != first.format ||
            p.internalFormat != first.internalFormat)
            return false;
        for (int k = 0; k < kAtlasLevels; ++k)
            if (p.levels[k].width != kPage >> k || p.levels[k].height != kPage >> k) return false;
    }
    return true;
}

// Bytes of one row of a level of the given width: a row of 4 x 4 blocks
// when compressed, of texels otherwise.
size_t RowBytes(const PreparedTexture& p, int level, uint32_t width) {
    const PreparedLevel& l = p.levels[level];
    const uint32_t rows = p.compressed ? std::max(1u, l.height / 4) : l.height;
    const size_t pageRow = rows ? l.bytes / rows : 0;
    const uint32_t pageWidth = p.compressed ? std::max(1u, l.width / 4) : l.width;
    const uint32_t wide = p.compressed ? width / 4 : width;
    return pageRow / pageWidth * wide;
}

}  // namespace

void Materials::MakeLightmapAtlases(const std::vector<PreparedTexture>& pages) {
    lightmapAtlases.reset();
    atlasCount = atlasColumns = atlasRows = 0;
    // One page gains nothing from a cell.
    if (pages.size() < 2 || !PagesTile(pages)) return;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int32_t columns = 1;
    const int32_t count = static_cast<int32_t>(pages.size());
    while (columns < kMaxColumns && columns * columns < count && (columns * 2) * static_cast<int32_t>(kPage) <= maxSize)
        columns *= 2;
    int32_t rows = 1;
    while (rows < columns && rows * columns < count) rows *= 2;
    const int32_t perAtlas = columns * rows;
    const int32_t atlases = (count + perAtlas - 1) / perAtlas;

    const PreparedTexture& model = pages[0];
    std::unique_ptr<Tex2D[]> made(new Tex2D[static_cast<size_t>(atlases)]);
    PreparedTexture levels;
    for (int32_t a = 0; a < atlases; ++a) {
        levels.Clear();
        levels.format = model.format;
        levels.internalFormat = model.internalFormat;
        levels.compressed = model.compressed;
        levels.levelCount = kAtlasLevels;
        size_t total = 0;
        for (int k = 0; k < kAtlasLevels; ++k) {
            PreparedLevel& l = levels.levels[k];
            l.width = (static_cast<uint32_t>(columns) * kPage) >> k;
            l.height = (static_cast<uint32_t>(rows) * kPage) >> k;
            const uint32_t blockRows = model.compressed ? l.height / 4 : l.height;
            l.offset = total;
            l.bytes = RowBytes(model, k, l.width) * blockRows;
            total += l.bytes;
        }
        levels.data.assign(total, 0);
        for (int32_t c = 0; c < perAtlas; ++c) {
            const int32_t i = a * perAtlas + c;
            if (i >= count) break;
            const PreparedTexture& page = pages[static_cast<size_t>(i)];
            const uint32_t cx = static_cast<uint32_t>(c % columns), cy = static_cast<uint32_t>(c / columns);
            for (int k = 0; k < kAtlasLevels; ++k) {
                const PreparedLevel& l = levels.levels[k];
                const uint32_t side = kPage >> k;  // texels of the cell
                const uint32_t unit = model.compressed ? 4 : 1;
                const size_t pageRow = RowBytes(page, k, side), atlasRow = RowBytes(levels, k, l.width);
                for (uint32_t r = 0; r < side / unit; ++r) {
                    uint8_t* to = levels.data.data() + l.offset + (cy * side / unit + r) * atlasRow + cx * pageRow;
                    std::memcpy(to, page.LevelData(k) + r * pageRow, pageRow);
                }
            }
        }
        Tex2D& atlas = made[a];
        atlas.format = model.format;
        atlas.type = GL_UNSIGNED_BYTE;
        atlas.width = levels.levels[0].width;
        atlas.height = levels.levels[0].height;
        const UploadTarget target = {&atlas, nullptr, GL_CLAMP, GL_CLAMP, 0, GL_LINEAR, GL_LINEAR};
        target.BindWithParameters();
        const bool uploaded = UploadPrepared(atlas.GetTarget(), levels);
        if (uploaded) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kAtlasLevels - 1);
        atlas.Unbind();
        atlas.Disable();
        if (!uploaded) return;  // the faces stay on their pages
    }
    lightmapAtlases = std::move(made);
    atlasCount = atlases;
    atlasColumns = columns;
    atlasRows = rows;
}
