#include "fuzz_support.h"

#include <unistd.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/gl_context.h"
#include "support/tga_bytes.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

std::string g_workDir;
bool g_verbose = false;

void RemoveWorkDir() {
    if (g_workDir.empty()) return;
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(ec), ec);
    fs::remove_all(g_workDir, ec);
}

// A w x h 24-bit image whose pixels are a simple gradient.
std::string PlainImage(uint16_t w, uint16_t h) {
    TgaHeader head;
    head.width = w;
    head.height = h;
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels += Bytes({x * 16, y * 16, 128});
    return Tga(head, pixels);
}

const char* const kFixtureScript = R"(// Shaders the seed maps name.
textures/liquid/water
{
	surfaceparm trans
	cull none
	{
		map textures/base/floor.tga
		blendfunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA
		tcMod scroll 0.04 0.02
		rgbGen wave sin 0.15 0.1 0 0.4
	}
}

textures/fuzz/anim
{
	cull back
	{
		animMap 2 a.tga b.tga
		tcGen environment
		blendfunc add
	}
	{
		map $lightmap
		tcGen lightmap
		blendfunc filter
	}
}

textures/common/clip
{
	surfaceparm nodraw
}

textures/fuzz/sky
{
	surfaceparm sky
	skyParms - 128 -
	{
		map $whiteimage
		alphaGen wave noise 0.5 0.5 0 1
		tcMod rotate 30
		tcMod scale 2 2
	}
}
)";

}  // namespace

const std::string& EnterWorkDir() {
    if (!g_workDir.empty()) return g_workDir;
    std::error_code ec;
    // In memory when the system offers it: a run rewrites its input file
    // millions of times, and a busy disk makes single writes take seconds.
    fs::path base = "/dev/shm";
    if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path(ec);
    std::string pattern = (base / "orv-fuzz-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) Fail("setup", "cannot make a temporary directory");
    g_workDir = pattern;
    if (::chdir(g_workDir.c_str()) != 0) Fail("setup", "cannot enter " + g_workDir);
    // Before anything logs: the log opens log.txt of the working directory.
    if (::symlink("/dev/null", "log.txt") != 0) Fail("setup", "cannot point log.txt at /dev/null");
    std::atexit(RemoveWorkDir);
    return g_workDir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    const fs::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("setup", "cannot write " + path);
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) Fail("setup", "cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Mat4 Projection() { return Mat4::Perspective(60.0, 1.0, 1.0, 10000.0); }

void EnsureContext() {
    static bool ready = false;
    if (ready) return;
    // Mesa's plain software rasterizer, unless the caller chose a driver: the
    // JIT of the default one compiles a new variant for each new state
    // combination, which is what hostile shaders produce all the time.
    ::setenv("GALLIUM_DRIVER", "softpipe", 0);
    // A small surface: hostile geometry may cover all of it, and every pixel
    // costs time in the software rasterizer.
    if (!EnsureGlContext(64, 64)) Fail("setup", "no headless OpenGL context");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(Projection().Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // The surface starts undefined; blending reads it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ready = true;
}

void WriteFixtures(bool withScripts) {
    WriteFile("textures/base/floor.tga", PlainImage(8, 8));
    WriteFile("textures/base/wall.tga", PlainImage(4, 8));
    WriteFile("a.tga", PlainImage(2, 2));
    WriteFile("b.tga", PlainImage(3, 5));
    TgaHeader rle;
    rle.type = 10;
    rle.depth = 32;
    rle.width = 4;
    rle.height = 4;
    rle.descriptor = 0x20;
    WriteFile("textures/fuzz/rle.tga", Tga(rle, Bytes({0x8F, 10, 20, 30, 255})));
    TgaHeader grey;
    grey.type = 3;
    grey.depth = 8;
    grey.width = 2;
    grey.height = 2;
    WriteFile("textures/fuzz/grey.tga", Tga(grey, Bytes({0, 85, 170, 255})));
    if (withScripts) WriteFile("scripts/fixture.shader", kFixtureScript);
}

void Note(const std::string& outcome) {
    if (g_verbose) std::fprintf(stderr, "  -> %s\n", outcome.c_str());
}

void SetVerbose(bool on) { g_verbose = on; }

void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "\n[fuzz %s] check failed: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

bool TreeStaysInside(const std::string& root) {
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec) return true;  // nothing there, nothing outside
    const std::string prefix = base.string() + "/";
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink(ec)) return false;
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        if (ec || resolved.string().compare(0, prefix.size(), prefix) != 0) return false;
    }
    return !ec;
}

long CountEntries(const std::string& root) {
    std::error_code ec;
    if (!fs::exists(root, ec)) return -1;
    long n = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace fuzz
