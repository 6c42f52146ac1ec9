// Light maps: each 128 x 128 RGB page of the lump becomes a 2D texture,
// brightened by the World's light-map brightness scale with each texel's hue
// kept (a texel whose largest component would pass 255 is scaled down as a
// whole, image/hue_scale.h), so that a bright coloured light keeps its
// colour instead of turning white. The pages are read first; their levels
// (brightened, halved, compressed where the texture asks for it) are then
// prepared on the load threads (on the load queue from the start of the
// texture lump, StartLightmaps), tiled into the light-map atlases, and
// kept until the faces are placed: the OpenGL thread then uploads the pages
// that faces still draw from, or hands them to the load's upload thread,
// and drops the others. A kept page's own pixels stay as read.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/job_queue.h"
#include "core/worker_pool.h"
#include "image/background_uploads.h"
#include "image/prepared_upload.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"
#include "materials/lightmap_pages.h"
#include "level/read_lump.h"
#include "materials/load_scheduler.h"
#include "materials/materials.h"
#include "level/level.h"

namespace {

// The pages of the lump read into light-map textures and set up for their
// preparation; throws what LoadLightmaps reports.
std::unique_ptr<LightmapPages> ReadPages(std::istream& file, int32_t offset, int32_t count, float brightness) {
    auto pages = std::make_unique<LightmapPages>();
    std::unique_ptr<Tex2D[]>& maps = pages->maps;
    try {
        maps.reset(new Tex2D[static_cast<size_t>(count)]);
    } catch (const std::bad_alloc&) {
        throw ErrMsg("failed to allocate Lightmap array");
    }
    file.clear();
    file.seekg(offset, std::ios::beg);
    for (int32_t i = 0; i < count; ++i) {
        Tex2D& map = maps[i];
        map.format = GL_RGB;
        map.type = GL_UNSIGNED_BYTE;
        map.width = bsp::kLightmapSize;
        map.height = bsp::kLightmapSize;
        map.pixels = static_cast<uint8_t*>(std::malloc(bsp::kLampInfoBytes));
        if (!map.pixels) throw ErrMsg("failed to allocate Lightmap data");
        if (!file.read(reinterpret_cast<char*>(map.pixels), bsp::kLampInfoBytes))
            throw ErrMsg("failed to read a LampInfo");
    }
    const size_t n = static_cast<size_t>(count);
    pages->options.resize(n);
    for (size_t i = 0; i < n; ++i) {
        pages->options[i] = PrepOptionsFor(maps[i], brightness);
        pages->options[i].keepHue = true;
    }
    pages->prepared.resize(n);
    pages->logs.Reset(n);
    return pages;
}

void PreparePage(LightmapPages& pages, size_t i) {
    const Tex2D& map = pages.maps[i];
    PrepareTexture(map.pixels, map.width, map.height, map.format, map.type, pages.options[i], pages.prepared[i],
                   pages.logs[i]);
}

// Pages per job on the queue: enough to be worth a job, few enough to
// spread over the threads.
constexpr size_t kPagesPerJob = 8;

}  // namespace

void Materials::StartLightmaps(std::istream& file, int32_t offset) {
    DropLightmapsAhead();
    if (lightmapCount < 1 || lightmaps || !LumpFitsInFile(level_.fileSize, offset, lightmapCount, bsp::kLampInfoBytes))
        return;
    try {
        std::unique_ptr<LightmapPages> pages = ReadPages(file, offset, lightmapCount, lightmapBrightness);
        const size_t count = static_cast<size_t>(lightmapCount);
        JobQueue& queue = scheduler_.Queue();
        LightmapPages* p = pages.get();
        lightmapsAhead = std::move(pages);
        for (size_t first = 0; first < count; first += kPagesPerJob) {
            const size_t last = std::min(count, first + kPagesPerJob);
            queue.Submit([p, first, last] {
                try {
                    for (size_t i = first; i < last; ++i) PreparePage(*p, i);
                } catch (...) {
                    p->failed = true;
                }
            });
        }
    } catch (...) {
        // Out of memory, or a page that cannot be read: LoadLightmaps reads
        // them in its turn, and says so.
        DropLightmapsAhead();
    }
}

void Materials::DropLightmapsAhead() {
    if (!lightmapsAhead) return;
    try {
        scheduler_.MadeQueue()->Wait();  // the pages' jobs read what goes
    } catch (...) {}
    lightmapsAhead.reset();
}

void Materials::LoadLightmaps(std::istream& file, int32_t offset) {
    try {
        if (lightmapCount < 1 || lightmaps) throw ErrMsg("Invalid number of Lightmaps / Lightmap data");
        // A lump the file cannot hold would end in a short read: refuse it
        // before the array is allocated.
        if (!LumpFitsInFile(level_.fileSize, offset, lightmapCount, bsp::kLampInfoBytes))
            throw ErrMsg("failed to read a LampInfo");

        const size_t count = static_cast<size_t>(lightmapCount);
        // The pages prepared ahead, or read and prepared here.
        std::unique_ptr<LightmapPages> pages = std::move(lightmapsAhead);
        if (pages) {
            try {
                scheduler_.MadeQueue()->Wait();
            } catch (...) {
                pages->failed = true;
            }
            if (pages->failed) pages.reset();
        }
        if (!pages) {
            pages = ReadPages(file, offset, lightmapCount, lightmapBrightness);
            scheduler_.Pool().Run(count, [&](size_t i) { PreparePage(*pages, i); });
        }
        lightmaps = std::move(pages->maps);
        pages->logs.Flush();
        MakeLightmapAtlases(pages->prepared);
        // Uploaded once the faces say which pages they keep.
        lightmapsToUpload = std::move(pages);
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadLightmaps] " + e.Message());
    }
}

void Materials::UploadLightmapPages(const std::vector<bool>& kept) {
    const std::unique_ptr<LightmapPages> pages = std::move(lightmapsToUpload);
    if (!pages || !lightmaps) return;
    const size_t count = static_cast<size_t>(lightmapCount);
    std::vector<PreparedTexture>& prepared = pages->prepared;
    for (size_t i = 0; i < count; ++i) {
        Tex2D& map = lightmaps[i];
        if (i >= kept.size() || !kept[i]) {
            map.Release();  // drawn from an atlas, or by no face
            continue;
        }
        const UploadTarget target = {
            &map, nullptr, GL_CLAMP, GL_CLAMP, 0, static_cast<int32_t>(minFilter), static_cast<int32_t>(magFilter)};
        if (scheduler_.Uploads() && scheduler_.Uploads()->AddPrepared(target, prepared[i], PixelBlock::kKeep)) continue;
        target.BindWithParameters();
        if (ApplyPrepared(map, prepared[i], PixelBlock::kKeep))
            map.Unbind();
        else
            map.Release();
        map.Disable();
    }
}
