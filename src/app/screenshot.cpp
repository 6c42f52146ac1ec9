// Writing the frame on screen as a PNG file.
#include "app/screenshot.h"

#include <GL/gl.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/log.h"
#include "image/png_file.h"

namespace fs = std::filesystem;

namespace {

// The map name as a file name: letters, digits, '-' and '_' kept, anything
// else (a path the name was cut from cannot hold '/', but a map file may be
// named with blanks or quotes) made '_'.
std::string FileSafe(const char* name) {
    std::string out;
    // A null and an empty name both end the loop at once and become "map". The test is made byte
    // by byte, so a UTF-8 letter of two bytes turns into two '_'.
    for (const char* p = name; p && *p; ++p) {
        const char c = *p;
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? "map" : out;
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // The zeros stay when localtime gives null, so the file name keeps its form of 8 digits, '_'
    // and 6 digits.
    char buf[32] = "00000000_000000";
    if (local) std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", local);
    return buf;
}

}  // namespace

std::string WriteScreenshot(const char* mapName, const std::string& folderPath) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) {
        LogFail("Screenshot::Write", "no frame to write");
        return {};
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The buffer has no room for padding between rows, so rows are packed to the byte. With an
    // alignment of 8, a 3 pixel wide frame would take 16 bytes a row instead of 12 and overrun it.
    // The old setting is put back afterwards.
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);

    const fs::path folder = folderPath.empty() ? fs::path("screenshots") : fs::path(folderPath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This test decides, not the result of create_directories: a folder that was there already
    // passes, a plain file of that name does not.
    if (!fs::is_directory(folder, ec)) {
        LogFail("Screenshot::Write", "cannot make the folder " + fs::absolute(folder, ec).string());
        return {};
    }
    const std::string base = FileSafe(mapName) + "_" + Stamp();
    fs::path file = folder / (base + ".png");
    // A second shot within the same second gets _2, the next _3; the search ends at _999.
    for (int n = 2; fs::exists(file, ec) && n < 1000; ++n) file = folder / (base + "_" + std::to_string(n) + ".png");

    std::string error;
    if (!WritePng(file.string(), pixels, width, height, &error)) {
        LogFail("Screenshot::Write", error);
        return {};
    }
    LogEntry("[Screenshot::Write] " + file.string() + " written");
    return file.string();
}
