// The first frame of a map with a sky box of six 1024 x 1024 images against
// the same map without the box: the load (images decoded ahead, the faces'
// level 0 widened to RGBA on the load threads and uploaded uncompressed,
// the floor's levels prepared and compressed there) and one
// frame looking at the sky, glFinish included; beside it, the processor
// time of all the process's threads per first frame. The map is a compiled room
// with 64 textures of 256 x 256 on its floor, a sky for a ceiling whose
// shader has a cloud layer, and grey walls; the two trees differ only in
// the far box of the sky's skyParms line.
#include <GL/gl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "core/err_msg.h"
#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "mapc/compiler.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "render/sky.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// User and system time of every thread of the process so far, in ms: the
// work of a load wherever it runs, which a busy machine does not stretch.
double ProcessCpuMs() { return static_cast<double>(std::clock()) * 1e3 / CLOCKS_PER_SEC; }

constexpr int kGrid = 8;  // floor tiles along each side, each with its own texture
constexpr float kRoom = 2048, kHeight = 512;

// An uncompressed RGB TGA of size x size pixels of a pattern that depends
// on seed, so that the block compressor has work on every block.
std::string PatternTga(int size, int seed) {
    TgaHeader header;
    header.width = static_cast<uint16_t>(size);
    header.height = static_cast<uint16_t>(size);
    std::string pixels(static_cast<size_t>(size) * size * 3, '\0');
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        state = state * 1664525u + 1013904223u;
        const size_t px = i / 3, x = px % static_cast<size_t>(size), y = px / static_cast<size_t>(size);
        pixels[i] = static_cast<char>((x * 3 + static_cast<size_t>(seed) * 17) & 0xFF);
        pixels[i + 1] = static_cast<char>((y * 5 + (state >> 28)) & 0xFF);
        pixels[i + 2] = static_cast<char>(((x ^ y) + static_cast<size_t>(seed)) & 0xFF);
    }
    return Tga(header, pixels);
}

mapc::MapDesc SkyRoom() {
    mapc::MapDesc d;
    auto box = [&](Vec3 a, Vec3 b, const std::string& texture) {
        mapc::BoxBrush br;
        br.min = a;
        br.max = b;
        br.texture = texture;
        d.brushes.push_back(br);
    };
    const float t = 16, tile = kRoom / kGrid;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            box({x * tile, y * tile, -t}, {(x + 1) * tile, (y + 1) * tile, 0},
                "textures/bench/floor_" + std::to_string(y * kGrid + x));
    box({-t, -t, kHeight}, {kRoom + t, kRoom + t, kHeight + t}, "bench/sky");
    box({-t, -t, 0}, {0, kRoom + t, kHeight}, "textures/bench/wall");
    box({kRoom, -t, 0}, {kRoom + t, kRoom + t, kHeight}, "textures/bench/wall");
    box({0, -t, 0}, {kRoom, 0, kHeight}, "textures/bench/wall");
    box({0, kRoom, 0}, {kRoom, kRoom + t, kHeight}, "textures/bench/wall");
    mapc::Entity start;
    start.keys = {{"classname", "info_player_start"}, {"origin", "1024 256 128"}};
    d.entities.push_back(start);
    d.ambient = 1.0f;
    d.defaultTextureSize = 256;
    return d;
}

// The two trees, written once for the process: "with" names the six
// images in its sky's skyParms line, "without" names no far box.
class SkyTrees {
public:
    static SkyTrees& Get() {
        static SkyTrees trees;
        return trees;
    }
    bool Ok() const { return ok_; }
    std::string Tree(bool box) const { return dir_.Path() + (box ? "/with" : "/without"); }

private:
    SkyTrees() : dir_(false) {
        try {
            const mapc::BspFile map = mapc::Compile(SkyRoom());
            for (bool box : {true, false}) {
                const std::string tree = box ? "with/" : "without/";
                fs::create_directories(dir_.Path() + "/" + tree + "map");
                if (!map.WriteFile(dir_.Path() + "/" + tree + "map/sky.bsp")) return;
                for (int i = 0; i < kGrid * kGrid; ++i)
                    dir_.Write(tree + "textures/bench/floor_" + std::to_string(i) + ".tga", PatternTga(256, i));
                dir_.Write(tree + "textures/bench/wall.tga", PatternTga(256, 99));
                dir_.Write(tree + "env/clouds.tga", PatternTga(256, 98));
                if (box)
                    for (const char* side : {"rt", "lf", "up", "dn", "bk", "ft"})
                        dir_.Write(tree + "env/bench_" + side + ".tga", PatternTga(1024, side[0] + side[1]));
                dir_.Write(tree + "scripts/bench.shader",
                           std::string("bench/sky\n{\nsurfaceparm sky\nskyParms ") + (box ? "env/bench" : "-") +
                               " 512 -\n{\nmap env/clouds.tga\nblendfunc add\ntcMod scroll 0.01 0\n}\n}\n");
            }
            ok_ = true;
        } catch (const ErrMsg&) {
            ok_ = false;
        }
    }
    TempDir dir_;
    bool ok_ = false;
};

// box: the map's sky has its far box of six 1024 x 1024 images.
void SkyFirstFrame(benchmark::State& state, bool box) {
    if (!EnsureGlContext()) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    SkyTrees& trees = SkyTrees::Get();
    std::error_code ec;
    if (!trees.Ok() || (fs::current_path(trees.Tree(box), ec), ec)) {
        state.SkipWithError("cannot write the sky map's tree");
        return;
    }
    bench::DropWorld();
    bench::NoteLoad();
    const int width = plat::headless::ClientWidth(), height = plat::headless::ClientHeight();
    double loadMs = 0, frameMs = 0;
    int32_t skies = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        World world;
        const Clock::time_point start = Clock::now();
        if (!world.Load("map/sky.bsp")) {
            state.SkipWithError("the sky map did not load (see log.txt)");
            return;
        }
        const Clock::time_point loaded = Clock::now();
        OglMgr::Get().SetPerspective(width, height, static_cast<float>(width) / static_cast<float>(height));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Camera camera;
        world.PlaceCamera(camera);
        camera.SetAngles(-0.5f, 0, 0);  // up toward the sky
        camera.UpdateVectors();
        const FrameView view = ViewOf(camera, OglMgr::Get().projection, 16);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(view.view.Data());
        world.Render(view);
        glPopMatrix();
        TextMgr::Get().Render(16);
        glFinish();
        const Clock::time_point drawn = Clock::now();
        loadMs += bench::Ms(loaded - start);
        frameMs += bench::Ms(drawn - loaded);
        skies = world.renderer().sky ? world.renderer().sky->SkiesDrawn() : 0;
        state.PauseTiming();
        world.Clear();
        state.ResumeTiming();
    }
    state.counters["all_threads_cpu_ms"] = bench::PerLoad(ProcessCpuMs() - cpuBefore);
    state.counters["load_ms"] = bench::PerLoad(loadMs);
    state.counters["frame_ms"] = bench::PerLoad(frameMs);
    state.counters["skies_drawn"] = skies;
}

}  // namespace

BENCHMARK_CAPTURE(SkyFirstFrame, with_sky_box, true)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SkyFirstFrame, without_sky_box, false)->MinTime(2)->Unit(benchmark::kMillisecond);
