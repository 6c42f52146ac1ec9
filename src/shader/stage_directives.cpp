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

#include "core/err_msg.h"
#include "image/image.h"
#include "image/tex_anim.h"
#include "image/tex2d.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using script::EqualNoCase;

constexpr float kPi = 3.14159265358979f;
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

void Shader::ParseMap(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    RequireNoMap(stage);
    const char* path = parser.NextToken();
    if (!path) throw ErrMsg("too few parameters for function map");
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
    Image::FindFile(path, file);
    if (!texture->Create(file.c_str(), GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR)) throw ErrMsg("failed to read a map");
    stage->map = texture.release();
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
    if (token) {
        while (count < kMaxAnimFrames && (token = parser.NextToken()) != nullptr) {
            // Each frame may be shipped under another extension.
            Image::FindFile(token, paths[count]);
            if (paths[count].size() + 1 > slot) slot = paths[count].size() + 1;
            ++count;
        }
    }
    if (count < 2) throw ErrMsg("Invalid number of textures");

    auto names = std::unique_ptr<char[]>(new (std::nothrow) char[slot * kMaxAnimFrames]);
    if (!names) throw ErrMsg("Failed to allocate filename buffers");
    std::memset(names.get(), 0, slot * kMaxAnimFrames);
    for (int i = 0; i < count; ++i) std::memcpy(names.get() + i * slot, paths[i].c_str(), paths[i].size());

    auto texture = std::unique_ptr<TexAnim>(new (std::nothrow) TexAnim);
    if (!texture) throw ErrMsg("Not enough memory to allocate a map");
    if (!texture->Create(names.get(), count, static_cast<int>(slot), GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                         GL_LINEAR))
        throw ErrMsg("failed to read a map");
    texture->SetRate(frequency);
    stage->map = texture.release();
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

void Shader::ParseTcMod(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* kind = parser.NextToken();
    if (!kind) throw ErrMsg("too few parameters for function tcMod");
    TexMod& mod = stage->tcMod;

    if (EqualNoCase(kind, "rotate")) {
        const char* degrees = parser.NextToken();
        if (!degrees) throw ErrMsg("too few parameters for function tcMod rotate");
        float radians = script::ParseNumber(degrees) * kPi;
        radians *= 1.0f / 180.0f;
        mod.rotation = radians;
        mod.kinds |= TexMod::kRotate;
        return;
    }

    const bool scale = EqualNoCase(kind, "scale");
    const bool scroll = EqualNoCase(kind, "scroll");
    if (!scale && !scroll) throw ErrMsg(std::string("unknown token : ") + kind);
    const char* tooFew = scale ? "too few parameters for function tcMod scale"
                               : "too few parameters for function tcMod scroll";
    const char* token = parser.NextToken();
    if (!token) throw ErrMsg(tooFew);
    const float s = script::ParseNumber(token);
    token = parser.NextToken();
    if (!token) throw ErrMsg(tooFew);
    const float t = script::ParseNumber(token);
    if (scale) {
        mod.scale = Vec2(s * 0.1f, t * 0.1f);
        mod.kinds |= TexMod::kScale;
    } else {
        mod.scroll = Vec2(s, t);
        mod.kinds |= TexMod::kScroll;
    }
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
        static const char* const kFunctions[] = {"Sin", "Triangle", "Square", "Sawtooth", "InverseSawtooth", "Noise"};
        const char* tooFew = "too few parameters for Wave function of [Channel]Gen";
        const char* function = parser.NextToken();
        if (!function) throw ErrMsg(tooFew);
        int32_t index = -1;
        for (int32_t i = 0; i < 6; ++i)
            if (EqualNoCase(function, kFunctions[i])) index = i;
        if (index < 0) throw ErrMsg("unknow Wave [Channel]Gen func");
        gen.wave.function = index;

        float* const values[4] = {&gen.wave.base, &gen.wave.amplitude, &gen.wave.phase, &gen.wave.frequency};
        for (float* value : values) {
            const char* number = parser.NextToken();
            if (!number) throw ErrMsg(tooFew);
            *value = script::ParseNumber(number);
        }
    }
    stage->flags |= bit;
}
