// The shader and stage records and the parser of one definition.
//
// The parser starts at the line where the name was found. That line need not
// be the definition's own header (the name may occur earlier as an argument),
// so every definition on the way is read for its shape only, until one whose
// header is the wanted name; only that one fills the records.
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/err_msg.h"
#include "core/job_log.h"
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

// Whether a token begins a directive of the shader or of a stage: where
// one line holds several, each ends where the next begins.
bool IsShaderKeyword(const char* token) {
    for (const ShaderKeyword& k : kShaderKeywords)
        if (script::EqualNoCase(token, k.keyword)) return true;
    return false;
}

bool IsStageKeyword(const char* token) {
    for (const StageKeyword& k : kStageKeywords)
        if (script::EqualNoCase(token, k.keyword)) return true;
    return false;
}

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

bool Shader::Parse(std::string_view text, const char* path, const char* wanted, int line, int64_t lineOffset,
                   ParseLog entries) {
    steps.clear();
    log.clear();
    source = path ? path : "";
    JobLog held;
    bool parsed = false;
    {
        std::optional<JobLogRedirect> redirect;
        if (entries == ParseLog::kHold) redirect.emplace(held);
        // A script of a million bad lines writes a hundred of each kind;
        // what is left out is said within the entries kept.
        LogQuota quota(source);
        FileParser parser;
        parser.Keep(steps, entries == ParseLog::kHold ? &held : nullptr);
        if (!parser.Open(text, path, line, lineOffset))
            parsed = LogFail("Parse", "cannot open shader file : \"" + source + "\"");
        else
            parsed = ParseDefinition(parser, wanted);
    }
    log = held.Text();
    return parsed;
}

bool Shader::ParseDefinition(FileParser& parser, const char* wanted) {
    try {
        bool found = false;
        while (!found) {
            int level = 0;
            bool stageOpen = false;
            Stage* current = nullptr;

            // The header is the first token of its line. The body's "{" may
            // end it ("name{"), follow it on its line ("name {") or start a
            // later line; whatever follows that "{" on its line is body.
            std::string header = NextLineToken(parser);
            parser.Skip();
            bool opened = header.size() > 1 && header.back() == '{';
            if (opened) header.pop_back();
            if (script::EqualNoCase(header.c_str(), wanted)) {
                std::strncpy(name, header.c_str(), kNameSize - 1);
                name[kNameSize - 1] = '\0';
                found = true;
            }
            if (!opened) {
                if (const char* next = parser.Current()) {
                    if (std::strcmp(next, "{") != 0) throw ErrMsg("Nothing expected after shader name");
                    parser.Skip();
                    opened = true;
                }
            }
            if (!opened) {
                const char* open = NextLineToken(parser);
                if (std::strcmp(open, "{") != 0) throw ErrMsg("expected { after shader name");
                parser.Skip();
            }

            // The body, token by token: "{" and "}" may stand anywhere on a
            // line, and a line may hold several directives.
            for (;;) {
                const char* token = parser.Current();
                if (!token) token = NextLineToken(parser);
                if (std::strcmp(token, "{") == 0) {
                    parser.Skip();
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
                    parser.Skip();
                    if (!stageOpen) {
                        // The next definition's header starts a line of its own.
                        if (parser.Current()) throw ErrMsg("Nothing expected after }");
                        break;
                    }
                    stageOpen = false;
                    // A stage with images to load: the binding drops it when
                    // one of them cannot be.
                    if (current && !current->images.empty()) {
                        ShaderStep end;
                        end.kind = ShaderStep::kStageEnd;
                        end.stage = current;
                        end.line = level;
                        parser.AddStep(end);
                        current = nullptr;
                    }
                } else if (!found || (level > 0 && !stageOpen)) {
                    // A definition on the way to the wanted one (shape only),
                    // or text between or after stages: ignored.
                    parser.SkipToBrace();
                } else {
                    // The token lives in the parser's line, which the
                    // handler walks; keep a copy for the dispatch.
                    const std::string keyword = token;
                    const bool shaderLevel = level == 0;
                    parser.BeginDirective(shaderLevel ? IsShaderKeyword : IsStageKeyword);
                    const size_t stepsBefore = steps.size();
                    try {
                        if (shaderLevel)
                            DispatchShaderKeyword(parser, this, keyword.c_str());
                        else
                            DispatchStageKeyword(parser, current, keyword.c_str());
                    } catch (const ErrMsg& e) {
                        LogEntry("- WARNING - error at line " + std::to_string(parser.Line()) + " : " + e.Message());
                    }
                    // The end of the directive's entries, which a skyParms
                    // line the binding does not take leaves out.
                    for (size_t i = stepsBefore; i < steps.size(); ++i)
                        if (steps[i].kind == ShaderStep::kSkyParms) steps[i].end = parser.LogSize();
                    // What the handler left of its arguments is not read.
                    parser.EndDirective();
                }
            }
        }
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("World::Shader::Parse", "error at line " + std::to_string(parser.Line()) + " : " + e.Message());
    }
}
