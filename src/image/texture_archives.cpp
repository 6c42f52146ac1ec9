// Texture archives: the single-file Load of the volume, cube-map and animated
// textures. The archive is a ZIP file whose usable entries are the images, in
// central directory order (slice, face or frame i is entry i). Every entry is
// extracted to a temporary file, the list of those names goes to the
// name-list loader in slots as long as the longest name, and the temporary
// files are deleted before returning.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "image/tex3d.h"
#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "files/zip_file.h"
#include "core/text.h"

namespace {

constexpr int32_t kSlot = 4096;

struct ArchiveTexts {
    const char* operation;  // bracketed name of the log entry
    const char* cannotOpen;
    const char* noFiles;
};

constexpr ArchiveTexts kVolumeTexts = {"Tex3D::Load", "cannot open texture 3D file ", " does not contain any files"};
constexpr ArchiveTexts kAnimTexts = {"TexAnim::Load", "cannot open texture 3D file ", " does not contain any files"};
constexpr ArchiveTexts kCubeTexts = {"TexCube::Load", "cannot open texture TexCube file ",
                                     " is not containing any files"};

// Opens the archive, extracts every entry into its slot of names and runs
// load(names, count, stride). A cube needs exactly six entries.
template <typename LoadFn>
bool LoadFromArchive(const ArchiveTexts& texts, const char* fname, bool cube, LoadFn load) {
    bool result = false;
    IZipFile zip;
    std::unique_ptr<char[]> names;
    try {
        if (!fname) throw ErrMsg("fname is NULL");
        if (!zip.Open(fname)) throw ErrMsg(texts.cannotOpen + Quoted(fname));
        const int32_t count = zip.GetFileCount();
        if (count == 0) throw ErrMsg(Quoted(fname) + texts.noFiles);
        if (cube && count > TexCube::kFaces) throw ErrMsg(Quoted(fname) + " is containing too many files");
        // A face without a file would have no name and no target.
        if (cube && count < TexCube::kFaces) throw ErrMsg(Quoted(fname) + " is not containing enough files");
        // The temporary names first, each through one buffer of the longest
        // name taken; then slots as long as the longest of them, not 4 KiB
        // each: an archive of many entries costs what its names hold.
        std::vector<std::string> temps;
        temps.reserve(static_cast<size_t>(count));
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSlot]);
        if (!buffer) throw ErrMsg("cannot allocate filenames");
        size_t slot = 1;
        for (int32_t i = 0; i < count; ++i) {
            const char* entry = zip.GetFilename(i);
            if (!entry || !zip.UncompressFile(entry, buffer.get(), kSlot))
                throw ErrMsg(std::string("cannot uncompress ") + (entry ? entry : "") + " from " + Quoted(fname));
            temps.emplace_back(buffer.get());
            slot = std::max(slot, temps.back().size() + 1);
        }
        // The cube loader takes fixed slots of its own size (six of them).
        if (cube) slot = static_cast<size_t>(TexCube::kNameSize);
        names.reset(new (std::nothrow) char[static_cast<size_t>(count) * slot]());
        if (!names) throw ErrMsg("cannot allocate filenames");
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(names.get() + static_cast<size_t>(i) * slot, temps[static_cast<size_t>(i)].c_str(),
                        temps[static_cast<size_t>(i)].size() + 1);
        result = load(names.get(), count, static_cast<int32_t>(slot));
    } catch (const ErrMsg& e) {
        LogFail(texts.operation, e.Message());
        result = false;
    }
    names.reset();
    zip.RemoveAllTempFile();
    zip.Close();
    return result;
}

}  // namespace

bool Tex3D::Load(const char* fname, const LoadContext& context) {
    return LoadFromArchive(kVolumeTexts, fname, false, [&](const char* names, int32_t count, int32_t stride) {
        return Load(names, count, stride, context);
    });
}

bool TexAnim::Load(const char* fname, const LoadContext& context) {
    return LoadFromArchive(kAnimTexts, fname, false, [&](const char* names, int32_t count, int32_t stride) {
        return Load(names, count, stride, context);
    });
}

bool TexCube::Load(const char* fname, const LoadContext& context) {
    return LoadFromArchive(kCubeTexts, fname, true, [&](const char* names, int32_t, int32_t) {
        uint32_t targets[kFaces];
        for (int i = 0; i < kFaces; ++i) targets[i] = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i;
        return Load(reinterpret_cast<const char(*)[kNameSize]>(names), targets, context);
    });
}
