// Frames along fixed camera paths. WholeFrame draws whole frames as the
// viewer draws them (clear, view matrix, World::Render, overlay, and waiting
// for the driver to finish) with both renderers of the World side by side,
// stop after stop: from the static buffers made at load, the opaque faces
// near to far in groups (useStaticBuffers, what the viewer does), and face
// by face from the display lists and client arrays in the walk's order (the
// baseline). The two frames of a stop run back to back, in turns first, so
// that whatever else the machine does weighs on both alike. WalkAndCulling
// times the walk and culling of World::Render alone. One iteration is the
// whole path; frame_s is the mean wall time of one frame, in seconds. A
// drawn frame is brightened by the World's frame factor before the overlay,
// as the viewer's is.
//
// WholeFrame also checks, outside the timed frames, that both renderers
// count the same faces, triangles and patches at every stop, and compares
// the pixels and depths of both at a dozen stops of the path.
//
// FillFloor is what a frame cannot go below at the window's size: clear,
// one full-screen quad of a light map times a trilinear DXT1 texture
// (repeated as a wall repeats its texture), swap, and the wait for the
// driver. frame_s is its mean wall time.
//
// For the walk alone the loaded World is drawn face by face with its
// drawing taken out: no display lists and no materials, so every face is a
// listable face whose list call is skipped. What is left is exactly the
// renderer's own work: the frustum, the eye's leaf, the tree walk, the
// visibility and box tests, the face sets, the statistics and the overlay
// text.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bigmap/big_map.h"
#include "engine/frame_brightness.h"
#include "engine/ogl_mgr.h"
#include "gfx/gl_extensions.h"
#include "platform/platform.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "render/face.h"
#include "render/face_batches.h"

namespace {

using bench::BenchMap;
using Clock = std::chrono::steady_clock;

struct Stop {
    Vec3 eye;  // World frame (y up)
    float yaw;
};

std::vector<Stop> FromFile(const std::vector<bigmap::CameraStop>& stops) {
    std::vector<Stop> path;
    for (const bigmap::CameraStop& s : stops) path.push_back({Vec3(s.position.x, s.position.z, -s.position.y), s.yaw});
    return path;
}

// The large map: bigmap's path through every room. The open map: its path
// along the rows. The default map: a turn on the spot at every spawn point,
// at eye height.
std::vector<Stop> PathOf(const BenchMap& subject, const World& world) {
    const std::string label = subject.label;
    if (label == "big") return FromFile(bigmap::CameraPath(bigmap::GridOptions(), 2));
    if (label == "open") return FromFile(bigmap::OpenCameraPath());
    std::vector<Stop> path;
    for (const SpawnPoint& p : world.level().spawnPoints)
        for (int k = 0; k < 16; ++k)
            path.push_back({p.origin + Vec3(0, World::kPlayerExtents.y, 0), static_cast<float>(k) * kPi / 8.0f});
    return path;
}

// Takes the drawing out of a loaded World for as long as it lives: frames
// face by face, whose plain faces call empty display lists.
class NoDrawing {
public:
    explicit NoDrawing(World& world)
        : world_(world), base_(world.renderer().displayListBase), buffers_(world.UseStaticBuffers()) {
        empty_ = world.renderer().faceCount > 0 ? glGenLists(world.renderer().faceCount) : 0;
        world.MutableRenderer().displayListBase = empty_;
        world.SetUseStaticBuffers(false);
        for (int32_t i = 0; i < world.renderer().faceCount; ++i) {
            materials_.push_back(world.renderer().faces[i] ? world.renderer().faces[i]->material : nullptr);
            if (world.renderer().faces[i]) world.renderer().faces[i]->material = nullptr;
        }
    }
    ~NoDrawing() {
        if (empty_ != 0) glDeleteLists(empty_, world_.renderer().faceCount);
        world_.MutableRenderer().displayListBase = base_;
        world_.SetUseStaticBuffers(buffers_);
        for (int32_t i = 0; i < world_.renderer().faceCount; ++i)
            if (world_.renderer().faces[i]) world_.renderer().faces[i]->material = materials_[static_cast<size_t>(i)];
    }
    NoDrawing(const NoDrawing&) = delete;
    NoDrawing& operator=(const NoDrawing&) = delete;

private:
    World& world_;
    GLuint base_, empty_ = 0;
    bool buffers_;
    std::vector<Material*> materials_;
};

struct Counts {
    int32_t faces = 0, triangles = 0, patches = 0;
    bool operator==(const Counts&) const = default;
};

// Frames of one World from a camera on the headless window.
class Frames {
public:
    explicit Frames(World& world)
        : world_(world), width_(plat::headless::ClientWidth()), height_(plat::headless::ClientHeight()) {
        OglMgr::Get().SetPerspective(width_, height_, static_cast<float>(width_) / static_cast<float>(height_));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // One frame from the stop with the given renderer, the animation clock
    // advanced by ms; its wall time in seconds, glFinish included when
    // drawing.
    double Draw(const Stop& s, bool buffers, uint32_t ms, bool drawing = true) {
        world_.SetUseStaticBuffers(buffers);
        const Clock::time_point start = Clock::now();
        camera_.SetAngles(0, s.yaw, 0);
        camera_.SetPosition(s.eye);
        camera_.UpdateVectors();
        // The clock goes on from the World's last frame (0 at its load).
        const FrameView view = ViewOf(camera_, OglMgr::Get().projection, world_.renderer().animationClock + ms);
        if (drawing) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(view.view.Data());
        last_ = world_.Render(view);
        glPopMatrix();
        if (drawing) BrightenFrame(world_.FrameBrightness());
        TextMgr::Get().Render(ms);
        submitted_ = std::chrono::duration<double>(Clock::now() - start).count();
        if (drawing) glFinish();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Of the last frame, the time until everything was handed to the driver.
    double Submitted() const { return submitted_; }
    Counts Last() const { return {last_.faces, last_.triangles, last_.patches}; }

    // The frame's colours and depths.
    struct Picture {
        std::vector<uint8_t> rgba;
        std::vector<uint32_t> depth;
    };
    Picture Grab() const {
        Picture p;
        p.rgba = ReadPixelsRGBA(0, 0, width_, height_);
        p.depth.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, p.depth.data());
        return p;
    }
    int Pixels() const { return width_ * height_; }

private:
    World& world_;
    Camera camera_;
    int width_, height_;
    double submitted_ = 0;
    FrameStats last_;
};

void WholeFrame(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    const std::vector<Stop> path = PathOf(subject, *world);
    if (path.empty()) {
        state.SkipWithError("no camera path");
        return;
    }
    if (!world->renderer().staticGeometry || !world->renderer().faceBatches) {
        state.SkipWithError("no static buffers (the driver has no buffer objects?)");
        return;
    }
    Frames frames(*world);

    double buffered = 0, baseline = 0, submitBuffered = 0, submitBaseline = 0, faces = 0, triangles = 0, groups = 0,
           draws = 0, alone = 0, passes = 0, sets = 0;
    int32_t mostFaces = 0, mostTriangles = 0, mismatches = 0;
    bool baselineFirst = true;
    for (auto _ : state) {
        for (const Stop& s : path) {
            // Both renderers from the stop, in turns first.
            Counts counts[2];
            for (int k = 0; k < 2; ++k) {
                const bool buffers = (k == 0) != baselineFirst;
                (buffers ? buffered : baseline) += frames.Draw(s, buffers, 16);
                (buffers ? submitBuffered : submitBaseline) += frames.Submitted();
                counts[buffers ? 1 : 0] = frames.Last();
                if (!buffers) continue;
                passes += world->renderer().staticGeometry->Passes();
                groups += world->renderer().faceBatches->LastGroupsDrawn();
                sets += world->renderer().faceBatches->LastSetsDrawn();
                draws += world->renderer().staticGeometry->DrawCalls();
                alone += world->renderer().faceBatches->LastFacesAlone();
            }
            baselineFirst = !baselineFirst;
            if (!(counts[0] == counts[1])) ++mismatches;
            faces += counts[1].faces;
            triangles += counts[1].triangles;
            mostFaces = std::max(mostFaces, counts[1].faces);
            mostTriangles = std::max(mostTriangles, counts[1].triangles);
        }
    }
    const double n = static_cast<double>(path.size()) * static_cast<double>(state.iterations());

    // Pixels and depths of both renderers at a dozen stops, at one clock
    // (after the timed loop).
    int64_t differingPixels = 0, differingDepths = 0;
    int compared = 0;
    const size_t step = std::max<size_t>(1, path.size() / 12);
    for (size_t i = 0; i < path.size(); i += step, ++compared) {
        frames.Draw(path[i], false, 16);
        const Frames::Picture before = frames.Grab();
        frames.Draw(path[i], true, 0);
        const Frames::Picture after = frames.Grab();
        for (size_t p = 0; p < before.depth.size(); ++p) {
            differingDepths += before.depth[p] != after.depth[p];
            differingPixels += !std::equal(&before.rgba[4 * p], &before.rgba[4 * p] + 3, &after.rgba[4 * p]);
        }
    }
    world->SetUseStaticBuffers(true);

    state.counters["frame_s"] = buffered / n;
    state.counters["baseline_frame_s"] = baseline / n;
    state.counters["submit_s"] = submitBuffered / n;
    state.counters["baseline_submit_s"] = submitBaseline / n;
    state.counters["ratio"] = baseline > 0 ? buffered / baseline : 0;
    state.counters["frames"] = static_cast<double>(path.size());
    state.counters["faces"] = faces / n;
    state.counters["triangles"] = triangles / n;
    state.counters["most_faces"] = mostFaces;
    state.counters["most_triangles"] = mostTriangles;
    state.counters["counter_mismatches"] = mismatches;
    state.counters["groups"] = groups / n;
    state.counters["draw_calls"] = draws / n;
    state.counters["passes"] = passes / n;
    state.counters["sets"] = sets / n;
    state.counters["width"] = plat::headless::ClientWidth();
    state.counters["height"] = plat::headless::ClientHeight();
    state.counters["faces_alone"] = alone / n;
    state.counters["compared_frames"] = compared;
    // Parts per million of the compared frames' pixels.
    state.counters["differing_pixels_ppm"] = 1e6 * static_cast<double>(differingPixels) / (compared * frames.Pixels());
    state.counters["differing_depths"] = static_cast<double>(differingDepths);
}

void WalkAndCulling(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    World* world = bench::LoadedWorld(state, subject);
    if (!world) return;
    const std::vector<Stop> path = PathOf(subject, *world);
    if (path.empty()) {
        state.SkipWithError("no camera path");
        return;
    }
    Frames frames(*world);
    double seconds = 0, faces = 0, triangles = 0;
    {
        NoDrawing quiet(*world);
        for (auto _ : state)
            for (const Stop& s : path) {
                seconds += frames.Draw(s, false, 16, false);
                faces += frames.Last().faces;
                triangles += frames.Last().triangles;
            }
    }
    const double n = static_cast<double>(path.size()) * static_cast<double>(state.iterations());
    state.counters["frame_s"] = seconds / n;
    state.counters["faces"] = faces / n;
    state.counters["triangles"] = triangles / n;
    state.counters["frames"] = static_cast<double>(path.size());
}

// A texture of noise, so that no block compresses to one colour.
GLuint NoiseTexture(int size, GLenum internalFormat, bool mipmaps) {
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    uint32_t seed = 12345;
    for (uint8_t& c : rgb) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(96 + (seed >> 26));
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(internalFormat), size, size, GL_RGB, GL_UNSIGNED_BYTE,
                          rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void FillFloor(benchmark::State& state) {
    if (!bench::EnsureBenchContext() || !glx::ActiveTexture || !glx::ClientActiveTexture) {
        state.SkipWithError("no headless OpenGL context with two texture units");
        return;
    }
    const int width = plat::headless::ClientWidth(), height = plat::headless::ClientHeight();
    const GLuint lightmap = NoiseTexture(128, GL_RGB8, false);
    const GLuint texture = NoiseTexture(256, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, true);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        glx::ActiveTexture(unit);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, unit == GL_TEXTURE0 ? lightmap : texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    // The texture some 2 texels a pixel across the screen, as on a wall
    // seen from a few steps; the light map over the whole screen.
    const float repeat = static_cast<float>(width) / 128.0f;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float texCoords[4][2];
    for (int k = 0; k < 4; ++k) {
        texCoords[k][0] = corners[k][0] * repeat;
        texCoords[k][1] = corners[k][1] * repeat * static_cast<float>(height) / static_cast<float>(width);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        glx::ClientActiveTexture(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, unit == GL_TEXTURE0 ? &corners[0][0] : &texCoords[0][0]);
    }
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        plat::SwapBuffers();
        glFinish();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++frames;
    }
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glx::ClientActiveTexture(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glx::ActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDeleteTextures(1, &lightmap);
    glDeleteTextures(1, &texture);
    state.counters["frame_s"] = frames > 0 ? seconds / static_cast<double>(frames) : 0;
    state.counters["width"] = width;
    state.counters["height"] = height;
}

BENCHMARK(FillFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK_CAPTURE(WholeFrame, default, bench::DefaultMap())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WalkAndCulling, default, bench::DefaultMap())->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WholeFrame, big, bench::BigMap())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WalkAndCulling, big, bench::BigMap())->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WholeFrame, open, bench::OpenMap())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WalkAndCulling, open, bench::OpenMap())->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
