// The --game and --list options, the set-up of the search path, and the
// resolution of a map argument to a file on disk or in the game data.
#include "app/game_options.h"

#include <cinttypes>

#include "core/text.h"
#include "files/file_name.h"
#include "files/file_system.h"
#include "platform/platform.h"

bool ParseGameOptions(int argc, const char* const* argv, GameOptions& out, std::string& error) {
    out = GameOptions{};
    for (int i = 1; i < argc && argv; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--game") {
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
                error = "--game needs a folder";
                return false;
            }
            out.game = argv[++i];
        } else if (arg == "--list") {
            out.list = true;
        } else {
            if (!out.map.empty()) out.map += ' ';
            out.map += arg;
        }
    }
    return true;
}

bool MountGameData(const std::string& game, const std::string& data) {
    return MountGameData(game.empty() ? std::vector<std::string>{} : std::vector<std::string>{game}, data);
}

bool MountGameData(const std::vector<std::string>& games, const std::string& data) {
    FileSystem& files = FileSystem::Get();
    files.Clear();
    bool ok = files.AddFolder(data);
    for (const std::string& game : games) {
        const bool folder = plat::GetPathKind(game.c_str()) != plat::PathKind::kFile;
        ok = (folder ? files.AddFolder(game, FileSystem::Place::Front)
                     : files.AddArchive(game, FileSystem::Place::Front)) &&
             ok;
    }
    return ok;
}

std::string ResolveMapName(const std::string& map) {
    if (map.empty() || plat::GetPathKind(map.c_str()) == plat::PathKind::kFile) return map;
    // Asked quietly: a path the game data cannot hold is no error here.
    FileSystem& files = FileSystem::Get();
    if (!file_name::Problem(map) && files.Exists(map)) return map;
    if (map.find_first_of("/\\") != std::string::npos) return map;
    const bool bsp = map.size() > 4 && EqualNoCase(map.c_str() + map.size() - 4, ".bsp");
    // maps/ is where game data keep their maps, map/ where the data folder
    // keeps its own (T8dm6, Foundry).
    for (const char* folder : {"maps/", "map/"}) {
        const std::string name = folder + map + (bsp ? "" : ".bsp");
        if (!file_name::Problem(name) && files.Exists(name)) return name;
    }
    return map;
}

int PrintMapList(std::FILE* out) {
    int count = 0;
    for (const FileSystem::Listed& f : FileSystem::Get().List("", ".bsp")) {
        std::fprintf(out, "%s  %" PRIu64 " bytes  %s\n", f.name.c_str(), f.size, f.source.c_str());
        ++count;
    }
    return count;
}
