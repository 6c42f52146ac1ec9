// Shader look-ups alone, against reading the scripts: every name a load of
// the map looks up, through the index the load uses and through the search
// of each file in turn that it replaces; and one plain read of every script
// file, as bytes and as the line-by-line pass of World::Grep.
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "bench_support.h"
#include "platform/platform.h"
#include "shader/script_index.h"
#include "shader/shader.h"

namespace {

using bench::BenchMap;

// A name no script holds: the per-file search reads every line for it.
constexpr const char* kAbsent = "textures/bench/absent_from_every_script";

void ScriptBytes(benchmark::State& state, const std::vector<std::string>& paths) {
    int64_t total = 0;
    for (const std::string& p : paths) total += static_cast<int64_t>(bench::FileSize(p));
    state.SetBytesProcessed(total * state.iterations());
    state.counters["script_MiB"] = total / bench::kMiB;
    state.counters["files"] = static_cast<double>(paths.size());
}

// Every script file read once, whole, into memory.
void ScriptsRead(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    const std::vector<std::string> paths = bench::ScriptPaths();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& p : paths) {
            std::ifstream in(p, std::ios::binary);
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
                bytes += static_cast<size_t>(in.gcount());
        }
        benchmark::DoNotOptimize(bytes);
    }
    ScriptBytes(state, paths);
}

// Every script file searched once by World::Grep, for a name none holds.
void ScriptsGrepPass(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    const std::vector<std::string> paths = bench::ScriptPaths();
    for (auto _ : state)
        for (const std::string& p : paths) benchmark::DoNotOptimize(World::Grep(p.c_str(), kAbsent));
    ScriptBytes(state, paths);
}

// The look-ups of one load, in lump order, through one index.
void LookupsIndexed(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    const std::vector<std::string> names = bench::ShaderNames(subject.map);
    size_t found = 0;
    for (auto _ : state) {
        ScriptIndex index;
        found = 0;
        for (const std::string& n : names) found += index.Find(n.c_str()) ? 1 : 0;
        state.counters["tokens"] = static_cast<double>(index.TokenCount());
    }
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["found"] = static_cast<double>(found);
    ScriptBytes(state, bench::ScriptPaths());
}

// The same look-ups, each listing the folder and reading file after file
// until one holds the name.
void LookupsPerFile(benchmark::State& state, const BenchMap& subject) {
    if (!bench::Enter(state, subject)) return;
    const std::vector<std::string> names = bench::ShaderNames(subject.map);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& n : names)
            for (const std::string& f : plat::ListDirectory(ScriptIndex::kScriptDir, "*.shader")) {
                const std::string path = std::string(ScriptIndex::kScriptDir) + "/" + f;
                if (World::Grep(path.c_str(), n.c_str()) > 0) {
                    ++found;
                    break;
                }
            }
    }
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["found"] = static_cast<double>(found);
    ScriptBytes(state, bench::ScriptPaths());
}

// The parser opened at every definition the look-ups found: seeking to the
// line the index knows, or reading every line before it again.
void ParserOpen(benchmark::State& state, const BenchMap& subject, bool seek) {
    if (!bench::Enter(state, subject)) return;
    std::vector<ScriptIndex::Hit> hits;
    ScriptIndex index;
    for (const std::string& n : bench::ShaderNames(subject.map))
        if (const ScriptIndex::Hit hit = index.Find(n.c_str())) hits.push_back(hit);
    for (auto _ : state)
        for (const ScriptIndex::Hit& hit : hits) {
            Shader::FileParser parser;
            benchmark::DoNotOptimize(parser.Open(hit.path, hit.line, seek ? hit.offset : -1));
            benchmark::DoNotOptimize(parser.ReadLine());
        }
    state.counters["definitions"] = static_cast<double>(hits.size());
}

BENCHMARK_CAPTURE(ScriptsRead, default, bench::DefaultMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptsRead, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptsGrepPass, default, bench::DefaultMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptsGrepPass, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookupsIndexed, default, bench::DefaultMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookupsIndexed, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookupsPerFile, default, bench::DefaultMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookupsPerFile, big, bench::BigMap())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParserOpen, big_seek, bench::BigMap(), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParserOpen, big_skip, bench::BigMap(), false)->Unit(benchmark::kMillisecond);

}  // namespace
