// The shader and stage records and the parser of one definition.
//
// The parser starts at the line where the name was found. That line need not
// be the definition's own header (the name may occur earlier as an argument),
// so every definition on the way is read for its shape only, until one whose
// header is the wanted name; only that one fills the records.
#include <cstring>
#include <new>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "image/tex_cube.h"
#include "image/texture.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using FileParser = Shader::FileParser;

// The first token of the next line that has one. At the end of the file the
// reader throws, which ends the loop.
const char* NextLineToken(FileParser& parser) {
    for (;;) {
        if (const char* token = parser.ReadLine()) return token;
    }
}

struct ShaderKeyword {
    const char* keyword;
    void (*handler)(FileParser&, Shader*);
};
const ShaderKeyword kShaderKeywords[] = {
    {"cull", Shader::ParseCull},
    {"deformVertexes", Shader::ParseDeformVertexes},
    {"skyParms", Shader::ParseSkyParms},
    {"surfaceParm", Shader::ParseSurfaceParm},
    {"polygonOffset", Shader::ParsePolygonOffset},
    {"sort", Shader::ParseSort},
    {"nopicmip", Shader::ParseNoPicmip},
    {"nomipmaps", Shader::ParseNoMipmaps},
    {"fogParms", Shader::ParseFogParms},
};

void ParseRgbGen(FileParser& parser, Stage* stage) { Shader::ParseColorGen(parser, stage, false); }
void ParseAlphaGen(FileParser& parser, Stage* stage) { Shader::ParseColorGen(parser, stage, true); }

struct StageKeyword {
    const char* keyword;
    void (*handler)(FileParser&, Stage*);
};
const StageKeyword kStageKeywords[] = {
    {"blendfunc", Shader::ParseBlendFunc}, {"depthWrite", Shader::ParseDepthWrite}, {"map", Shader::ParseMap},
    {"tcGen", Shader::ParseTcGen},         {"tcMod", Shader::ParseTcMod},           {"rgbGen", ParseRgbGen},
    {"alphaGen", ParseAlphaGen},           {"animMap", Shader::ParseAnimMap},       {"clampMap", Shader::ParseClampMap},
    {"alphaFunc", Shader::ParseAlphaFunc}, {"depthFunc", Shader::ParseDepthFunc},   {"detail", Shader::ParseDetail},
};

void DispatchShaderKeyword(FileParser& parser, Shader* shader, const char* keyword) {
    for (const ShaderKeyword& k : kShaderKeywords)
        if (script::EqualNoCase(keyword, k.keyword)) return k.handler(parser, shader);
    throw ErrMsg(std::string("unknown SHADER token : ") + keyword);
}

void DispatchStageKeyword(FileParser& parser, Stage* stage, const char* keyword) {
    for (const StageKeyword& k : kStageKeywords)
        if (script::EqualNoCase(keyword, k.keyword)) return k.handler(parser, stage);
    throw ErrMsg(std::string("unknown STAGE token : ") + keyword);
}

}  // namespace

Stage::Stage() = default;

Stage::~Stage() = default;  // the map goes through Texture's virtual destructor

Shader::Shader() = default;

Shader::~Shader() = default;

bool Shader::Parse(const char* path, const char* wanted, int line, int64_t lineOffset) {
    // A script of a million bad lines writes a hundred of each kind.
    LogQuota quota(path ? path : "");
    FileParser parser;
    if (!parser.Open(path, line, lineOffset))
        return LogFail("Parse", "cannot open shader file : \"" + std::string(path ? path : "") + "\"");
    return ParseDefinition(parser, wanted);
}

bool Shader::Parse(std::string_view text, const char* path, const char* wanted, int line, int64_t lineOffset) {
    LogQuota quota(path ? path : "");
    FileParser parser;
    if (!parser.Open(text, path, line, lineOffset))
        return LogFail("Parse", "cannot open shader file : \"" + std::string(path ? path : "") + "\"");
    return ParseDefinition(parser, wanted);
}

bool Shader::ParseDefinition(FileParser& parser, const char* wanted) {
    try {
        bool found = false;
        while (!found) {
            int level = 0;
            bool stageOpen = false;
            Stage* current = nullptr;

            // The body's "{" may end the header token ("name{"), follow it
            // on its line ("name {") or start the next line.
            std::string header = NextLineToken(parser);
            bool opened = header.size() > 1 && header.back() == '{';
            if (opened) header.pop_back();
            if (script::EqualNoCase(header.c_str(), wanted)) {
                std::strncpy(name, header.c_str(), kNameSize - 1);
                name[kNameSize - 1] = '\0';
                found = true;
            }
            if (!opened) {
                if (const char* next = parser.NextToken()) {
                    if (std::strcmp(next, "{") != 0) throw ErrMsg("Nothing expected after shader name");
                    opened = true;
                }
            }
            if (!opened) {
                const char* open = NextLineToken(parser);
                if (std::strcmp(open, "{") != 0) throw ErrMsg("expected { after shader name");
            }
            if (parser.NextToken()) throw ErrMsg("Nothing expected after {");

            for (;;) {
                const char* token = NextLineToken(parser);
                if (std::strcmp(token, "{") == 0) {
                    if (parser.NextToken()) throw ErrMsg("Nothing expected after {");
                    current = nullptr;
                    if (found) {
                        Stage* stage = new (std::nothrow) Stage;
                        if (!stage) throw ErrMsg("failed to allocate a stage");
                        stage->mipmaps = !noMipmaps;
                        stages.emplace_back(stage);
                        current = stage;
                    }
                    if (++level > kMaxStages) throw ErrMsg("Max level is reached ! (Max is 8)");
                    stageOpen = true;
                } else if (std::strcmp(token, "}") == 0) {
                    if (parser.NextToken()) throw ErrMsg("Nothing expected after }");
                    if (!stageOpen) break;
                    stageOpen = false;
                    // A stage whose image is missing would draw untextured
                    // (white, or washing out what lies behind): it is left out.
                    if (current && !current->missingImage.empty()) {
                        LogFail("World::Shader::Parse", "stage " + std::to_string(level) + " of \"" +
                                                            std::string(name) + "\" dropped : image \"" +
                                                            current->missingImage + "\" cannot be loaded");
                        if (!stages.empty() && stages.back().get() == current) stages.pop_back();
                        ++droppedStages;
                        current = nullptr;
                    }
                } else if (!found) {
                    // A definition on the way to the wanted one: shape only.
                } else if (level == 0 || stageOpen) {
                    // The token lives in the parser's queue, which the
                    // handler walks; keep a copy for the dispatch.
                    const std::string keyword = token;
                    try {
                        if (level == 0)
                            DispatchShaderKeyword(parser, this, keyword.c_str());
                        else
                            DispatchStageKeyword(parser, current, keyword.c_str());
                    } catch (const ErrMsg& e) {
                        LogEntry("- WARNING - error at line " + std::to_string(parser.Line()) + " : " + e.Message());
                    }
                }
                // Otherwise the line lies between or after stages: ignored.
            }
        }
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("World::Shader::Parse", "error at line " + std::to_string(parser.Line()) + " : " + e.Message());
    }
}
