// Frames along a fixed camera path: whole frames as the viewer draws them
// (clear, view matrix, World::Render, overlay, and waiting for the driver to
// finish), and the walk and culling of World::Render alone. One iteration
// is the whole path; frame_s is the mean time of one frame, in seconds.
//
// For the walk alone the loaded World is drawn with its drawing taken out:
// no display lists and no materials, so every face is a listable face whose
// list call is skipped. What is left is exactly the renderer's own work: the
// frustum, the eye's leaf, the tree walk, the visibility and box tests, the
// face sets, the statistics and the overlay text.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "bench_support.h"
#include "bigmap/big_map.h"
#include "engine/ogl_mgr.h"
#include "platform/headless.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "world/face.h"

namespace {

using bench::BenchMap;

struct Stop {
    Vec3 eye;  // World frame (y up)
    float yaw;
};

// The large map: bigmap's path through every room. The default map: a turn
// on the spot at every spawn point, at eye height.
std::vector<Stop> PathOf(const BenchMap& subject, const World& world) {
    std::vector<Stop> path;
    if (std::string(subject.label) == "big") {
        for (const bigmap::CameraStop& s : bigmap::CameraPath(2))
            path.push_back({Vec3(s.position.x, s.position.z, -s.position.y), s.yaw});
        return path;
    }
    for (const SpawnPoint& p : world.spawnPoints)
        for (int k = 0; k < 16; ++k)
            path.push_back({p.origin + Vec3(0, World::kPlayerExtents.y, 0),
                            static_cast<float>(k) * kPi / 8.0f});
    return path;
}

// Takes the drawing out of a loaded World for as long as it lives.
class NoDrawing {
public:
    explicit NoDrawing(World& world) : world_(world), base_(world.displayListBase) {
        world.displayListBase = 0;
        for (int32_t i = 0; i < world.faceCount; ++i) {
            materials_.push_back(world.faces[i] ? world.faces[i]->material : nullptr);
            if (world.faces[i]) world.faces[i]->material = nullptr;
        }
    }
    ~NoDrawing() {
        world_.displayListBase = base_;
        for (int32_t i = 0; i < world_.faceCount; ++i)
            if (world_.faces[i]) world_.faces[i]->material = materials_[static_cast<size_t>(i)];
    }
    NoDrawing(const NoDrawing&) = delete;
    NoDrawing& operator=(const NoDrawing&) = delete;

private:
    World& world_;
    GLuint base_;
    std::vector<Material*> materials_;
};

void Frames(benchmark::State& state, const BenchMap& subject, bool drawing) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    const std::vector<Stop> path = PathOf(subject, *world);
    if (path.empty()) {
        state.SkipWithError("no camera path");
        return;
    }
    const int w = plat::headless::ClientWidth(), h = plat::headless::ClientHeight();
    OglMgr::Get().SetPerspective(w, h, static_cast<float>(w) / static_cast<float>(h));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    Camera camera;
    double faces = 0, triangles = 0;
    auto frame = [&](const Stop& s) {
        camera.SetAngles(0, s.yaw, 0);
        camera.SetPosition(s.eye);
        camera.UpdateVectors();
        Mat4 view;
        if (drawing) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(camera.GetViewMatrix(view).Data());
        world->Render(16, camera.position, 0);
        glPopMatrix();
        TextMgr::Get().Render(16);
        if (drawing) glFinish();
        faces += world->statFaces;
        triangles += world->statTriangles;
    };
    auto run = [&] {
        for (auto _ : state)
            for (const Stop& s : path) frame(s);
    };
    if (drawing) {
        run();
    } else {
        NoDrawing quiet(*world);
        run();
    }
    const double frames = static_cast<double>(path.size()) * static_cast<double>(state.iterations());
    state.counters["frame_s"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["faces"] = faces / frames;
    state.counters["triangles"] = triangles / frames;
    state.counters["frames"] = static_cast<double>(path.size());
}

void WholeFrame(benchmark::State& state, const BenchMap& subject) { Frames(state, subject, true); }
void WalkAndCulling(benchmark::State& state, const BenchMap& subject) { Frames(state, subject, false); }

BENCHMARK_CAPTURE(WholeFrame, default, bench::DefaultMap())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WalkAndCulling, default, bench::DefaultMap())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeFrame, big, bench::BigMap())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WalkAndCulling, big, bench::BigMap())->Unit(benchmark::kMicrosecond);

}  // namespace
