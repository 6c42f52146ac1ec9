// Where the user's bindings and screenshots are.
#include "app/user_files.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An XDG variable counts only when it holds an absolute path.
bool Usable(const std::string& dir) { return !dir.empty() && dir[0] == '/'; }

}  // namespace

UserDirs UserDirs::FromEnvironment() { return {Env("XDG_CONFIG_HOME"), Env("XDG_PICTURES_DIR"), Env("HOME")}; }

std::string UserBindingFile(const UserDirs& dirs) {
    const fs::path config = Usable(dirs.configHome) ? fs::path(dirs.configHome) : fs::path(dirs.home) / ".config";
    if (!Usable(dirs.configHome) && dirs.home.empty()) return {};
    return (config / "orvanta" / "binds.txt").string();
}

std::string ChooseBindingFile(const std::string& requested, const UserDirs& dirs) {
    if (!requested.empty()) return requested;
    const std::string user = UserBindingFile(dirs);
    std::error_code ec;
    if (!user.empty() && fs::is_regular_file(user, ec)) return user;
    return "conf/binds.txt";
}

std::string ChooseScreenshotFolder(const std::string& requested, const UserDirs& dirs) {
    if (!requested.empty()) return requested;
    if (Usable(dirs.picturesDir)) return (fs::path(dirs.picturesDir) / "orvanta").string();
    if (!dirs.home.empty()) return (fs::path(dirs.home) / "Pictures" / "orvanta").string();
    // Without a home there is nowhere of the user's: the data folder keeps them.
    return "screenshots";
}
