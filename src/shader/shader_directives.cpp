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
#include "image/image.h"
#include "image/tex_cube.h"
#include "image/upload_batch.h"
#include "shader/directive_args.h"
#include "shader/image_names.h"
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

// The files of the six faces: a face named without a picture extension
// ("env/sky_lf") is looked for as ".tga", ".jpg" or ".png", one named with
// one under the others too (Image::FindFile). A face found nowhere, or
// whose file name would not fit its slot, keeps its name, which then fails
// to load. Returns the number of faces found.
int FindFaceFiles(char (*names)[Shader::FileParser::kCubeNameSize]) {
    int found = 0;
    for (int i = 0; i < 6; ++i) {
        std::string file;
        const std::string asked = Image::HasPictureExtension(names[i]) ? names[i] : std::string(names[i]) + ".tga";
        if (!script::FindPicture(asked.c_str(), file)) continue;
        ++found;
        if (file.size() >= static_cast<size_t>(Shader::FileParser::kCubeNameSize)) continue;
        std::memcpy(names[i], file.c_str(), file.size() + 1);
    }
    return found;
}

// Builds, loads and uploads one sky box from its base name. The box is
// attached to the shader as soon as it exists, so a box that fails to load
// stays with the shader and goes with it. A box none of whose images the
// game data hold is not made: one entry says so, and the sky is drawn
// without it. With the context's upload batch the faces are prepared on the
// load threads and uploaded with the batch.
void LoadSkyBox(const char* base, std::unique_ptr<TexCube>& box, const char* which, const LoadContext& context) {
    static const GLenum kTargets[6] = {
        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
        GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
    };
    // 24 KiB of names: on the heap, the parser runs deep enough already.
    auto names = std::unique_ptr<char[][Shader::FileParser::kCubeNameSize]>(
        new (std::nothrow) char[6][Shader::FileParser::kCubeNameSize]);
    if (!names || !Shader::FileParser::ComputeSkyBoxFilenames(base, names.get()))
        throw ErrMsg(std::string("cannot load a ") + which + " cubemap");
    if (FindFaceFiles(names.get()) == 0) {
        LogFail("World::Shader::ParseSkyParms",
                std::string("no image of the ") + which + " \"" + base + "\" : the sky is drawn without it");
        return;
    }

    box.reset(new (std::nothrow) TexCube);
    if (!box) throw ErrMsg(std::string("failed to allocate a ") + which + " Cubemap");
    if (!box->Load(names.get(), kTargets, context)) throw ErrMsg(std::string("cannot load a ") + which + " cubemap");
    // Clamped edges leave no seams between faces.
    if (context.batch) {
        context.batch->AddCube(*box, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
        return;
    }
    // The upload goes to the texture bound to the cube-map target: bind the
    // box's own name around it.
    box->Enable();
    box->Bind();
    box->SetFilters(GL_LINEAR, GL_LINEAR);
    box->TexParameteri(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    box->TexParameteri(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    bool uploaded = box->Apply();
    box->Unbind();
    box->Disable();
    if (!uploaded) throw ErrMsg(std::string("cannot dump a ") + which + " cubemap");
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

void Shader::ParseSkyParms(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    if (shader->farBox || shader->nearBox) throw ErrMsg("this shader is already initialized");

    const char* farName = parser.NextToken();
    if (!farName) throw ErrMsg("too few parameters for function ParseSkyParms");
    shader->skyParms = true;
    if (std::string(farName) != "-") LoadSkyBox(farName, shader->farBox, "FarBox", parser.context);

    const char* height = parser.NextToken();
    if (!height) throw ErrMsg("too few parameters for function ParseSkyParms");
    shader->cloudHeight = Clamp(script::ParseNumber(height), 1.0f, kMaxCloudHeight);

    const char* nearName = parser.NextToken();
    if (!nearName) throw ErrMsg("too few parameters for function ParseSkyParms");
    if (std::string(nearName) != "-") LoadSkyBox(nearName, shader->nearBox, "NearBox", parser.context);
}
