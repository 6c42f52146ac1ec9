// Loading the large map from a game folder whose one deflated archive holds
// the map, its scripts and every image as JPEG (the target bench_game),
// side by side with the work no such load can avoid: inflating the map and
// every image it names, decoding the images and building their mipmaps. And
// the peak memory of that load, against the map, its images with their
// mipmaps and 64 MiB: the archive is never read whole, an entry is inflated
// when it is read.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/worker_pool.h"
#include "files/file_system.h"
#include "gfx/gl_extensions.h"
#include "image/decode_image.h"
#include "image/image.h"
#include "image/texture.h"
#include "level/bsp_format.h"

namespace {

using bench::BenchMap;
using Clock = std::chrono::steady_clock;

using bench::Ms;
using bench::PerLoad;

// With compressed false, the driver's texture compression is off, as on a
// driver without it: the load then uploads as the floor below does.
// workers: the load threads (World::SetLoadWorkers; 0 for one per core).
void GameLoad(benchmark::State& state, const BenchMap& subject, bool compressed, unsigned workers) {
    bench::GameFolder folder(state, subject);
    if (!folder.ok()) return;
    bench::CompressionOff off(!compressed);
    bench::DropWorld();
    World world;
    world.SetLoadWorkers(workers);
    state.counters["workers"] = world.LoadPool().Workers();
    bench::NoteLoad();
    for (auto _ : state) {
        if (!world.Load(subject.map.c_str())) {
            state.SkipWithError("the map did not load (see log.txt)");
            return;
        }
        state.PauseTiming();
        world.Clear();
        state.ResumeTiming();
    }
}

// The floor of the load: the map inflated, every image the load reads
// inflated, decoded (DecodeImage) and given its mipmap chain, and the light
// maps given theirs; uploaded without compression and pixel transfer, or,
// with asUploaded, as the load sends them (compressed internal formats, the
// brightness scale).
void InflateDecodeMipmap(benchmark::State& state, const BenchMap& subject, bool asUploaded) {
    bench::GameFolder folder(state, subject);
    if (!folder.ok()) return;
    bench::DropWorld();
    const GlExtensions& ext = GlExtensions::Get();
    auto internalFormat = [&](uint32_t format) -> GLint {
        if (asUploaded && format == GL_RGB && (ext.gl_arb_texture_compression || ext.gl_ext_texture_compression_s3tc))
            return ext.gl_arb_texture_compression ? GL_COMPRESSED_RGB_ARB : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        if (asUploaded && format == GL_RGBA && (ext.gl_arb_texture_compression || ext.gl_ext_texture_compression_s3tc))
            return ext.gl_arb_texture_compression ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        return static_cast<GLint>(format);
    };
    auto brighten = [](float s) {
        glPixelTransferf(GL_RED_SCALE, s);
        glPixelTransferf(GL_GREEN_SCALE, s);
        glPixelTransferf(GL_BLUE_SCALE, s);
    };
    const std::vector<std::string> images = bench::NamedImages(subject.map);
    FileSystem& files = FileSystem::Get();
    double mapMs = 0, inflateMs = 0, decodeMs = 0, mipmapMs = 0, lightmapsMs = 0;
    std::vector<uint8_t> map, bytes;
    std::vector<GLuint> names;
    uint64_t compressed = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        files.Read(subject.map, map);
        Clock::time_point now = Clock::now();
        mapMs += Ms(now - t);

        PixelStoreGuard packed;
        brighten(asUploaded ? 2.0f : 1.0f);
        auto upload = [&](uint32_t w, uint32_t h, uint32_t format, const void* pixels) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat(format), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                              format, GL_UNSIGNED_BYTE, pixels);
            names.push_back(name);
        };
        for (const std::string& image : images) {
            t = Clock::now();
            if (!files.Read(image, bytes)) continue;
            now = Clock::now();
            inflateMs += Ms(now - t);
            compressed += bytes.size();
            t = now;
            uint32_t w = 0, h = 0, format = 0;
            uint8_t* pixels = nullptr;
            const uint32_t size = DecodeImage(bytes.data(), bytes.size(), image.c_str(), w, h, format, pixels);
            now = Clock::now();
            decodeMs += Ms(now - t);
            t = now;
            if (size == 0) continue;
            upload(w, h, format, pixels);
            std::free(pixels);
            mipmapMs += Ms(Clock::now() - t);
        }
        t = Clock::now();
        bsp::Header header;
        std::memcpy(&header, map.data(), sizeof header);
        const bsp::LumpEntry& lump = header.lumps[bsp::kLightmaps];
        for (int32_t i = 0; i < lump.length / bsp::kLampInfoBytes; ++i)
            upload(bsp::kLightmapSize, bsp::kLightmapSize, GL_RGB,
                   map.data() + lump.offset + static_cast<size_t>(i) * bsp::kLampInfoBytes);
        glBindTexture(GL_TEXTURE_2D, 0);
        brighten(1.0f);
        lightmapsMs += Ms(Clock::now() - t);

        state.PauseTiming();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        names.clear();
        state.ResumeTiming();
    }
    state.counters["map_inflate_ms"] = PerLoad(mapMs);
    state.counters["images_inflate_ms"] = PerLoad(inflateMs);
    state.counters["images_decode_ms"] = PerLoad(decodeMs);
    state.counters["images_mipmap_ms"] = PerLoad(mipmapMs);
    state.counters["lightmaps_ms"] = PerLoad(lightmapsMs);
    state.counters["images"] = static_cast<double>(images.size());
    state.counters["jpeg_MiB"] = benchmark::Counter(compressed / bench::kMiB, benchmark::Counter::kAvgIterations);
}

// Peak resident memory of one load (bench::MeasureLoadMemory), and the
// archive's size beside it.
void GameLoadMemory(benchmark::State& state, const BenchMap& subject) {
    bench::GameFolder folder(state, subject);
    if (!folder.ok()) return;
    bench::MeasureLoadMemory(state, subject, "GameLoadMemory");
    state.counters["archive_MiB"] = bench::FileSize(subject.tree + "/big.zip") / bench::kMiB;
}

BENCHMARK_CAPTURE(GameLoadMemory, big_jpeg, bench::BigGameMap())->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameLoad, big_jpeg, bench::BigGameMap(), true, 0)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameLoad, big_jpeg_workers_1, bench::BigGameMap(), true, 1)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameLoad, big_jpeg_uncompressed, bench::BigGameMap(), false, 0)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateDecodeMipmap, big_jpeg, bench::BigGameMap(), false)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InflateDecodeMipmap, big_jpeg_as_uploaded, bench::BigGameMap(), true)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
