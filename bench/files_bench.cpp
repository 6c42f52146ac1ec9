// The file system's archive reader on an archive written here: opening one
// of 65,535 entries (the most a ZIP end record counts), a name look-up in
// it (through the normalised-name index), the inflation of a deflated
// entry, and a read through a FileSystem of loose folder and archive. And
// the texture archives' reader (IZipFile) on 65,535 stored entries: its
// open, and a pass that looks every name up, as an archive loader does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/deflate_bytes.h"
#include "files/file_system.h"
#include "files/zip_file.h"
#include "image/zip_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace ziptest;

// The archives, written once per process.
struct Fixture {
    TempDir dir{false};
    std::string many = dir.Path() + "/many.zip";
    std::string stored = dir.Path() + "/stored.zip";  // the same names, every entry stored
    std::vector<std::string> names;
    Fixture() {
        std::vector<Item> items;
        char name[40];
        for (int i = 0; i < 65534; ++i) {  // and the map: 65,535 entries
            std::snprintf(name, sizeof name, "textures/d%03d/F%05d.tga", i % 512, i);
            names.push_back(name);
            items.push_back(DosFile(name, std::to_string(i)));
        }
        // A map-like entry: 8 MiB that deflate shrinks about four times.
        std::string map;
        uint32_t seed = 1;
        while (map.size() < (8u << 20)) {
            seed = seed * 1664525u + 1013904223u;
            map.append(1 + (seed >> 28), static_cast<char>('a' + (seed >> 24) % 16));
        }
        Item deflated = DosFile("maps/big.bsp", map);
        deflated.method = 8;
        deflated.payload = RawDeflate(map, 6);
        items.push_back(deflated);
        dir.Write("many.zip", Build(items));
        dir.Write("textures/loose/Wall.tga", "loose");
        items.pop_back();
        items.push_back(DosFile("maps/small.bsp", "IBSP"));
        dir.Write("stored.zip", Build(items));
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void ArchiveOpen(benchmark::State& state) {
    Fixture& f = Data();
    size_t entries = 0;
    for (auto _ : state) {
        Archive a;
        benchmark::DoNotOptimize(a.Open(f.many));
        entries = a.Entries().size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void ArchiveFind(benchmark::State& state) {
    Fixture& f = Data();
    Archive a;
    a.Open(f.many);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.Find(f.names[i]));
        i = (i + 7919) % f.names.size();
    }
}

void ArchiveInflate(benchmark::State& state) {
    Fixture& f = Data();
    Archive a;
    a.Open(f.many);
    const Archive::Entry* e = a.Find("maps/big.bsp");
    if (!e) {
        state.SkipWithError("no archive");
        return;
    }
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(a.Extract(*e, out));
    state.SetBytesProcessed(static_cast<int64_t>(e->uncompressedSize) * state.iterations());
}

// A loose file found through the directory cache, then read.
void FileSystemReadLoose(benchmark::State& state) {
    Fixture& f = Data();
    FileSystem fs;
    fs.AddFolder(f.dir.Path());
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(fs.Read("TEXTURES/loose/wall.TGA", out));
}

// An archived name: the loose folder's cache misses first.
void FileSystemReadArchived(benchmark::State& state) {
    Fixture& f = Data();
    FileSystem fs;
    fs.AddFolder(f.dir.Path());
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(fs.Read("textures/d100/f00100.tga", out));
}

void IZipFileOpen(benchmark::State& state) {
    Fixture& f = Data();
    size_t entries = 0;
    for (auto _ : state) {
        IZipFile zip;
        benchmark::DoNotOptimize(zip.Open(f.stored.c_str()));
        entries = static_cast<size_t>(zip.GetFileCount());
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// Every name of the archive looked up once.
void IZipFileLookupPass(benchmark::State& state) {
    Fixture& f = Data();
    IZipFile zip;
    zip.Open(f.stored.c_str());
    for (auto _ : state)
        for (const std::string& name : f.names) benchmark::DoNotOptimize(zip.Find(name.c_str()));
    state.counters["lookups"] = static_cast<double>(f.names.size());
}

}  // namespace

BENCHMARK(IZipFileOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(IZipFileLookupPass)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveFind);
BENCHMARK(ArchiveInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(FileSystemReadLoose);
BENCHMARK(FileSystemReadArchived);
