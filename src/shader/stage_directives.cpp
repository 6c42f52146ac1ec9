// Stage-level directives: the lines inside a stage block. Each handler is
// entered with its keyword at the front of the parser's token queue, takes
// its arguments with NextToken and throws ErrMsg on a bad line; what it
// stored before the error stays.
//
// A token returned by NextToken lives only until the next call, so every
// handler converts or copies an argument before asking for the next one.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/err_msg.h"
#include "image/image.h"
#include "image/tex_anim.h"
#include "image/tex2d.h"
#include "platform/platform.h"
#include "shader/directive_args.h"
#include "shader/image_names.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using script::EqualNoCase;

constexpr int kMaxAnimFrames = 16;
constexpr size_t kAnimNameSize = 64;  // slot size of the frame names; longer names widen every slot

void RequireStage(const Stage* stage) {
    if (!stage) throw ErrMsg("pStage is NULL");
}

void RequireNoMap(const Stage* stage) {
    if (stage->map || (stage->flags & (Stage::kLightmap | Stage::kWhiteImage)))
        throw ErrMsg("This stage has already a map");
}

bool BlendFactor(const char* text, GLenum& factor) {
    static const struct {
        const char* name;
        GLenum value;
    } kFactors[] = {
        {"GL_ONE", GL_ONE},
        {"GL_ZERO", GL_ZERO},
        {"GL_DST_COLOR", GL_DST_COLOR},
        {"GL_ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
        {"GL_DST_ALPHA", GL_DST_ALPHA},
        {"GL_ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
        {"GL_SRC_COLOR", GL_SRC_COLOR},
        {"GL_ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
        {"GL_SRC_ALPHA", GL_SRC_ALPHA},
        {"GL_ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& f : kFactors)
        if (EqualNoCase(text, f.name)) {
            factor = f.value;
            return true;
        }
    return false;
}

}  // namespace

void Shader::ParseBlendFunc(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* first = parser.NextToken();
    if (!first) throw ErrMsg("too few parameters for function blendfunc");

    static const struct {
        const char* name;
        GLenum src, dst;
    } kShortcuts[] = {
        {"add", GL_ONE, GL_ONE},
        {"filter", GL_DST_COLOR, GL_ZERO},
        {"blend", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& s : kShortcuts)
        if (EqualNoCase(first, s.name)) {
            stage->blendSrc = s.src;
            stage->blendDst = s.dst;
            stage->flags |= Stage::kBlend;
            return;
        }

    GLenum src = GL_ONE, dst = GL_ONE;
    if (!BlendFactor(first, src)) throw ErrMsg("invalid blendfunc mode");
    const char* second = parser.NextToken();
    if (!second) throw ErrMsg("too few parameters for function blendfunc");
    if (!BlendFactor(second, dst)) throw ErrMsg("invalid blendfunc mode");
    if (parser.NextToken()) throw ErrMsg("too many parameters for function blendfunc");
    stage->blendSrc = src;
    stage->blendDst = dst;
    stage->flags |= Stage::kBlend;
}

void Shader::ParseDepthWrite(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    if (parser.NextToken()) throw ErrMsg("too many parameters for function DepthWrite");
    stage->flags |= Stage::kDepthWrite;
}

namespace {

// map and clampMap: the light map, white, or an image file with the wrap
// mode given. An image that cannot be loaded is noted in the stage, which
// the parser then drops.
void ParseImage(Shader::FileParser& parser, Stage* stage, const char* tooFew, GLint wrap) {
    RequireStage(stage);
    RequireNoMap(stage);
    const char* path = parser.NextToken();
    if (!path) throw ErrMsg(tooFew);
    if (EqualNoCase(path, "$lightmap")) {
        stage->flags |= Stage::kLightmap;
        return;
    }
    if (EqualNoCase(path, "$whiteimage")) {
        stage->flags |= Stage::kWhiteImage;
        return;
    }
    auto texture = std::unique_ptr<Tex2D>(new (std::nothrow) Tex2D);
    if (!texture) throw ErrMsg("Not enough memory to allocate a map");
    // The picture may be shipped under another extension.
    std::string file;
    script::FindPicture(path, file);
    const GLint minFilter = stage->mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    if (!texture->Create(file.c_str(), wrap, wrap, minFilter, GL_LINEAR, parser.context)) {
        stage->missingImage = path;
        throw ErrMsg("failed to read a map");
    }
    stage->map = std::move(texture);
    stage->clamp = wrap != GL_REPEAT;
}

}  // namespace

void Shader::ParseMap(FileParser& parser, Stage* stage) {
    ParseImage(parser, stage, "too few parameters for function map", GL_REPEAT);
}

void Shader::ParseClampMap(FileParser& parser, Stage* stage) {
    ParseImage(parser, stage, "too few parameters for function clampMap", GL_CLAMP_TO_EDGE);
}

void Shader::ParseAlphaFunc(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function alphaFunc");
    static const struct {
        const char* name;
        GLenum func;
        float ref;
    } kTests[] = {
        {"GT0", GL_GREATER, 0.0f},
        {"LT128", GL_LESS, 0.5f},
        {"GE128", GL_GEQUAL, 0.5f},
    };
    for (const auto& k : kTests)
        if (EqualNoCase(arg, k.name)) {
            stage->alphaFunc = k.func;
            stage->alphaRef = k.ref;
            return;
        }
    throw ErrMsg(std::string("invalid or not implemented alphaFunc : ") + arg);
}

void Shader::ParseDepthFunc(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function depthFunc");
    if (EqualNoCase(arg, "equal"))
        stage->depthFunc = GL_EQUAL;
    else if (EqualNoCase(arg, "lequal"))
        stage->depthFunc = GL_LEQUAL;
    else
        throw ErrMsg(std::string("invalid or not implemented depthFunc : ") + arg);
}

void Shader::ParseDetail(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    if (parser.NextToken()) throw ErrMsg("too many parameters for function detail");
    stage->detail = true;
}

void Shader::ParseAnimMap(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    RequireNoMap(stage);

    const char* token = parser.NextToken();
    const float frequency = script::ParseNumber(token);

    // The frame names go into one buffer of equal slots. A slot is 64
    // characters unless a longer name needs more: names are never cut.
    std::string paths[kMaxAnimFrames];
    int count = 0;
    size_t slot = kAnimNameSize;
    std::string files[kMaxAnimFrames];  // as found on disk (image_names.h)
    if (token) {
        while (count < kMaxAnimFrames && (token = parser.NextToken()) != nullptr) {
            paths[count] = token;
            // Each frame may be shipped under another extension.
            script::FindPicture(token, files[count]);
            if (files[count].size() + 1 > slot) slot = files[count].size() + 1;
            ++count;
        }
    }
    if (count < 2) throw ErrMsg("Invalid number of textures");

    auto names = std::unique_ptr<char[]>(new (std::nothrow) char[slot * kMaxAnimFrames]);
    if (!names) throw ErrMsg("Failed to allocate filename buffers");
    std::memset(names.get(), 0, slot * kMaxAnimFrames);
    for (int i = 0; i < count; ++i) std::memcpy(names.get() + i * slot, files[i].c_str(), files[i].size());

    auto texture = std::unique_ptr<TexAnim>(new (std::nothrow) TexAnim);
    if (!texture) throw ErrMsg("Not enough memory to allocate a map");
    if (!texture->Create(names.get(), count, static_cast<int>(slot), GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                         GL_LINEAR, parser.context)) {
        // The frame to name: the first whose file is not there.
        stage->missingImage = paths[0];
        for (int i = 0; i < count; ++i)
            if (!plat::FileExists(names.get() + i * slot)) {
                stage->missingImage = paths[i];
                break;
            }
        throw ErrMsg("failed to read a map");
    }
    texture->SetRate(frequency);
    stage->map = std::move(texture);
}

void Shader::ParseTcGen(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function tcGen");
    if (EqualNoCase(arg, "base")) {
        stage->tcGen = Stage::kTcGenBase;
    } else if (EqualNoCase(arg, "lightmap")) {
        stage->tcGen = Stage::kTcGenLightmap;
    } else if (EqualNoCase(arg, "environment")) {
        stage->tcGen = Stage::kTcGenEnvironment;
    } else if (EqualNoCase(arg, "vector")) {
        // The planes are not read; the stage keeps its default planes.
        stage->tcGen = Stage::kTcGenVector;
        throw ErrMsg("----- WARNING ----- \"tcGEN vector\" not implemented");
    } else {
        throw ErrMsg(std::string("unknown token : ") + arg);
    }
}

namespace {

// The tcMod kinds that have no slot of their own in TexMod: they exist only
// as steps. Each reads its arguments into step; a missing one throws.
bool ParseStepOnlyTcMod(Shader::FileParser& parser, const char* kind, TexModStep& step) {
    if (EqualNoCase(kind, "stretch") || EqualNoCase(kind, "turb")) {
        const bool stretch = EqualNoCase(kind, "stretch");
        step.kind = stretch ? TexModStep::kStretch : TexModStep::kTurb;
        const char* tooFew =
            stretch ? "too few parameters for function tcMod stretch" : "too few parameters for function tcMod turb";
        if (stretch) {
            switch (script::ReadWave(parser, step.wave)) {
                case script::WaveRead::kOk: return true;
                case script::WaveRead::kTooFew: throw ErrMsg(tooFew);
                case script::WaveRead::kUnknownFunction: throw ErrMsg("unknow Wave tcMod stretch func");
            }
        }
        // turb <base> <amplitude> <phase> <frequency>, a sine; a function
        // name before the numbers is accepted too.
        const char* first = parser.NextToken();
        if (!first) throw ErrMsg(tooFew);
        float v[4] = {script::ParseNumber(first), 0, 0, 0};
        int from = 1;
        if (script::WaveFunction(first) >= 0) {
            step.wave.function = script::WaveFunction(first);
            from = 0;
        }
        if (!script::ReadNumbers(parser, v + from, 4 - from)) throw ErrMsg(tooFew);
        step.wave.base = v[0];
        step.wave.amplitude = v[1];
        step.wave.phase = v[2];
        step.wave.frequency = v[3];
        return true;
    }
    if (EqualNoCase(kind, "transform")) {
        step.kind = TexModStep::kTransform;
        if (!script::ReadNumbers(parser, step.matrix, 6))
            throw ErrMsg("too few parameters for function tcMod transform");
        return true;
    }
    if (EqualNoCase(kind, "entityTranslate")) {
        step.kind = TexModStep::kEntityTranslate;
        return true;
    }
    return false;
}

}  // namespace

void Shader::ParseTcMod(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* kind = parser.NextToken();
    if (!kind) throw ErrMsg("too few parameters for function tcMod");
    TexMod& mod = stage->tcMod;
    if (stage->tcMods.size() >= Stage::kMaxTexMods)
        throw ErrMsg("too many tcMod lines in a stage (Max is " + std::to_string(Stage::kMaxTexMods) + ")");

    // Every line is also a step of the stage's ordered list, which the
    // renderer applies in script order.
    TexModStep step;
    if (ParseStepOnlyTcMod(parser, kind, step)) {
        stage->tcMods.push_back(step);
        return;
    }

    if (EqualNoCase(kind, "rotate")) {
        const char* degrees = parser.NextToken();
        if (!degrees) throw ErrMsg("too few parameters for function tcMod rotate");
        float radians = script::ParseNumber(degrees) * kPi;
        radians *= 1.0f / 180.0f;
        mod.rotation = radians;
        mod.kinds |= TexMod::kRotate;
        step.kind = TexModStep::kRotate;
        step.rotation = radians;
        stage->tcMods.push_back(step);
        return;
    }

    const bool scale = EqualNoCase(kind, "scale");
    const bool scroll = EqualNoCase(kind, "scroll");
    if (!scale && !scroll) throw ErrMsg(std::string("unknown token : ") + kind);
    const char* tooFew =
        scale ? "too few parameters for function tcMod scale" : "too few parameters for function tcMod scroll";
    const char* token = parser.NextToken();
    if (!token) throw ErrMsg(tooFew);
    const float s = script::ParseNumber(token);
    token = parser.NextToken();
    if (!token) throw ErrMsg(tooFew);
    const float t = script::ParseNumber(token);
    if (scale) {
        mod.scale = Vec2(s * 0.1f, t * 0.1f);
        mod.kinds |= TexMod::kScale;
        step.kind = TexModStep::kScale;
        step.value = mod.scale;
    } else {
        mod.scroll = Vec2(s, t);
        mod.kinds |= TexMod::kScroll;
        step.kind = TexModStep::kScroll;
        step.value = mod.scroll;
    }
    stage->tcMods.push_back(step);
}

void Shader::ParseColorGen(FileParser& parser, Stage* stage, bool alpha) {
    RequireStage(stage);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function [Channel]Gen");
    const uint8_t bit = alpha ? Stage::kAlphaGen : Stage::kRgbGen;
    if (stage->flags & bit) throw ErrMsg(alpha ? "AlphaGen already defined" : "RGBGen already defined");

    static const struct {
        const char* name;
        int32_t kind;
    } kKinds[] = {
        {"identity", ColorGen::kIdentity},
        {"identityLighting", ColorGen::kIdentityLighting},
        {"wave", ColorGen::kWave},
        {"entity", ColorGen::kEntity},
        {"oneMinusEntity", ColorGen::kOneMinusEntity},
        {"vertex", ColorGen::kVertex},
        {"oneMinusVertex", ColorGen::kOneMinusVertex},
        {"lightingDiffuse", ColorGen::kLightingDiffuse},
        {"lightingSpecular", ColorGen::kLightingSpecular},
        {"const", ColorGen::kConst},
        {"exactVertex", ColorGen::kExactVertex},
        {"portal", ColorGen::kPortal},
    };
    ColorGen& gen = alpha ? stage->alphaGen : stage->rgbGen;
    bool known = false;
    for (const auto& k : kKinds)
        if (EqualNoCase(arg, k.name)) {
            gen.kind = k.kind;
            known = true;
            break;
        }
    if (!known) throw ErrMsg("unknow [Channel]Gen func");

    if (gen.kind == ColorGen::kWave) {
        switch (script::ReadWave(parser, gen.wave)) {
            case script::WaveRead::kOk: break;
            case script::WaveRead::kTooFew: throw ErrMsg("too few parameters for Wave function of [Channel]Gen");
            case script::WaveRead::kUnknownFunction: throw ErrMsg("unknow Wave [Channel]Gen func");
        }
    } else if (gen.kind == ColorGen::kConst) {
        // rgbGen const ( r g b ); alphaGen const a.
        float v[3] = {1, 1, 1};
        if (!script::ReadNumbers(parser, v, alpha ? 1 : 3))
            throw ErrMsg("too few parameters for Const function of [Channel]Gen");
        for (float& c : v) c = Clamp(c, 0.0f, 1.0f);
        if (alpha)
            gen.alpha = v[0];
        else
            gen.color = Vec3(v[0], v[1], v[2]);
    }
    // Other arguments (the range of alphaGen portal) are not read.
    stage->flags |= bit;
}
