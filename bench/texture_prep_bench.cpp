// Texture uploads of a load, by the driver against prepared levels: every
// image the large map's load reads and every light-map page, decoded once
// beforehand, then either given to gluBuild2DMipmaps with the compressed
// internal formats and the brightness scale of the pixel transfer (the
// driver builds, brightens and compresses), or prepared on the CPU by a
// worker pool of 1 or of all cores and only uploaded by the GL thread. A
// last benchmark measures what each compression loses against the exact
// brightened levels, decoding both through glGetTexImage.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/job_log.h"
#include "core/worker_pool.h"
#include "image/image.h"
#include "image/prepared_upload.h"
#include "image/rgb_scale.h"
#include "image/tex2d.h"
#include "image/texture.h"
#include "image/texture_prep.h"
#include "level/bsp_format.h"

namespace {

using bench::BenchMap;
using Clock = std::chrono::steady_clock;

using bench::Ms;
using bench::PerLoad;

// The World's brightness of textures and light maps.
constexpr float kBrightness = 2.0f;

// One texture of the load as it is before its upload: decoded pixels and
// the options the GL thread decided for it.
struct Source {
    uint32_t width = 0, height = 0, format = 0;
    const uint8_t* pixels = nullptr;
    TexturePrepOptions options;
    bool lightmap = false;
};

// Everything the load uploads, decoded once, in load order: the images (as
// many times as the load reads them), then the light-map pages.
class LoadTextures {
public:
    bool Read(const BenchMap& subject, DxtQuality quality, bool distinct) {
        std::set<std::string> seen;
        for (const std::string& image : bench::NamedImages(subject.map)) {
            if (distinct && !seen.insert(image).second) continue;
            Source s;
            uint8_t* pixels = nullptr;
            if (Image::Load(image.c_str(), s.width, s.height, s.format, pixels, true) == 0) continue;
            blocks_.push_back(pixels);
            s.pixels = pixels;
            sources_.push_back(s);
        }
        std::ifstream in(subject.map, std::ios::binary);
        map_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (map_.size() < sizeof(bsp::Header)) return false;
        bsp::Header header;
        std::memcpy(&header, map_.data(), sizeof header);
        const bsp::LumpEntry& lump = header.lumps[bsp::kLightmaps];
        for (int32_t i = 0; i < lump.length / bsp::kLampInfoBytes; ++i) {
            Source s;
            s.width = s.height = bsp::kLightmapSize;
            s.format = GL_RGB;
            s.pixels = reinterpret_cast<const uint8_t*>(map_.data()) + lump.offset + size_t(i) * bsp::kLampInfoBytes;
            s.lightmap = true;
            sources_.push_back(s);
        }
        // The options as the GL thread takes them from each texture object.
        for (Source& s : sources_) {
            Tex2D probe;
            probe.format = s.format;
            s.options = PrepOptionsFor(probe, kBrightness);
            s.options.quality = quality;
        }
        return !sources_.empty();
    }
    ~LoadTextures() {
        for (uint8_t* b : blocks_) std::free(b);
    }

    const std::vector<Source>& Sources() const { return sources_; }
    size_t Images() const {
        return static_cast<size_t>(
            std::count_if(sources_.begin(), sources_.end(), [](const Source& s) { return !s.lightmap; }));
    }

private:
    std::vector<Source> sources_;
    std::vector<uint8_t*> blocks_;
    std::string map_;
};

// By the driver: gluBuild2DMipmaps of each texture with the internal format it asks
// for, under the brightness scale.
void UploadByDriver(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    bench::DropWorld();
    LoadTextures load;
    if (!load.Read(subject, DxtQuality::kFast, false)) {
        state.SkipWithError("the map names no textures");
        return;
    }
    std::vector<GLuint> names(load.Sources().size());
    double imagesMs = 0, lightmapsMs = 0;
    for (auto _ : state) {
        glGenTextures(static_cast<GLsizei>(names.size()), names.data());
        Clock::time_point t = Clock::now();
        {
            PixelStoreGuard packed;
            RgbScale scale(kBrightness);
            for (size_t i = 0; i < names.size(); ++i) {
                const Source& s = load.Sources()[i];
                if (s.lightmap && i > 0 && !load.Sources()[i - 1].lightmap) {
                    const Clock::time_point now = Clock::now();
                    imagesMs += Ms(now - t);
                    t = now;
                }
                glBindTexture(GL_TEXTURE_2D, names[i]);
                gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(s.options.internalFormat), s.width, s.height,
                                  s.format, GL_UNSIGNED_BYTE, s.pixels);
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        }
        lightmapsMs += Ms(Clock::now() - t);
        state.PauseTiming();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        state.ResumeTiming();
    }
    state.counters["images_ms"] = PerLoad(imagesMs);
    state.counters["lightmaps_ms"] = PerLoad(lightmapsMs);
    state.counters["images"] = static_cast<double>(load.Images());
    state.counters["lightmaps"] = static_cast<double>(load.Sources().size() - load.Images());
}

// Prepared: one batch of jobs over a pool of `workers` (0: every core), then
// the GL thread uploads the finished levels.
void UploadPreparedLevels(benchmark::State& state, const BenchMap& subject, unsigned workers, DxtQuality quality) {
    if (!bench::Enter(state, subject)) return;
    bench::DropWorld();
    LoadTextures load;
    if (!load.Read(subject, quality, false)) {
        state.SkipWithError("the map names no textures");
        return;
    }
    const std::vector<Source>& sources = load.Sources();
    WorkerPool pool(workers);
    std::vector<PreparedTexture> prepared(sources.size());
    JobLogs logs(sources.size());
    std::vector<GLuint> names(sources.size());
    double prepareMs = 0, uploadMs = 0;
    for (auto _ : state) {
        glGenTextures(static_cast<GLsizei>(names.size()), names.data());
        Clock::time_point t = Clock::now();
        logs.Reset(sources.size());
        pool.Run(sources.size(), [&](size_t i) {
            const Source& s = sources[i];
            PrepareTexture(s.pixels, s.width, s.height, s.format, GL_UNSIGNED_BYTE, s.options, prepared[i], logs[i]);
        });
        logs.Flush();
        Clock::time_point now = Clock::now();
        prepareMs += Ms(now - t);
        t = now;
        {
            RgbScale scale(kBrightness);  // in force around the uploads, as in a load
            for (size_t i = 0; i < names.size(); ++i) {
                glBindTexture(GL_TEXTURE_2D, names[i]);
                UploadPrepared(GL_TEXTURE_2D, prepared[i]);
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        }
        uploadMs += Ms(Clock::now() - t);
        state.PauseTiming();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        state.ResumeTiming();
    }
    state.counters["prepare_ms"] = PerLoad(prepareMs);
    state.counters["upload_ms"] = PerLoad(uploadMs);
    state.counters["workers"] = pool.Workers();
    state.counters["textures"] = static_cast<double>(sources.size());
}

struct Loss {
    double sum = 0;
    size_t count = 0;
    int max = 0;
    void Add(const std::vector<uint8_t>& decoded, const uint8_t* exact) {
        for (size_t k = 0; k < decoded.size(); ++k) {
            const int d = std::abs(int{decoded[k]} - int{exact[k]});
            sum += d;
            max = std::max(max, d);
        }
        count += decoded.size();
    }
    double Mean() const { return count ? sum / count : 0; }
};

// Adds what the texture bound to GL_TEXTURE_2D holds, decoded, against the
// exact levels.
void AddLevels(Loss& loss, const PreparedTexture& exact) {
    PixelStoreGuard packed;
    for (int level = 0; level < exact.levelCount; ++level) {
        std::vector<uint8_t> decoded(exact.levels[level].bytes);
        glGetTexImage(GL_TEXTURE_2D, level, exact.format, GL_UNSIGNED_BYTE, decoded.data());
        loss.Add(decoded, exact.LevelData(level));
    }
}

// Mean and largest error per component, over every level of every distinct
// compressed texture, of the driver's compression and of the stb_dxt fits.
void CompressionLoss(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    bench::DropWorld();
    LoadTextures load;
    if (!load.Read(subject, DxtQuality::kFast, true)) {
        state.SkipWithError("the map names no textures");
        return;
    }
    Loss driver, fast, balanced;
    for (auto _ : state) {
        for (const Source& s : load.Sources()) {
            if (s.format != GL_RGB && s.format != GL_RGBA) continue;
            JobLog log;
            TexturePrepOptions exactOptions = s.options;
            exactOptions.internalFormat = s.format;
            exactOptions.dxt = false;
            PreparedTexture exact, blocks;
            if (!PrepareTexture(s.pixels, s.width, s.height, s.format, GL_UNSIGNED_BYTE, exactOptions, exact, log))
                continue;
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            {
                PixelStoreGuard packed;
                RgbScale scale(kBrightness);
                gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(s.options.internalFormat), s.width, s.height,
                                  s.format, GL_UNSIGNED_BYTE, s.pixels);
            }
            AddLevels(driver, exact);
            for (auto [quality, loss] :
                 {std::pair{DxtQuality::kFast, &fast}, std::pair{DxtQuality::kBalanced, &balanced}}) {
                TexturePrepOptions o = s.options;
                o.quality = quality;
                PrepareTexture(s.pixels, s.width, s.height, s.format, GL_UNSIGNED_BYTE, o, blocks, log);
                UploadPrepared(GL_TEXTURE_2D, blocks);
                AddLevels(*loss, exact);
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &name);
        }
    }
    state.counters["driver_mean"] = driver.Mean();
    state.counters["driver_max"] = driver.max;
    state.counters["fast_mean"] = fast.Mean();
    state.counters["fast_max"] = fast.max;
    state.counters["balanced_mean"] = balanced.Mean();
    state.counters["balanced_max"] = balanced.max;
}

BENCHMARK_CAPTURE(UploadByDriver, big, bench::BigMap())->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadPreparedLevels, big_workers_1, bench::BigMap(), 1u, DxtQuality::kFast)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadPreparedLevels, big_workers_all, bench::BigMap(), 0u, DxtQuality::kFast)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadPreparedLevels, big_workers_all_balanced, bench::BigMap(), 0u, DxtQuality::kBalanced)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressionLoss, big, bench::BigMap())->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
