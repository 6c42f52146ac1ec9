// Stage-level directives: the lines inside a stage block. Each handler is
// entered with its keyword at the front of the parser's token queue, takes
// its arguments with NextToken and throws ErrMsg on a bad line; what it
// stored before the error stays.
//
// A token returned by NextToken lives only until the next call, so every
// handler converts or copies an argument before asking for the next one.
//
// The image directives (map, clampMap, animMap) name their files in the
// stage's images; the binding loads them (world/shader_binding.h).
#include <string>
#include <utility>

#include "core/err_msg.h"
#include "shader/directive_args.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using script::EqualNoCase;

constexpr size_t kMaxAnimFrames = 16;

// The handlers write through the stage pointer without further tests, so each calls this before
// taking its first argument.
void RequireStage(const Stage* stage) {
    if (!stage) throw ErrMsg("pStage is NULL");
}

// The first image directive of a stage: refused when the stage has the
// light map or white already.
void RequireNoMap(const Stage* stage) {
    if (stage->images.empty() && (stage->flags & (Stage::kLightmap | Stage::kWhiteImage)))
        throw ErrMsg("This stage has already a map");
}

// An image directive's end: one that names files, or comes after one that
// does (whether the stage has a map then is the binding's to say), goes to
// the binding; any other is settled here: refused, or its flag set.
void AddImage(Shader::FileParser& parser, Stage* stage, StageImage image, size_t begin) {
    if (stage->images.empty()) {
        if (!image.error.empty()) throw ErrMsg(image.error);
        if (image.flag) {
            stage->flags |= image.flag;
            return;
        }
    }
    image.line = parser.Line();
    stage->images.push_back(std::move(image));
    ShaderStep step;
    step.kind = ShaderStep::kImage;
    step.stage = stage;
    step.index = stage->images.size() - 1;
    step.line = parser.Line();
    step.begin = begin;
    parser.AddStep(step);
}

// Looks the name up in one table that serves source and destination alike. A name outside the
// table returns false and leaves factor as it was; the caller turns that into an error. Text must
// not be null, which the caller checks.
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

// Accepts either one shortcut word or a pair of GL factor names. "blendfunc blend" ends in the
// shortcut loop with GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA; "blendfunc GL_ONE GL_ZERO" matches
// no shortcut and goes on to read a second name.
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

    // The pair is collected in locals and stored only after both names and the argument count have
    // passed, so a line with a bad second factor leaves the stage's blending untouched.
    GLenum src = GL_ONE, dst = GL_ONE;
    // The first name has to be translated before the second is requested, because NextToken ends
    // the life of the token it returned earlier.
    if (!BlendFactor(first, src)) throw ErrMsg("invalid blendfunc mode");
    const char* second = parser.NextToken();
    if (!second) throw ErrMsg("too few parameters for function blendfunc");
    if (!BlendFactor(second, dst)) throw ErrMsg("invalid blendfunc mode");
    if (parser.NextToken()) throw ErrMsg("too many parameters for function blendfunc");
    stage->blendSrc = src;
    stage->blendDst = dst;
    stage->flags |= Stage::kBlend;
}

// Takes no argument. The check comes before the flag is set, so a line with extra tokens changes
// nothing.
void Shader::ParseDepthWrite(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    if (parser.NextToken()) throw ErrMsg("too many parameters for function DepthWrite");
    stage->flags |= Stage::kDepthWrite;
}

namespace {

// map and clampMap: the light map, white, or an image file, repeated or
// clamped.
void ParseImage(Shader::FileParser& parser, Stage* stage, const char* tooFew, StageImage::Kind kind) {
    RequireStage(stage);
    RequireNoMap(stage);
    const size_t begin = parser.LogSize();
    StageImage image;
    image.kind = kind;
    const char* path = parser.NextToken();
    if (!path)
        image.error = tooFew;
    else if (EqualNoCase(path, "$lightmap"))
        image.flag = Stage::kLightmap;
    else if (EqualNoCase(path, "$whiteimage"))
        image.flag = Stage::kWhiteImage;
    else
        image.names.emplace_back(path);
    AddImage(parser, stage, std::move(image), begin);
}

}  // namespace

void Shader::ParseMap(FileParser& parser, Stage* stage) {
    ParseImage(parser, stage, "too few parameters for function map", StageImage::kMap);
}

void Shader::ParseClampMap(FileParser& parser, Stage* stage) {
    ParseImage(parser, stage, "too few parameters for function clampMap", StageImage::kClampMap);
}

void Shader::ParseAlphaFunc(FileParser& parser, Stage* stage) {
    RequireStage(stage);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function alphaFunc");
    // Each test name stands for a comparison and a reference value. OpenGL compares alpha on a 0
    // to 1 scale, so the 128 in a name becomes 0.5: GE128 passes fragments whose alpha is at least
    // 0.5.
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
    // Reached only when no name matched, so alphaFunc and alphaRef still hold their earlier
    // values. No token was requested since arg, which is why it can still be quoted here.
    throw ErrMsg(std::string("invalid or not implemented alphaFunc : ") + arg);
}

// Two comparisons are accepted, equal and lequal. Any other word throws and leaves the depth
// function the stage already had.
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
    const size_t begin = parser.LogSize();

    const char* token = parser.NextToken();
    StageImage image;
    image.kind = StageImage::kAnimMap;
    try {
        image.frequency = script::ParseNumber(token);
    } catch (const ErrMsg& e) {
        // After another image directive the binding says which refusal holds.
        if (stage->images.empty()) throw;
        image.error = e.Message();
        AddImage(parser, stage, std::move(image), begin);
        return;
    }
    if (token) {
        while (image.names.size() < kMaxAnimFrames && (token = parser.NextToken()) != nullptr)
            image.names.emplace_back(token);
    }
    if (image.names.size() < 2) {
        image.names.clear();
        image.error = "Invalid number of textures";
    }
    AddImage(parser, stage, std::move(image), begin);
}

// Only the kind of coordinate source is read; tokens after it are not looked at.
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
        // The kind was stored before this throw and remains in the stage, so the line is reported
        // but still has its effect.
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
        // Kind is itself a token and dies with the next NextToken, so the choice and its error
        // text are settled before any argument is read.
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
        // With plain numbers the first token is v[0] and three more follow: "turb 0 0.2 0 1" gives
        // base 0, amplitude 0.2, phase 0, frequency 1. After a function name, from becomes 0 and
        // four numbers are read, overwriting v[0].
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
        // Six numbers in script order; TexModStepMatrix places them as two columns of the 2 x 2
        // part followed by the translation.
        if (!script::ReadNumbers(parser, step.matrix, 6))
            throw ErrMsg("too few parameters for function tcMod transform");
        return true;
    }
    if (EqualNoCase(kind, "entityTranslate")) {
        step.kind = TexModStep::kEntityTranslate;
        return true;
    }
    // No argument has been consumed at this point, so the caller can go on and read those of
    // rotate, scale or scroll.
    return false;
}

}  // namespace

// Rotate, scale and scroll are stored twice: in the single slot of stage->tcMod, where a later
// line of the same kind replaces the earlier one, and as a step in stage->tcMods, which keeps
// both.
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
        // Degrees become radians here, and the matrix functions multiply them by seconds: "rotate
        // 90" is stored as about 1.571 radians per second.
        float radians = script::ParseNumber(degrees) * kPi;
        radians *= 1.0f / 180.0f;
        mod.rotation = radians;
        mod.kinds |= TexMod::kRotate;
        step.kind = TexModStep::kRotate;
        step.rotation = radians;
        stage->tcMods.push_back(step);
        return;
    }

    // Both comparisons are made before the first argument is requested, because kind is no longer
    // valid after that.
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
        // Kept as a speed: with "scroll 0.5 0" the matrix functions shift s by 1.0 at time 2000
        // ms.
        mod.scroll = Vec2(s, t);
        mod.kinds |= TexMod::kScroll;
        step.kind = TexModStep::kScroll;
        step.value = mod.scroll;
    }
    stage->tcMods.push_back(step);
}

// Serves rgbGen and alphaGen; the alpha argument selects the flag, the ColorGen to fill and the
// number of constants to read.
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
            // Stored before the wave or constant arguments are read, so it stays even if those
            // turn out to be missing.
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
        // Out-of-range constants are held to [0, 1]: "2 0.5 -1" becomes 1, 0.5, 0. For alpha just
        // v[0] was read and is used.
        for (float& c : v) c = Clamp(c, 0.0f, 1.0f);
        if (alpha)
            gen.alpha = v[0];
        else
            gen.color = Vec3(v[0], v[1], v[2]);
    }
    // Other arguments (the range of alphaGen portal) are not read.
    stage->flags |= bit;
}
