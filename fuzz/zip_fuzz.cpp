// ZIP archives on arbitrary bytes: IZipFile::Open, then every listed entry
// extracted with IZipFile::UncompressFile and removed again with
// IZipFile::RemoveAllTempFile; then the three texture archive loaders
// (volume, cube map, animated), which extract, read the images and clean up
// by themselves, on the headless OpenGL context.
//
// Extraction goes into a temporary root of the fuzz directory. Checks: every
// extracted file lies inside that root (no link, no path that resolves
// outside); the fuzz directory holds nothing but its own files; after the
// clean-up the root is empty again.
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "image/tex3d.h"
#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "files/zip_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "zip";
constexpr const char* kArchive = "fuzz.zip";
constexpr const char* kRoot = "zroot";

std::string g_root;     // absolute path of the extraction root
std::string g_workDir;  // absolute path of the fuzz directory

// Nothing written beside the fuzz directory's own files, nothing left in or
// outside the extraction root.
void CheckPlaces(const char* when, bool rootMustBeEmpty) {
    FUZZ_CHECK(kTarget, fuzz::TreeStaysInside(g_root), std::string("a file outside the extraction root ") + when);
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_workDir, ec)) names.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"log.txt", kArchive, kRoot};
    FUZZ_CHECK(kTarget, names == expected, std::string("a file written into the working directory ") + when);
    if (rootMustBeEmpty)
        FUZZ_CHECK(kTarget, fuzz::CountEntries(g_root) == 0,
                   std::string("temporary files left in the extraction root ") + when);
}

void ExtractAll() {
    IZipFile zip;
    if (!zip.Open(kArchive)) return;
    const int32_t count = zip.GetFileCount();
    char buffer[IZipFile::kMaxNameLength + 1];
    for (int32_t i = 0; i < count; ++i) {
        const char* name = zip.GetFilename(i);
        FUZZ_CHECK(kTarget, name != nullptr, "a listed entry without a name");
        if (!zip.UncompressFile(name, buffer, sizeof buffer)) continue;
        const std::string path = buffer;
        FUZZ_CHECK(kTarget, path.compare(0, g_root.size() + 1, g_root + "/") == 0,
                   "an entry extracted outside the extraction root: " + path);
        std::error_code ec;
        FUZZ_CHECK(kTarget, fs::is_regular_file(fs::symlink_status(path, ec)), "an extracted entry is no plain file");
    }
    CheckPlaces("while extracting", false);
    fuzz::Note(std::to_string(count) + " entries listed");
    zip.RemoveAllTempFile();
    zip.Close();
    CheckPlaces("after the clean-up", true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        g_workDir = fuzz::EnterWorkDir();
        fuzz::EnsureContext();
        g_root = g_workDir + "/" + kRoot;
        fs::create_directory(g_root);
        IZipFile::SetTempRoot(g_root);
        return true;
    }();
    (void)ready;

    fuzz::WriteFile(kArchive, data, size);
    ExtractAll();
    {
        Tex3D volume;
        volume.Load(kArchive);
    }
    CheckPlaces("by the volume texture loader", true);
    {
        TexCube cube;
        cube.Load(kArchive);
    }
    CheckPlaces("by the cube-map loader", true);
    {
        TexAnim anim;
        anim.Load(kArchive);
    }
    CheckPlaces("by the animated texture loader", true);
    return 0;
}
