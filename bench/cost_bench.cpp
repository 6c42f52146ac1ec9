// Work that was once the square of its input, timed: the compile of the
// default map's description, and the box trace through a leaf whose 20000
// brush entries all name one brush of 20000 sides (a few side tests per
// side of the map, not 20000 x 20000). The tests check what they produce;
// the time is measured here.
//
//   build/bench/orv_bench --benchmark_filter=Cost
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mapc/compiler.h"
#include "mapc/description.h"
#include "support/many_sided_brush.h"
#include "world/movement_maps.h"

namespace {

void CostCompileDefaultMap(benchmark::State& state) {
    mapc::MapDesc desc;
    std::string error;
    if (!mapc::ParseDescriptionFile(std::string(ORV_BENCH_SOURCE_DIR) + "/tools/mapc/maps/T8dm6.txt", &desc, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        mapc::BspFile file = mapc::Compile(desc);
        benchmark::DoNotOptimize(file);
    }
}

void CostTraceManySidedBrush(benchmark::State& state) {
    movetest::Scene s;
    if (!s.Build({movetest::Floor()}, {0, 46, 0})) {
        state.SkipWithError("the floor map did not load");
        return;
    }
    World& w = s.world;
    int32_t solid = -1;
    for (int32_t b = 0; b < Count(w.level().brushes) && solid < 0; ++b)
        if (w.materials().materials[w.level().brushes[b].texture].IsSolid()) solid = b;
    MakeManySidedBrush(w.MutableLevel(), solid);
    for (auto _ : state) {
        TraceResult r{1, Vec3(0, 0, 0)};
        w.CheckLeaf(0, {0, 100, 0}, {0, 0, 0}, r);
        w.CheckNode(0, {0, 100, 0}, {0, 0, 0}, r);
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

BENCHMARK(CostCompileDefaultMap)->Unit(benchmark::kMillisecond);
BENCHMARK(CostTraceManySidedBrush)->Unit(benchmark::kMillisecond);
