// Finding a shader definition: every texture name without an image file of
// its own is looked up in the scripts/*.shader files, in the order the
// directory listing gives them, and the first file that holds the name as a
// token gets parsed from that line on. Nothing is cached between look-ups.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "app/log.h"
#include "platform/platform.h"
#include "shader/material.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

constexpr const char* kScriptDir = "scripts";
// "scripts/" plus the file name must fit this buffer with its terminator.
constexpr size_t kPathSize = 128;

}  // namespace

void World::LoadShader(Material& material, const char* name) {
    if (!name) return;
    const std::vector<std::string> files = plat::ListDirectory(kScriptDir, "*.shader");
    for (const std::string& file : files) {
        char path[kPathSize];
        int n = std::snprintf(path, sizeof path, "%s/%s", kScriptDir, file.c_str());
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
            // A cut path would name another file (or none): skip this one.
            LogFail("World::LoadShader", "shader file path too long, skipped : \"" + std::string(kScriptDir) + "/" +
                                             file + "\"");
            continue;
        }
        int line = Grep(path, name);
        if (line <= 0) continue;

        Shader* shader = new (std::nothrow) Shader;
        if (!shader) {
            LogFail("World::LoadShader", "cannot allocate a shader for \"" + std::string(name) + "\"");
            return;
        }
        if (shader->Parse(path, name, line)) {
            material.SetShader(shader);
        } else {
            LogFail("World::LoadShader", "error while parsing \"" + std::string(name) + "\" in file \"" +
                                             std::string(path) + "\"");
            delete shader;
        }
        return;
    }
}

int World::Grep(const char* path, const char* name) {
    std::ifstream file;
    if (path) file.open(path);
    if (!file.is_open()) {
        LogFail("World::Grep", "shader file : \"" + std::string(path ? path : "") + "\" cannot be opened");
        return -1;
    }
    if (!name) return 0;

    static const char* const kSeparators = " \n\t\r";
    char text[Shader::FileParser::kSkipLineSize];
    int line = 1;
    // getline fails at the end of the file and on a line that does not fit
    // the buffer; either ends the search.
    while (file.getline(text, sizeof text)) {
        const char* p = text;
        for (;;) {
            p += std::strspn(p, kSeparators);
            if (*p == '\0') break;
            size_t len = std::strcspn(p, kSeparators);
            if (script::EqualNoCase(p, len, name)) return line;
            p += len;
        }
        ++line;
    }
    return 0;
}
