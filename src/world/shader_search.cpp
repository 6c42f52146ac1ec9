// Finding a shader definition: every texture name without an image file of
// its own is looked up in the scripts/*.shader files of the game data, in
// search-path order (ScriptIndex), and the first file that holds the name as
// a token gets parsed from that line on, from the bytes the search read.
//
// The look-up goes through a ScriptIndex, which reads the scripts once for
// all the names of a map: World::LoadTextures keeps one for the length of
// the texture lump. A look-up outside a load gets an index of its own, so it
// sees the scripts as they are at that moment. World::Grep is the search of
// one file on disk, and gives the same answers file by file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "core/log.h"
#include "world/material.h"
#include "shader/script_index.h"
#include "shader/script_text.h"
#include "shader/shader.h"

void World::LoadShader(Material& material, const char* name) {
    if (!name) return;
    ScriptIndex* index = scriptIndex.get();
    std::unique_ptr<ScriptIndex> once;
    if (!index) {
        once = std::make_unique<ScriptIndex>();
        index = once.get();
    }
    const ScriptIndex::Hit hit = index->Find(name);
    if (!hit) return;

    Shader* shader = new (std::nothrow) Shader;
    if (!shader) {
        LogFail("World::LoadShader", "cannot allocate a shader for \"" + std::string(name) + "\"");
        return;
    }
    // The index read every line before the one found: the parser seeks there.
    if (shader->Parse(hit.text, hit.path, name, hit.line, hit.offset)) {
        material.SetShader(shader);
    } else {
        // No further file is tried.
        LogFail("World::LoadShader", "error while parsing \"" + std::string(name) + "\" in file \"" +
                                         std::string(hit.path) + "\"");
        delete shader;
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
