// Loading a map: the peak memory of a load, the whole World::Load, the same
// load step by step, and the work no load can avoid (reading the map file
// and every image it names, and building their mipmaps), for both maps.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "bench_support.h"
#include "core/worker_pool.h"
#include "gfx/gl_extensions.h"
#include "image/background_uploads.h"
#include "image/image.h"
#include "image/texture.h"
#include "level/bsp_format.h"
#include "render/face_batches.h"
#include "render/static_geometry.h"

namespace {

using bench::BenchMap;
using Clock = std::chrono::steady_clock;

using bench::Ms;
using bench::PerLoad;

// Peak resident memory of one load (bench::MeasureLoadMemory). With
// compressed false, the driver's texture compression is off.
void LoadMemory(benchmark::State& state, const BenchMap& subject, bool compressed) {
    if (!bench::Enter(state, subject)) return;
    bench::CompressionOff off(!compressed);
    bench::MeasureLoadMemory(state, subject, "LoadMemory");
}

// workers: the load threads (World::SetLoadWorkers; 0 for one per core).
void Load(benchmark::State& state, const BenchMap& subject, unsigned workers) {
    if (!bench::Enter(state, subject)) return;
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

// World::Load with a clock around each step, in the load's order. With
// compressed false, the driver's texture compression is off for the run (as
// on a driver without the compression extensions), to show what it costs.
void LoadSteps(benchmark::State& state, const BenchMap& subject, bool compressed) {
    if (!bench::Enter(state, subject)) return;
    bench::DropWorld();
    bench::CompressionOff off(!compressed);
    World world;
    bench::NoteLoad();
    enum {
        kOpen,
        kEntities,
        kTextures,
        kLightmaps,
        kVertices,
        kFaces,
        kTree,
        kVisibility,
        kBuffers,
        kUploads,
        kClear,
        kSteps
    };
    static const char* const kNames[kSteps] = {"open_ms",     "entities_ms", "textures_ms", "lightmaps_ms",
                                               "vertices_ms", "faces_ms",    "tree_ms",     "visibility_ms",
                                               "buffers_ms",  "uploads_ms",  "clear_ms"};
    double total[kSteps] = {};
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        auto lap = [&](int step) {
            const Clock::time_point now = Clock::now();
            total[step] += Ms(now - t);
            t = now;
        };
        try {
            world.StartLoadThreads();  // as Load does first: the scripts read beside the map file
            std::ifstream file(subject.map, std::ios::in | std::ios::binary);
            file.seekg(0, std::ios::end);
            const int64_t fileSize = static_cast<int64_t>(file.tellg());
            file.seekg(0, std::ios::beg);
            bsp::Header header;
            file.read(reinterpret_cast<char*>(&header), sizeof header);
            const bsp::LumpEntry* lumps = header.lumps;
            world.MutableLevel().SetDirectory(header, fileSize);
            world.MutableRenderer().faceCount = world.MutableLevel().counts.faces;
            world.MutableMaterials().materialCount = world.MutableLevel().counts.textures;
            world.MutableMaterials().lightmapCount = world.MutableLevel().counts.lightmaps;
            world.MutableRenderer().drawnSet.Create(world.MutableRenderer().faceCount);
            world.MutableRenderer().deferredSet.Create(world.MutableRenderer().faceCount);
            lap(kOpen);
            world.LoadEntities(file, lumps[bsp::kEntities].offset, lumps[bsp::kEntities].length);
            lap(kEntities);
            world.LoadTextures(file, lumps[bsp::kTextures].offset);
            lap(kTextures);
            world.LoadLightmaps(file, lumps[bsp::kLightmaps].offset);
            lap(kLightmaps);
            world.LoadVerts(file, lumps[bsp::kVertices].offset);
            world.LoadMeshVertIdx(file, lumps[bsp::kMeshVerts].offset);
            lap(kVertices);
            world.LoadFaces(file, lumps[bsp::kFaces].offset);  // with the patches and the display lists
            lap(kFaces);
            world.LoadPlanes(file, lumps[bsp::kPlanes].offset);
            world.LoadNodes(file, lumps[bsp::kNodes].offset);
            world.LoadLeafs(file, lumps[bsp::kLeafs].offset);
            world.LoadLeafFaces(file, lumps[bsp::kLeafFaces].offset);
            world.LoadBrushes(file, lumps[bsp::kBrushes].offset);
            world.LoadBrushSides(file, lumps[bsp::kBrushSides].offset);
            world.LoadLeafBrushes(file, lumps[bsp::kLeafBrushes].offset);
            world.CheckReferences();
            if (world.level().counts.effects > 0) world.LoadHShaders(file, lumps[bsp::kEffects].offset);
            lap(kTree);
            if (lumps[bsp::kVisData].length > 0) world.LoadVisData(file, lumps[bsp::kVisData].offset);
            lap(kVisibility);
            world.PrepareStaticGeometry();  // the static buffers and the groups of the frames
            lap(kBuffers);
            world.Scheduler().EndBackgroundUploads();  // the wait for the uploads made beside the load
            lap(kUploads);
        } catch (const ErrMsg& e) {
            state.SkipWithError(e.c_str());
            return;
        }
        world.Clear();
        lap(kClear);
    }
    for (int i = 0; i < kSteps; ++i) state.counters[kNames[i]] = PerLoad(total[i]);
}

// Two parts of the face step on their own, on the kept World: the patch
// tessellation, and the compilation of the faces' display lists.
void Tessellation(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    for (auto _ : state) world->ComputePatchs();
    state.counters["patches"] = world->renderer().patchCount;
    state.counters["vertices"] = world->renderer().patchVertexCount;
}

void DisplayLists(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    for (auto _ : state) {
        state.PauseTiming();
        glDeleteLists(world->renderer().displayListBase, world->renderer().faceCount);
        world->MutableRenderer().displayListBase = 0;
        state.ResumeTiming();
        world->ComputeFacesList();
    }
    state.counters["faces"] = world->renderer().faceCount;
}

// The static buffers of the faces and the groups the frames draw from them,
// made again on the kept World.
void StaticBuffers(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    for (auto _ : state) world->PrepareStaticGeometry();
    if (!world->renderer().staticGeometry) {
        state.SkipWithError("no static buffers (the driver has no buffer objects?)");
        return;
    }
    state.counters["vertices"] = static_cast<double>(world->renderer().staticGeometry->VertexCount());
    state.counters["indices"] = static_cast<double>(world->renderer().staticGeometry->IndexCount());
    state.counters["groups"] = world->renderer().faceBatches ? world->renderer().faceBatches->GroupCount() : 0;
}

// The floor of a load: the map file read whole, every image the load reads
// decoded and given its mipmap chain (uploaded as it is, no compression, no
// pixel transfer), and the same for every light-map page. With asUploaded,
// the images and pages go up as the load sends them: with the compressed
// internal formats the driver offers and the brightness scale of the pixel
// transfer, which is the driver's share of a load.
void ReadAndMipmap(benchmark::State& state, const BenchMap& subject, bool asUploaded) {
    if (!bench::Enter(state, subject)) return;
    bench::DropWorld();
    const GlExtensions& ext = GlExtensions::Get();
    auto internalFormat = [&](uint32_t format) -> GLint {
        if (asUploaded && format == GL_RGB && (ext.gl_arb_texture_compression || ext.gl_ext_texture_compression_s3tc))
            return ext.gl_arb_texture_compression ? GL_COMPRESSED_RGB_ARB : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        if (asUploaded && format == GL_RGBA && (ext.gl_arb_texture_compression || ext.gl_ext_texture_compression_s3tc))
            return ext.gl_arb_texture_compression ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        return static_cast<GLint>(format);
    };
    const float scale = asUploaded ? 2.0f : 1.0f;
    auto brighten = [](float s) {
        glPixelTransferf(GL_RED_SCALE, s);
        glPixelTransferf(GL_GREEN_SCALE, s);
        glPixelTransferf(GL_BLUE_SCALE, s);
    };
    const std::vector<std::string> images = bench::NamedImages(subject.map);
    double readMs = 0, imagesMs = 0, lightmapsMs = 0;
    std::vector<char> bytes;
    std::vector<GLuint> names;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        {
            std::ifstream in(subject.map, std::ios::binary);
            in.seekg(0, std::ios::end);
            bytes.resize(static_cast<size_t>(in.tellg()));
            in.seekg(0, std::ios::beg);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        Clock::time_point now = Clock::now();
        readMs += Ms(now - t);
        t = now;

        PixelStoreGuard packed;
        brighten(scale);
        auto upload = [&](uint32_t w, uint32_t h, uint32_t format, const void* pixels) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat(format), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                              format, GL_UNSIGNED_BYTE, pixels);
            names.push_back(name);
        };
        for (const std::string& image : images) {
            uint32_t w = 0, h = 0, format = 0;
            uint8_t* pixels = nullptr;
            if (Image::Load(image.c_str(), w, h, format, pixels, true) == 0) continue;
            upload(w, h, format, pixels);
            std::free(pixels);
        }
        now = Clock::now();
        imagesMs += Ms(now - t);
        t = now;

        bsp::Header header;
        std::memcpy(&header, bytes.data(), sizeof header);
        const bsp::LumpEntry& lump = header.lumps[bsp::kLightmaps];
        for (int32_t i = 0; i < lump.length / bsp::kLampInfoBytes; ++i)
            upload(bsp::kLightmapSize, bsp::kLightmapSize, GL_RGB,
                   bytes.data() + lump.offset + static_cast<size_t>(i) * bsp::kLampInfoBytes);
        glBindTexture(GL_TEXTURE_2D, 0);
        brighten(1.0f);
        lightmapsMs += Ms(Clock::now() - t);

        state.PauseTiming();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        names.clear();
        state.ResumeTiming();
    }
    state.counters["map_read_ms"] = PerLoad(readMs);
    state.counters["images_ms"] = PerLoad(imagesMs);
    state.counters["lightmaps_ms"] = PerLoad(lightmapsMs);
    state.counters["images"] = static_cast<double>(images.size());
}

// The memory benchmarks need a heap that no other load has grown: each skips
// itself after another load; run_benchmarks.sh runs each in a process of
// its own.
BENCHMARK_CAPTURE(LoadMemory, big, bench::BigMap(), true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadMemory, default, bench::DefaultMap(), true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadMemory, big_uncompressed, bench::BigMap(), false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, default, bench::DefaultMap(), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, big, bench::BigMap(), 0)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, big_workers_1, bench::BigMap(), 1)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSteps, default, bench::DefaultMap(), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSteps, big, bench::BigMap(), true)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadSteps, big_uncompressed, bench::BigMap(), false)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tessellation, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DisplayLists, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StaticBuffers, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndMipmap, default, bench::DefaultMap(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndMipmap, big, bench::BigMap(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAndMipmap, big_as_uploaded, bench::BigMap(), true)->MinTime(3)->Unit(benchmark::kMillisecond);

}  // namespace
