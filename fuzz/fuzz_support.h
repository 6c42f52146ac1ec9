// Shared pieces of the fuzz targets: a private working directory, the input
// written to a file (every reader of the engine takes a file name), the
// headless OpenGL context for the readers that upload textures, a few
// fixture images and scripts, and a check that stops the process loudly.
//
// The same targets run under the libFuzzer driver (ORV_FUZZ builds) and
// under the replay driver (replay_main.cpp) that feeds them the committed
// corpora as tests.
//
// Each target enters its private directory on its first input, so a
// libFuzzer run must be given absolute paths for its corpus and artifacts
// (fuzz/run.sh does that). The log file of that directory is /dev/null: a
// fuzz run writes millions of entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/math.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Makes the process's private temporary directory (once), enters it and
// returns its absolute path. It is removed at exit.
const std::string& EnterWorkDir();

// Writes bytes to a path relative to the working directory (parent folders
// created); aborts when that is impossible, since every later result would
// be meaningless.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
void WriteFile(const std::string& path, const std::string& bytes);

// Makes the headless OpenGL context current (once) on a small surface, with
// a perspective projection and the pixel-store settings of the viewer.
void EnsureContext();
// The projection EnsureContext loads (60 degrees, square, near 1, far
// 10000), for the views of the frames drawn there.
Mat4 Projection();

// Images and a shader script that the seed maps and scripts name:
//   textures/base/floor.tga, textures/base/wall.tga (plain 24-bit images),
//   textures/fuzz/rle.tga (run-length 32-bit), textures/fuzz/grey.tga,
//   a.tga, b.tga (stage images of the seed scripts),
//   and, when withScripts is set, scripts/fixture.shader.
void WriteFixtures(bool withScripts);

// Outcome of one input, printed by the replay driver's -v option (the
// libFuzzer driver never prints it).
void Note(const std::string& outcome);
void SetVerbose(bool on);

// Prints what went wrong and aborts, so that the fuzzer records the input.
[[noreturn]] void Fail(const char* target, const std::string& what);

// Whether every file below root lies inside it: no symbolic link, and no
// path that resolves outside. Used to check extraction directories.
bool TreeStaysInside(const std::string& root);
// Number of directory entries below root (recursively), -1 when root is missing.
long CountEntries(const std::string& root);

}  // namespace fuzz

#define FUZZ_CHECK(target, condition, what)               \
    do {                                                  \
        if (!(condition)) ::fuzz::Fail((target), (what)); \
    } while (0)
