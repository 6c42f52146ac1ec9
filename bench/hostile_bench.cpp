// Hostile maps at the size of a real attack (about 340 KB each): every kind
// of sharing, ordering and nesting of records that once made a load or a
// frame cost the square of the file, and the worst map of each kind that
// the file's budgets still let through. For each: the time and the peak
// memory of its load (whether it loads or is refused), and the time of a few
// frames (walk, trace and drawing) of what loaded.
//
//   build/bench/orv_bench --benchmark_filter=Hostile/fans     # one case a process: its peak is its own
//
// Nothing here fails on a slow machine; the figures are the point.
#include <GL/gl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "mapc/bsp_writer.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "view/camera.h"
#include "collision/player_body.h"
#include "world/world.h"

namespace {

using Clock = std::chrono::steady_clock;

bsp::Vertex Vert(float x, float y, float z) {
    bsp::Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = 1;
    return v;
}

bsp::FaceRecord Face(int32_t type, int32_t vertex, int32_t count) {
    bsp::FaceRecord f{};
    f.type = type;
    f.texture = 0;
    f.lightmap = -1;
    f.vertex = vertex;
    f.vertexCount = count;
    f.normal[2] = 1;
    return f;
}

bsp::Leaf LeafOf(int32_t firstFace, int32_t faces, int32_t firstBrush, int32_t brushes) {
    bsp::Leaf l{};
    for (int a = 0; a < 3; ++a) {
        l.mins[a] = -4096;
        l.maxs[a] = 4096;
    }
    l.leafFace = firstFace;
    l.leafFaceCount = faces;
    l.leafBrush = firstBrush;
    l.leafBrushCount = brushes;
    return l;
}

// What every map needs besides the hostile part: a texture, a light map,
// a plane, a solid box brush under the origin. The caller adds faces,
// nodes, leafs and leaf lists.
mapc::BspFile Base() {
    mapc::BspFile f;
    f.SetEntities(
        "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n}\n");
    f.AddTexture("test/solid", 0, 1);
    f.AddLightmapFilled(64, 64, 64);
    f.AddPlane(0, 0, 1, 0);
    const int32_t side = f.Count<bsp::BrushSide>(bsp::kBrushSides);
    const float planes[6][4] = {{1, 0, 0, 512},  {-1, 0, 0, 512}, {0, 1, 0, 512},
                                {0, -1, 0, 512}, {0, 0, 1, 0},    {0, 0, -1, 64}};
    for (const auto& p : planes) f.AddBrushSide(f.AddPlane(p[0], p[1], p[2], p[3]), 0);
    f.AddBrush(side, 6, 0);
    return f;
}

// The four corners of a unit square and one mesh index, for faces of 4
// vertices from 0.
void AddUnitSquare(mapc::BspFile& f) {
    for (int32_t i = 0; i < 4; ++i) f.AddVertex(Vert(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0));
    f.AddMeshVert(0);
}

// One node over two leafs that list the given faces and every brush.
void OneNode(mapc::BspFile& f, int32_t faces) {
    f.AddNode(bsp::Node{0, {-1, -2}, {0, 0, 0}, {0, 0, 0}});
    for (int32_t i = 0; i < faces; ++i) f.AddLeafFace(i);
    f.AddLeafBrush(0);
    f.AddLeaf(LeafOf(0, faces, 0, 1));
    f.AddLeaf(LeafOf(0, 0, 0, 1));
}

// Fans over one shared vertex range: n faces, each over the same v vertices.
mapc::BspFile SharedFans(int32_t n, int32_t v) {
    mapc::BspFile f = Base();
    for (int32_t i = 0; i < v; ++i) f.AddVertex(Vert(static_cast<float>(i % 64), static_cast<float>(i / 64), 0));
    f.AddMeshVert(0);
    for (int32_t i = 0; i < n; ++i) f.AddFace(Face(1, 0, v));
    OneNode(f, n);
    return f;
}

// Polygons naming one run of `indices` indices over 64 vertices: n faces.
mapc::BspFile SharedRuns(int32_t n, int32_t indices) {
    mapc::BspFile f = Base();
    for (int32_t i = 0; i < 64; ++i) f.AddVertex(Vert(static_cast<float>(i % 8), static_cast<float>(i / 8), 0));
    for (int32_t i = 0; i < indices; ++i) f.AddMeshVert(i % 64);
    for (int32_t i = 0; i < n; ++i) {
        bsp::FaceRecord r = Face(1, 0, 64);
        r.meshVert = 0;
        r.meshVertCount = indices;
        f.AddFace(r);
    }
    OneNode(f, n);
    return f;
}

// l leafs that all list the same k leaf-face entries (over 16 quads).
mapc::BspFile SharedFaceLists(int32_t leafs, int32_t k) {
    mapc::BspFile f = Base();
    AddUnitSquare(f);
    for (int32_t i = 0; i < 16; ++i) f.AddFace(Face(1, 0, 4));
    for (int32_t i = 0; i < k; ++i) f.AddLeafFace(i % 16);
    f.AddLeafBrush(0);
    // A chain of nodes, each with one of the leafs on its back.
    for (int32_t i = 0; i < leafs; ++i) {
        const int32_t next = i + 1 < leafs ? i + 1 : -1;
        f.AddNode(bsp::Node{0, {next, -(i + 1)}, {0, 0, 0}, {0, 0, 0}});
        f.AddLeaf(LeafOf(0, k, 0, 1));
    }
    return f;
}

// n nodes whose two children are both the next node (a walk that trusted
// the records would make 2^n visits), the last one's both the same leaf.
mapc::BspFile SharedChildren(int32_t n) {
    mapc::BspFile f = Base();
    AddUnitSquare(f);
    f.AddFace(Face(1, 0, 4));
    f.AddLeafFace(0);
    f.AddLeafBrush(0);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = i + 1 < n ? i + 1 : -1;
        f.AddNode(bsp::Node{0, {next, next}, {0, 0, 0}, {0, 0, 0}});
    }
    f.AddLeaf(LeafOf(0, 1, 0, 1));
    return f;
}

// Nodes stored children first, one leaf per node, in one chain.
mapc::BspFile ReversedChain(int32_t n) {
    mapc::BspFile f = Base();
    AddUnitSquare(f);
    f.AddFace(Face(1, 0, 4));
    f.AddLeafFace(0);
    f.AddLeafBrush(0);
    // Node 0 is the root; its child is node n - 1, whose child is n - 2, ...
    f.AddNode(bsp::Node{0, {n - 1, -1}, {0, 0, 0}, {0, 0, 0}});
    for (int32_t i = 1; i < n; ++i) f.AddNode(bsp::Node{0, {i - 1 > 0 ? i - 1 : -1, -(i + 1)}, {0, 0, 0}, {0, 0, 0}});
    for (int32_t i = 0; i <= n; ++i) f.AddLeaf(LeafOf(0, i == 0 ? 1 : 0, 0, 1));
    return f;
}

// Leafs whose brush entries all name one brush of s sides: e entries.
mapc::BspFile ManySidedBrush(int32_t entries, int32_t sides) {
    mapc::BspFile f = Base();
    AddUnitSquare(f);
    f.AddFace(Face(1, 0, 4));
    const int32_t deep = f.AddPlane(0, 0, 1, 1e6f);  // everything lies behind it
    const int32_t first = f.Count<bsp::BrushSide>(bsp::kBrushSides);
    for (int32_t i = 0; i < sides; ++i) f.AddBrushSide(deep, 0);
    const int32_t brush = f.AddBrush(first, sides, 0);
    for (int32_t i = 0; i < entries; ++i) f.AddLeafBrush(brush);
    f.AddLeafFace(0);
    f.AddNode(bsp::Node{0, {-1, -2}, {0, 0, 0}, {0, 0, 0}});
    f.AddLeaf(LeafOf(0, 1, 0, entries));
    f.AddLeaf(LeafOf(0, 1, 0, entries));
    return f;
}

// Patches of 3 x 3 sharing one set of nine control points: n of them.
mapc::BspFile SharedPatches(int32_t n, int32_t extraVertices) {
    mapc::BspFile f = Base();
    for (int32_t i = 0; i < 9 + extraVertices; ++i)
        f.AddVertex(Vert(static_cast<float>(i % 3) * 16, static_cast<float>(i / 3 % 3) * 16, 0));
    f.AddMeshVert(0);
    for (int32_t i = 0; i < n; ++i) {
        bsp::FaceRecord r = Face(2, 0, 9);
        r.patchSize[0] = r.patchSize[1] = 3;
        f.AddFace(r);
    }
    OneNode(f, n);
    return f;
}

// Entities that each place a model naming every face and brush: m of them.
mapc::BspFile SharedModels(int32_t placements, int32_t faces) {
    mapc::BspFile f = Base();
    AddUnitSquare(f);
    for (int32_t i = 0; i < faces; ++i) f.AddFace(Face(1, 0, 4));
    OneNode(f, 1);
    struct Model {
        float mins[3], maxs[3];
        int32_t face, faceCount, brush, brushCount;
    };
    f.Append(bsp::kModels, Model{{-1, -1, -1}, {1, 1, 1}, 0, 1, 0, 1});
    f.Append(bsp::kModels, Model{{-1, -1, -1}, {1, 1, 1}, 0, faces, 0, 1});
    std::string text = f.Entities();
    for (int32_t i = 0; i < placements; ++i) text += "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n}\n";
    f.SetEntities(text);
    return f;
}

struct HostileCase {
    const char* name;
    std::function<mapc::BspFile()> make;
};

// Sizes chosen for files of about 340 KB (the light-map page is 48 KB of it).
const HostileCase kCases[] = {
    {"fans", [] { return SharedFans(2000, 2000); }},              // 4 M fan vertices: refused
    {"fans_within_budget", [] { return SharedFans(2800, 60); }},  // 168 000: just under the drawing budget
    {"runs", [] { return SharedRuns(2000, 20000); }},             // 40 M indices: refused
    {"runs_within_budget", [] { return SharedRuns(2500, 60); }},  // 150 000 indices
    {"face_lists", [] { return SharedFaceLists(3000, 50000); }},  // 150 M entries: refused
    {"face_lists_within_budget", [] { return SharedFaceLists(3000, 100); }},
    {"shared_children", [] { return SharedChildren(9000); }},
    {"reversed_chain", [] { return ReversedChain(4500); }},
    {"many_sided_brush", [] { return ManySidedBrush(20000, 20000); }},
    {"patches", [] { return SharedPatches(2800, 0); }},                   // refused
    {"patches_within_budget", [] { return SharedPatches(1150, 4600); }},  // 248 400 vertices, 54 per vertex
    {"models", [] { return SharedModels(3000, 2000); }},
};

void Hostile(benchmark::State& state, const HostileCase& c) {
    if (!EnsureGlContext()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    TempDir dir;
    const mapc::BspFile file = c.make();
    if (!file.WriteFile("h.bsp")) {
        state.SkipWithError("cannot write the map");
        return;
    }
    for (auto _ : state) {
        World world;
        const uint64_t before = bench::ResidentBytes();
        bench::ResetPeakResident();
        LogCapture cap;
        const auto t0 = Clock::now();
        const bool loaded = world.Load("h.bsp");
        const auto t1 = Clock::now();
        const uint64_t peak = bench::PeakResidentBytes();
        double frames = 0;
        if (loaded) {
            Camera camera;
            camera.freeFlight = false;
            world.PlaceCamera(camera);
            PlayerBody body;
            body.PlaceAt(camera.position);
            const auto f0 = Clock::now();
            for (int i = 0; i < 10; ++i) {
                camera.UpdateVectors();
                body.previousPosition = body.position;
                body.position = body.position - camera.walkBack * 4.0f;
                world.MoveCamera(body, 16);
                camera.SetPosition(body.position);
                const FrameView view = ViewOf(camera, OglMgr::Get().projection, 16 * static_cast<uint32_t>(i + 1));
                glMatrixMode(GL_MODELVIEW);
                glLoadMatrixf(view.view.Data());
                world.Render(view);
            }
            frames = std::chrono::duration<double, std::milli>(Clock::now() - f0).count() / 10;
            glLoadIdentity();
        }
        state.counters["file_KB"] = static_cast<double>(bench::FileSize("h.bsp")) / 1024;
        state.counters["loaded"] = loaded ? 1 : 0;
        state.counters["load_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["load_peak_MiB"] = static_cast<double>(peak - before) / bench::kMiB;
        state.counters["peak_MiB"] = static_cast<double>(peak) / bench::kMiB;
        state.counters["frame_ms"] = frames;
        const std::string& log = cap.Text();
        const size_t last = log.rfind('\n');
        state.SetLabel(log.substr(last == std::string::npos ? 0 : last + 1, 90));
    }
}

const bool kRegistered = [] {
    for (const HostileCase& c : kCases)
        benchmark::RegisterBenchmark((std::string("Hostile/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { Hostile(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
