// Choosing the folder the viewer runs in, and the map path from there.
#include "app/data_folder.h"

namespace fs = std::filesystem;

// Picks the folder to run in by looking for known files, and adjusts a relative map path so that
// it still finds its file from there. The file tests take an error code, so a path that can't be
// examined counts as absent instead of throwing.
bool HoldsViewerData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "font" / "default.font", ec) ||
           fs::is_regular_file(folder / "conf" / "binds.txt", ec);
}

DataFolder ChooseDataFolder(const std::string& requested, const fs::path& workingDir, const fs::path& programFile) {
    if (!requested.empty()) {
        // A requested folder is returned even without data in it; there is no fallback.
        const fs::path folder = fs::path(requested).is_absolute() ? fs::path(requested) : workingDir / requested;
        return {folder, HoldsViewerData(folder)};
    }
    if (HoldsViewerData(workingDir)) return {workingDir, true};
    if (!programFile.empty()) {
        const fs::path installed = programFile.parent_path() / "data";
        if (HoldsViewerData(installed)) return {installed, true};
    }
    return {workingDir, false};
}

std::string MapPathFor(const std::string& map, const fs::path& workingDir, const fs::path& folder) {
    if (map.empty()) return map;
    const fs::path path(map);
    if (path.is_absolute()) return map;
    std::error_code ec;
    // The folder goes first, so it wins when both places have the file.
    if (fs::is_regular_file(folder / path, ec)) return map;
    const fs::path here = workingDir / path;
    if (!fs::is_regular_file(here, ec)) return map;
    const std::string absolute = here.lexically_normal().string();
    // A longer path would be ignored by AppInit.
    return absolute.size() <= 255 ? absolute : map;
}
