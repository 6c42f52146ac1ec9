// Finding a shader definition: every texture name of the map is looked up
// in the scripts/*.shader files of the game data, before any image of that
// name (materials.cpp), in search-path order (ScriptIndex), and the first file that has a definition
// headed by the name (shader/definition_headers.h) gets parsed from that
// header on, from the bytes the search read.
//
// The look-up goes through a ScriptIndex, which reads the scripts once for
// all the names of a map: World::LoadTextures keeps one for the length of
// the texture lump. A look-up outside a load gets an index of its own, so it
// sees the scripts as they are at that moment. World::Grep is the search of
// one file on disk, and gives the same answers file by file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "core/job_log.h"
#include "core/log.h"
#include "materials/material.h"
#include "materials/materials.h"
#include "shader/definition_headers.h"
#include "shader/script_index.h"
#include "shader/script_lexer.h"
#include "shader/script_lines.h"
#include "shader/script_text.h"
#include "shader/shader.h"
#include "materials/shader_binding.h"

void Materials::LoadShader(Material& material, const char* name, const LoadContext& context) {
    if (!name) return;
    ScriptIndex* index = scriptIndex.get();
    std::unique_ptr<ScriptIndex> once;
    if (!index) {
        once = std::make_unique<ScriptIndex>();
        index = once.get();
    }
    const ScriptIndex::Hit hit = index->Find(name);
    if (!hit) return;

    std::unique_ptr<Shader> shader(new (std::nothrow) Shader);
    if (!shader) {
        LogFail("World::LoadShader", "cannot allocate a shader for \"" + std::string(name) + "\"");
        return;
    }
    MaterialBinding& binding = material.binding;
    binding.scriptFile = hit.path;
    binding.scriptLine = hit.line;
    // What the parse writes is kept for the binding record, then written
    // to the log as it would have been.
    JobLog parseLog;
    bool parsed = false;
    {
        JobLogRedirect redirect(parseLog);
        // The index read every line before the one found: the parser seeks
        // there. The binding writes the parse's entries among its own, as
        // the lines of the script meet them; a definition that fails to
        // parse is bound all the same, so that it logs what its images do.
        parsed = shader->Parse(hit.text, hit.path, name, hit.line, hit.offset, Shader::ParseLog::kHold);
        BindShader(*shader, context);
        // No further file is tried.
        if (!parsed)
            LogFail("World::LoadShader",
                    "error while parsing \"" + std::string(name) + "\" in file \"" + std::string(hit.path) + "\"");
    }
    binding.scriptLog = parseLog.Text();
    for (size_t at = 0; at < binding.scriptLog.size();) {
        const size_t end = std::min(binding.scriptLog.find('\n', at + 1), binding.scriptLog.size());
        LogEntry(std::string_view(binding.scriptLog).substr(at + 1, end - at - 1));
        at = end;
    }
    binding.scriptFailed = !parsed;
    if (parsed) {
        binding.missingImages = shader->missingImages;
        material.SetShader(std::move(shader));
    }
}

int Materials::Grep(const char* path, const char* name) {
    std::ifstream file;
    if (path) file.open(path);
    if (!file.is_open()) {
        LogFail("World::Grep", "shader file : \"" + std::string(path ? path : "") + "\" cannot be opened");
        return -1;
    }
    if (!name) return 0;

    script::LineLexer lexer(true);
    script::HeaderScan headers;
    char text[Shader::FileParser::kSkipLineSize];
    int line = 1;
    int found = 0;
    auto header = [&](const char* candidate, size_t length, int32_t at, int64_t) {
        if (found == 0 && script::EqualNoCase(candidate, length, name)) found = at;
    };
    // The read fails at the end of the file and on a line that does not fit
    // the buffer; either ends the search. A zero byte ends what is seen of
    // its line.
    while (found == 0 && script::GetLine(file, text, sizeof text)) {
        size_t length = std::strlen(text);
        const char* begin = text;
        if (line == 1) {
            const size_t mark = script::ByteOrderMarkLength(text, length);
            begin += mark;
            length -= mark;
        }
        headers.BeginLine(line, 0);
        lexer.Split(begin, length, [&](const char* token, size_t n) { headers.Token(token, n, header); });
        headers.EndLine();
        if (line == INT32_MAX) break;
        ++line;
    }
    return found;
}
