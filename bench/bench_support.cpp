// Shared pieces of the benchmarks (bench_support.h).
#include "bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/file_system.h"
#include "gfx/gl_extensions.h"
#include "image/image.h"
#include "platform/platform.h"
#include "shader/script_index.h"
#include "shader/script_text.h"
#include "support/gl_context.h"
#include "level/bsp_format.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset, so the fallback is used for both.
std::string FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// g_worldKey names the map held in g_world and stays empty until a load has succeeded, so
// LoadedWorld cannot mistake a World still being loaded for a finished one.
std::unique_ptr<World> g_world;
std::string g_worldKey;
int g_loads = 0;

// The stage images of the definition that starts at (or is first after)
// line of a script's text: "map" and "clampmap" images, "animMap" frames,
// and the six faces of each sky box that exists, each under the name the
// load finds it by (Image::FindFile).
void DefinitionImages(std::string_view script, int line, std::vector<std::string>& out) {
    std::istringstream in{std::string(script)};
    std::string text;
    for (int n = 1; n < line && std::getline(in, text); ++n) {}
    // Adds an entry whether or not the file is found, unlike the sky faces below, which are added
    // only when they exist.
    auto add = [&out](const std::string& name) {
        std::string file;
        Image::FindFile(name.c_str(), file);
        out.push_back(file);
    };
    // Depth of the braces: the definition opens to 1, a stage to 2, the stage's end returns to 1,
    // and the definition's end reaches 0 and stops the scan before the next definition. Only a
    // brace that is the first word of its line is counted.
    int level = 0;
    bool opened = false;
    while (std::getline(in, text)) {
        std::istringstream tokens(text);
        std::vector<std::string> t;
        for (std::string w; tokens >> w;) {
            // A comment is recognised only at the start of a word, so a double slash inside a path
            // does not cut the line short.
            if (w.rfind("//", 0) == 0) break;
            t.push_back(w);
        }
        if (t.empty()) continue;
        if (t[0] == "{") {
            ++level;
            opened = true;
        } else if (t[0] == "}") {
            if (--level <= 0 && opened) return;
        } else if ((script::EqualNoCase(t[0].c_str(), "map") || script::EqualNoCase(t[0].c_str(), "clampmap")) &&
                   t.size() > 1 && t[1][0] != '$') {
            // Names that begin with '$' were excluded by the test above, as they stand for
            // built-in images and not for files.
            add(t[1]);
        } else if (script::EqualNoCase(t[0].c_str(), "animMap")) {
            // Word 1 is the animation's frequency, so the frames start at word 2: "animMap 8 a.tga
            // b.tga" adds two images.
            for (size_t i = 2; i < t.size(); ++i) add(t[i]);
        } else if (script::EqualNoCase(t[0].c_str(), "skyParms")) {
            // Words 1 and 3 name the outer and inner box; word 2, the cloud height, is skipped. A
            // "-" means that there is no such box.
            for (size_t i : {size_t{1}, size_t{3}}) {
                if (i >= t.size() || t[i] == "-") continue;
                for (const char* side : {"_lt", "_rt", "_up", "_dn", "_ft", "_bk"}) {
                    const std::string face = t[i] + side;
                    std::string file;
                    if (Image::FindFile(
                            Image::HasPictureExtension(face.c_str()) ? face.c_str() : (face + ".tga").c_str(), file))
                        out.push_back(file);
                }
            }
        }
    }
}

// Sums the levels down to 1 x 1, halving each side with rounding down and holding it at 1 once it
// gets there. For 4 x 2 with 3 components: 24 + 6 + 3 = 33 bytes.
uint64_t WithMipmaps(uint64_t width, uint64_t height, uint64_t components) {
    uint64_t bytes = 0;
    for (;;) {
        bytes += width * height * components;
        if (width == 1 && height == 1) return bytes;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

}  // namespace

BenchMap DefaultMap() {
    return {"default", FromEnv("ORV_BENCH_DEFAULT_TREE", ORV_BENCH_DEFAULT_TREE), "map/T8dm6.bsp"};
}
// frame_bench.cpp picks the camera path by the labels "big" and "open"; a map with another label
// gets the turns at its spawn points.
BenchMap BigMap() { return {"big", FromEnv("ORV_BENCH_BIG_TREE", ORV_BENCH_BIG_TREE), "map/big.bsp"}; }
BenchMap OpenMap() { return {"open", FromEnv("ORV_BENCH_BIG_TREE", ORV_BENCH_BIG_TREE), "map/open.bsp"}; }

// The headless window's size: ORV_BENCH_SIZE as WIDTHxHEIGHT (the full-HD
// figures), else 800 x 600.
bool EnsureBenchContext() {
    int width = 800, height = 600;
    if (const char* size = std::getenv("ORV_BENCH_SIZE")) {
        int w = 0, h = 0;
        // Both numbers must be read and lie in 1 to 8192, or both defaults stay: "1920x1080" is
        // taken, while "1920" alone gives 800 x 600.
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
            width = w;
            height = h;
        }
    }
    return EnsureGlContext(width, height);
}

bool Enter(benchmark::State& state, const BenchMap& subject) {
    if (!EnsureBenchContext()) {
        state.SkipWithError("no headless OpenGL context");
        return false;
    }
    std::error_code ec;
    // This moves the whole process, and the map path tested next is relative to the new directory.
    // A relative tree would be resolved against whatever directory an earlier benchmark had
    // entered.
    fs::current_path(subject.tree, ec);
    if (ec || !fs::exists(subject.map)) {
        state.SkipWithError((subject.tree + "/" + subject.map + " is missing (build the bench_data target)").c_str());
        return false;
    }
    return true;
}

World* LoadedWorld(benchmark::State& state, const BenchMap& subject) {
    const std::string key = subject.tree + "/" + subject.map;
    if (g_world && g_worldKey == key) return g_world.get();
    // The old World goes before the new one is made, so two maps are never held here at once.
    // Pointers returned earlier for another map are invalid from here on.
    DropWorld();
    g_world = std::make_unique<World>();
    // Noted before the attempt, so that a failed load counts too: it may also have raised the
    // process's peak memory.
    NoteLoad();
    if (!g_world->Load(subject.map.c_str())) {
        // Nothing of a failed load is kept, so the next call for this map tries again.
        DropWorld();
        state.SkipWithError(("cannot load " + key + " (see log.txt)").c_str());
        return nullptr;
    }
    g_worldKey = key;
    return g_world.get();
}

void NoteLoad() { ++g_loads; }
int LoadsSoFar() { return g_loads; }

void DropWorld() {
    g_world.reset();
    g_worldKey.clear();
}

// The flags are saved even when on is false, because the destructor writes them back in either
// case. Objects that overlap must therefore end in reverse order of their making.
CompressionOff::CompressionOff(bool on) : on_(on) {
    GlExtensions& ext = GlExtensions::Get();
    arb_ = ext.gl_arb_texture_compression;
    s3tc_ = ext.gl_ext_texture_compression_s3tc;
    if (on_) ext.gl_arb_texture_compression = ext.gl_ext_texture_compression_s3tc = false;
}

CompressionOff::~CompressionOff() {
    GlExtensions& ext = GlExtensions::Get();
    ext.gl_arb_texture_compression = arb_;
    ext.gl_ext_texture_compression_s3tc = s3tc_;
}

std::vector<std::string> TextureNames(const std::string& map) {
    std::vector<std::string> names;
    std::vector<uint8_t> bytes;
    bsp::Header header;
    if (!World::ReadMapFile(map.c_str(), bytes) || bytes.size() < sizeof header) return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    const bsp::LumpEntry& lump = header.lumps[bsp::kTextures];
    // A negative length turns into a very large count here; the bounds test in the loop is what
    // ends the reading.
    const size_t count = static_cast<uint32_t>(lump.length) / sizeof(bsp::TexInfo);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(lump.offset) + i * sizeof(bsp::TexInfo);
        // A lump that runs past the end of the file yields the names of the entries that fit
        // whole.
        if (lump.offset < 0 || at + sizeof(bsp::TexInfo) > bytes.size()) break;
        bsp::TexInfo info;
        std::memcpy(&info, bytes.data() + at, sizeof info);
        // A name that fills its whole field has no terminating zero, hence the bounded length.
        names.emplace_back(info.name, strnlen(info.name, sizeof info.name));
    }
    return names;
}

std::vector<std::string> ShaderNames(const std::string& map) {
    std::vector<std::string> names;
    std::string file;
    // Names repeated in the lump are repeated in the result.
    for (const std::string& name : TextureNames(map))
        if (!Image::FindFile((name + ".tga").c_str(), file)) names.push_back(name);
    return names;
}

std::vector<std::string> ScriptPaths() {
    std::vector<std::string> paths;
    for (const std::string& f : plat::ListDirectory(ScriptIndex::kScriptDir, "*.shader"))
        paths.push_back(std::string(ScriptIndex::kScriptDir) + "/" + f);
    return paths;
}

std::vector<std::string> NamedImages(const std::string& map) {
    std::vector<std::string> images;
    ScriptIndex index;
    for (const std::string& name : TextureNames(map)) {
        std::string plain;
        // An image file wins over a script definition of the same name, by the same test as in
        // ShaderNames.
        if (Image::FindFile((name + ".tga").c_str(), plain)) {
            images.push_back(plain);
            continue;
        }
        // The hit gives the script's text and the line where DefinitionImages starts. A name with
        // neither a file nor a definition adds nothing.
        if (const ScriptIndex::Hit hit = index.Find(name.c_str())) DefinitionImages(hit.text, hit.line, images);
    }
    return images;
}

uint64_t DecodedWithMipmaps(const std::string& image) {
    uint32_t w = 0, h = 0, format = 0, size = 0;
    if (!Image::LoadInfo(image.c_str(), w, h, format, size)) return 0;
    return WithMipmaps(w, h, GetFormat(format));
}

uint64_t LightmapWithMipmaps() { return WithMipmaps(bsp::kLightmapSize, bsp::kLightmapSize, 3); }

int32_t LightmapCount(const std::string& map) {
    std::vector<uint8_t> bytes;
    bsp::Header header;
    if (!World::ReadMapFile(map.c_str(), bytes) || bytes.size() < sizeof header) return 0;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header.lumps[bsp::kLightmaps].length / bsp::kLampInfoBytes;
}

uint64_t MapFileBytes(const std::string& map) {
    std::vector<uint8_t> bytes;
    return World::ReadMapFile(map.c_str(), bytes) ? bytes.size() : 0;
}

BenchMap BigGameMap() { return {"big_jpeg", FromEnv("ORV_BENCH_GAME_DIR", ORV_BENCH_GAME_DIR), "maps/big.bsp"}; }

GameFolder::GameFolder(benchmark::State& state, const BenchMap& subject) {
    if (!EnsureGlContext()) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    // A working directory of the benchmarks' own, for log.txt.
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(ec), ec);
    FileSystem& files = FileSystem::Get();
    // Folders added earlier would otherwise still answer look-ups, and a file missing from the
    // subject's folder could go unnoticed.
    files.Clear();
    if (!files.AddFolder(subject.tree) || !files.Exists(subject.map)) {
        state.SkipWithError((subject.tree + ": no " + subject.map + " (build the bench_game target)").c_str());
        return;
    }
    ok_ = true;
}

// Runs after a failed set-up too, since the constructor returns normally with ok_ false. The
// process's working directory is not put back; Enter sets it for the benchmarks that need a tree.
GameFolder::~GameFolder() {
    FileSystem::Get().Clear();
    FileSystem::Get().AddWorkingDirectory();
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

namespace {
// The field is passed with its colon so that only the full name matches. The number parser skips
// the blanks and stops at the unit: "VmRSS:   2048 kB" gives 2048. A missing field or an
// unreadable file gives 0.
uint64_t StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, n, field) == 0) return std::strtoull(line.c_str() + n, nullptr, 10);
    return 0;
}
}  // namespace

uint64_t ResidentBytes() { return StatusKiB("VmRSS:") * 1024; }
uint64_t PeakResidentBytes() { return StatusKiB("VmHWM:") * 1024; }

void MeasureLoadMemory(benchmark::State& state, const BenchMap& subject, const char* filter) {
    if (LoadsSoFar() > 0) {
        const std::string why =
            std::string("another map was loaded first: run it alone (--benchmark_filter=") + filter + ")";
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        World world;
        const uint64_t before = ResidentBytes();
        // The kernel's peak covers the process's whole life, so without a reset just before the
        // load it could report memory used earlier.
        if (!ResetPeakResident()) {
            state.SkipWithError("cannot reset the peak resident size");
            return;
        }
        const bool loaded = world.Load(subject.map.c_str());
        // Read before Clear and before the budget's files are opened, so that nothing but the load
        // can raise it.
        const uint64_t peak = PeakResidentBytes();
        world.Clear();
        if (!loaded) {
            state.SkipWithError("the map did not load (see log.txt)");
            return;
        }
        state.counters["rss_before_MiB"] = before / kMiB;
        state.counters["peak_MiB"] = peak / kMiB;
        state.counters["load_peak_MiB"] = (peak - before) / kMiB;
    }
    uint64_t textures = 0;
    for (const std::string& image : NamedImages(subject.map)) textures += DecodedWithMipmaps(image);
    // Widened before multiplying, so the product is formed in 64 bits.
    const uint64_t lightmaps = static_cast<uint64_t>(LightmapCount(subject.map)) * LightmapWithMipmaps();
    const uint64_t mapBytes = MapFileBytes(subject.map);
    state.counters["map_MiB"] = mapBytes / kMiB;
    state.counters["textures_MiB"] = textures / kMiB;
    state.counters["lightmaps_MiB"] = lightmaps / kMiB;
    // For a 10 MiB map with 100 MiB of textures and 20 MiB of light maps the budget is 194.
    state.counters["budget_MiB"] = (mapBytes + textures + lightmaps) / kMiB + 64;
}

bool ResetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

}  // namespace bench
