// Finding an image file by a name whose letters may differ in case from the
// file's (image_names.h).
#include "shader/image_names.h"

#include "image/image.h"

#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "platform/platform.h"

namespace script {

// Rebuilds the path one component at a time in found, using the spelling on disk and listing a
// folder only where the given spelling is absent. For "textures/Base/Wall.TGA", found grows from
// "textures" to "textures/base" to "textures/base/wall.tga". FindPicture falls back on this when
// its first search fails.
std::string FindImage(const char* path) {
    if (!path) return {};
    if (!*path || plat::FileExists(path)) return path;
    namespace fs = std::filesystem;
    const fs::path wanted(path);
    std::string found = wanted.root_path().string();
    std::error_code ec;
    for (const fs::path& part : wanted.relative_path()) {
        const std::string name = part.string();
        // A trailing slash yields an empty last component.
        if (name.empty()) continue;
        const std::string exact = found.empty() || found.back() == '/' ? found + name : found + "/" + name;
        // Directory listings omit "." and "..", so these are taken as written.
        if (name == "." || name == ".." || fs::exists(exact, ec)) {
            found = exact;
            continue;
        }
        const fs::path folder = found.empty() ? fs::path(".") : fs::path(found);
        bool matched = false;
        // With ec, an unreadable folder ends the loop unmatched instead of throwing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (EqualNoCase(entry.c_str(), name.c_str())) {
                found = found.empty() || found.back() == '/' ? found + entry : found + "/" + entry;
                matched = true;
                break;
            }
        }
        if (!matched) return path;
    }
    return plat::FileExists(found.c_str()) ? found : std::string(path);
}

namespace {

bool FindNamed(const char* path, std::string& found) {
    if (Image::FindFile(path, found)) return true;
    const std::string cased = FindImage(path);
    if (cased == path) return false;
    return Image::FindFile(cased.c_str(), found);
}

}  // namespace

bool FindPicture(const char* path, std::string& found) {
    if (!path) return Image::FindFile(path, found);
    if (Image::HasPictureExtension(path)) return FindNamed(path, found);
    // Written without an extension: a file of that very name, else as a
    // texture name is looked up. Scripts name pictures this way far more
    // often than files are shipped so, and the search that ignores case
    // reads folder listings: it is left to the names with an extension.
    if (Image::FindFile(path, found)) return true;
    if (FindNamed((std::string(path) + ".tga").c_str(), found)) return true;
    found = path;
    return false;
}

}  // namespace script
