// Shader-level directives: the lines of a definition before its first stage.
// Each handler is entered with its keyword at the front of the parser's
// token queue, takes its arguments with NextToken and throws ErrMsg on a bad
// line; what it stored before the error stays.
#include <cstdio>
#include <memory>
#include <cstring>
#include <new>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/err_msg.h"
#include "core/log.h"
#include "shader/directive_args.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using script::EqualNoCase;

constexpr const char* kDeformTooFew = "too few parameters for function deformVertexes";

// A file-frame vector (z up) in the World's frame (y up).
Vec3 FromFileFrame(const float v[3]) { return Vec3(v[0], v[2], -v[1]); }

void ReadDeformWave(Shader::FileParser& parser, Waveform& wave) {
    switch (script::ReadWave(parser, wave)) {
        case script::WaveRead::kOk: return;
        case script::WaveRead::kTooFew: throw ErrMsg(kDeformTooFew);
        case script::WaveRead::kUnknownFunction:
            throw ErrMsg("invalid or not implemented deformVertexes wave function");
    }
}

float Spread(float div) { return div > 0 ? 1.0f / div : 0.0f; }

void RequireShader(const Shader* shader) {
    if (!shader) throw ErrMsg("pShader is NULL");
}

// Cloud heights beyond any a script writes would only lose the dome's
// precision.
constexpr float kMaxCloudHeight = 65536.0f;

}  // namespace

void Shader::ParseSurfaceParm(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function surfaceParm");
    if (EqualNoCase(arg, "sky"))
        shader->surfaceFlags |= kSky;
    else if (EqualNoCase(arg, "trans"))
        shader->surfaceFlags |= kTrans;
    else if (EqualNoCase(arg, "nodraw"))
        shader->surfaceFlags |= kNoDraw;
    else
        throw ErrMsg(std::string("invalid or not implemented surfaceParm : ") + arg);
}

void Shader::ParseCull(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function cull");
    if (EqualNoCase(arg, "front"))
        shader->cullMode = GL_FRONT;
    else if (EqualNoCase(arg, "back"))
        shader->cullMode = GL_BACK;
    else if (EqualNoCase(arg, "disable") || EqualNoCase(arg, "none") || EqualNoCase(arg, "twosided"))
        shader->cullMode = 0;
    else
        throw ErrMsg(std::string("invalid or not implemented cull mode : ") + arg);
    if (parser.NextToken()) throw ErrMsg("too many parameters for function cull mode");
}

void Shader::ParseDeformVertexes(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg(kDeformTooFew);
    Deform d;
    if (EqualNoCase(arg, "wave")) {
        // wave <div> <function> <base> <amplitude> <phase> <frequency>
        d.kind = Deform::kWave;
        float div = 0;
        if (!script::ReadNumbers(parser, &div, 1)) throw ErrMsg(kDeformTooFew);
        d.spread = Spread(div);
        ReadDeformWave(parser, d.wave);
    } else if (EqualNoCase(arg, "move")) {
        // move <x> <y> <z> <function> <base> <amplitude> <phase> <frequency>
        d.kind = Deform::kMove;
        float v[3] = {0, 0, 0};
        if (!script::ReadNumbers(parser, v, 3)) throw ErrMsg(kDeformTooFew);
        d.vector = FromFileFrame(v);
        ReadDeformWave(parser, d.wave);
    } else if (EqualNoCase(arg, "bulge")) {
        // bulge <width> <height> <speed>
        d.kind = Deform::kBulge;
        float v[3] = {0, 0, 0};
        if (!script::ReadNumbers(parser, v, 3)) throw ErrMsg(kDeformTooFew);
        d.bulgeWidth = v[0];
        d.bulgeHeight = v[1];
        d.bulgeSpeed = v[2];
    } else if (EqualNoCase(arg, "normal")) {
        // normal <div> <function> <base> <amplitude> <phase> <frequency>, or
        // the short form normal <amplitude> <frequency> (a sine).
        d.kind = Deform::kNormal;
        const char* first = parser.NextToken();
        if (!first) throw ErrMsg(kDeformTooFew);
        const float a = script::ParseNumber(first);
        const char* second = parser.NextToken();
        if (!second) throw ErrMsg(kDeformTooFew);
        const int function = script::WaveFunction(second);
        if (function < 0) {
            d.wave.amplitude = a;
            d.wave.frequency = script::ParseNumber(second);
        } else {
            d.spread = Spread(a);
            d.wave.function = function;
            float v[4] = {0, 0, 0, 0};
            if (!script::ReadNumbers(parser, v, 4)) throw ErrMsg(kDeformTooFew);
            d.wave.base = v[0];
            d.wave.amplitude = v[1];
            d.wave.phase = v[2];
            d.wave.frequency = v[3];
        }
    } else if (EqualNoCase(arg, "autosprite")) {
        d.kind = Deform::kAutosprite;
    } else if (EqualNoCase(arg, "autosprite2")) {
        d.kind = Deform::kAutosprite2;
    } else {
        throw ErrMsg(std::string("invalid or not implemented deformVertexes parameter : ") + arg);
    }
    shader->deforms.push_back(d);
}

void Shader::ParsePolygonOffset(FileParser&, Shader* shader) {
    RequireShader(shader);
    shader->polygonOffset = true;
}

void Shader::ParseSort(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function sort");
    static const struct {
        const char* name;
        float order;
    } kOrders[] = {
        {"portal", kSortPortal},         {"sky", kSortSky},
        {"opaque", kSortOpaque},         {"decal", kSortDecal},
        {"seeThrough", kSortSeeThrough}, {"banner", kSortBanner},
        {"underwater", kSortUnderwater}, {"additive", kSortAdditive},
        {"nearest", kSortNearest},
    };
    for (const auto& o : kOrders)
        if (EqualNoCase(arg, o.name)) {
            shader->sort = o.order;
            return;
        }
    const float order = script::ParseNumber(arg);
    if (!(order > 0)) throw ErrMsg(std::string("invalid or not implemented sort : ") + arg);
    shader->sort = order;
}

void Shader::ParseNoPicmip(FileParser&, Shader* shader) {
    RequireShader(shader);
    shader->noPicmip = true;
}

void Shader::ParseNoMipmaps(FileParser&, Shader* shader) {
    RequireShader(shader);
    shader->noMipmaps = true;
}

void Shader::ParseFogParms(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    // ( r g b ) distance
    float v[4] = {0, 0, 0, 0};
    if (!script::ReadNumbers(parser, v, 4)) throw ErrMsg("too few parameters for function fogParms");
    if (!(v[3] > 0)) throw ErrMsg("invalid fogParms distance : the fog must become opaque beyond 0");
    shader->fogColor = Vec3(Clamp(v[0], 0.0f, 1.0f), Clamp(v[1], 0.0f, 1.0f), Clamp(v[2], 0.0f, 1.0f));
    shader->fogDistance = v[3];
    shader->fog = true;
}

// The sky boxes are named here and made by the binding, each at its place
// in the line: the far box before the cloud height is read, the near box
// after. A shader takes one sky: a directive after one that named a box is
// refused by the binding when that box was made.
void Shader::ParseSkyParms(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const uint32_t directive = shader->skyParmsCount++;
    ShaderStep begin;
    begin.kind = ShaderStep::kSkyParms;
    begin.index = directive;
    begin.line = parser.Line();
    if (!shader->skyBoxes.empty()) begin.sky |= ShaderStep::kSkyChecks;
    // The step is completed as the line is read.
    const size_t at = shader->steps.size();
    parser.AddStep(begin);
    const bool kept = shader->steps.size() > at;
    ShaderStep box;
    box.kind = ShaderStep::kSkyBox;
    box.line = parser.Line();

    const char* farName = parser.NextToken();
    if (!farName) throw ErrMsg("too few parameters for function ParseSkyParms");
    shader->skyParms = true;
    if (std::string(farName) != "-") {
        shader->skyBoxes.push_back({directive, true, farName});
        box.index = shader->skyBoxes.size() - 1;
        if (kept) shader->steps[at].sky |= ShaderStep::kSkyFar;
        parser.AddStep(box);
    }

    const char* height = parser.NextToken();
    if (!height) throw ErrMsg("too few parameters for function ParseSkyParms");
    shader->cloudHeight = Clamp(script::ParseNumber(height), 1.0f, kMaxCloudHeight);
    if (kept) {
        shader->steps[at].sky |= ShaderStep::kSkyHeight;
        shader->steps[at].cloudHeight = shader->cloudHeight;
    }

    const char* nearName = parser.NextToken();
    if (!nearName) throw ErrMsg("too few parameters for function ParseSkyParms");
    if (std::string(nearName) != "-") {
        shader->skyBoxes.push_back({directive, false, nearName});
        box.index = shader->skyBoxes.size() - 1;
        parser.AddStep(box);
    }
}
