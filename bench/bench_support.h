// What the benchmarks share: the maps and their run-time trees, a World
// kept loaded between benchmarks, the images a map names, the sizes the
// memory budget is made of, and the process's resident memory.
//
// Paths inside a tree are relative (the viewer opens "textures/...",
// "scripts/..."), so every benchmark first enters the tree of its map; the
// game folder's are names of the file system, which the benchmarks of it
// set up (GameFolder).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/world.h"

namespace bench {

struct BenchMap {
    const char* label;  // "default", "big" or "open"
    std::string tree;   // the run-time tree the map is loaded from
    std::string map;    // the map path inside the tree
};

BenchMap DefaultMap();
BenchMap BigMap();
// The open grid in other compilers' style, in the large map's tree.
BenchMap OpenMap();
// The large map as a game folder (the target bench_game): tree is the
// folder, one deflated archive holding the map, the scripts and every image
// as JPEG; map is the name inside it.
BenchMap BigGameMap();

// For its lifetime the file system holds the game folder of subject alone
// (the working directory as plain paths again after), and the headless
// context is current. ok() false after SkipWithError when either fails.
class GameFolder {
public:
    GameFolder(benchmark::State& state, const BenchMap& subject);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Makes the headless context current and enters the map's tree. False, with
// the benchmark skipped and the reason given, when either fails or the map
// is not there (the large map is written by the bench_data target).
bool Enter(benchmark::State& state, const BenchMap& subject);
// The headless context at the benchmarks' window size (ORV_BENCH_SIZE, as
// WIDTHxHEIGHT, else 800 x 600).
bool EnsureBenchContext();

// The World of the map, loaded on first use and kept for later benchmarks
// (one map at a time). Null after SkipWithError when the load fails.
World* LoadedWorld(benchmark::State& state, const BenchMap& subject);
// Drops the kept World (before measuring a load from nothing).
void DropWorld();
// Loads of a map by the benchmarks of this process (the peak memory of a
// load is only worth measuring in a process that has not loaded one yet).
void NoteLoad();
int LoadsSoFar();

// Turns the driver's texture compression extensions off for its lifetime
// (when on is true), as on a driver that has none.
class CompressionOff {
public:
    explicit CompressionOff(bool on);
    ~CompressionOff();
    CompressionOff(const CompressionOff&) = delete;
    CompressionOff& operator=(const CompressionOff&) = delete;

private:
    bool on_, arb_ = false, s3tc_ = false;
};

// The texture names of the map's texture lump, in lump order.
std::vector<std::string> TextureNames(const std::string& map);
// The names a load looks up in the scripts: those without an image file.
std::vector<std::string> ShaderNames(const std::string& map);
// The files of the scripts folder, as "scripts/<name>", in listing order.
std::vector<std::string> ScriptPaths();

// Every image file a load of the map reads, in load order, as many times as
// it is read: the plain textures, and the stage images (map, animMap frames,
// sky boxes) of the shaders the scripts define for the other names; each
// under the name the load finds it by in the file system.
std::vector<std::string> NamedImages(const std::string& map);

// Bytes of the pixels of an image with its whole mipmap chain (down to
// 1 x 1), as uploaded without compression. 0 when the file is unreadable.
uint64_t DecodedWithMipmaps(const std::string& image);
// The same for one light-map page.
uint64_t LightmapWithMipmaps();
int32_t LightmapCount(const std::string& map);
uint64_t FileSize(const std::string& path);
// Bytes of a map file, on disk or in the file system (World::ReadMapFile).
uint64_t MapFileBytes(const std::string& map);

// Resident memory of this process now, and its peak since the last reset
// (Linux: /proc/self/status; the reset writes 5 to /proc/self/clear_refs).
uint64_t ResidentBytes();
uint64_t PeakResidentBytes();
bool ResetPeakResident();

constexpr double kMiB = 1024.0 * 1024.0;

// Milliseconds of a duration, and a counter of milliseconds per load (the
// sum over the iterations, shown per iteration).
inline double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline benchmark::Counter PerLoad(double ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); }

// The body of a peak-memory benchmark: one load of the map from an empty
// World in a process that has loaded no map before (else a skip naming
// filter, the benchmark to run alone), its resident memory before and at
// its peak, and the budget's figures: the map file, the pixels of its
// textures and light maps with their mipmap chains, plus 64 MiB. The
// figures are read after the load, so that their reading leaves no freed
// memory for the load to reuse.
void MeasureLoadMemory(benchmark::State& state, const BenchMap& subject, const char* filter);

}  // namespace bench
