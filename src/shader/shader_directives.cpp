// Shader-level directives: the lines of a definition before its first stage.
// Each handler is entered with its keyword at the front of the parser's
// token queue, takes its arguments with NextToken and throws ErrMsg on a bad
// line; what it stored before the error stays.
#include <cstring>
#include <new>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/err_msg.h"
#include "image/image.h"
#include "image/tex_cube.h"
#include "shader/script_text.h"
#include "shader/shader.h"

namespace {

using script::EqualNoCase;

void RequireShader(const Shader* shader) {
    if (!shader) throw ErrMsg("pShader is NULL");
}

// The files of the six faces: a face named without a picture extension
// ("env/sky_lt") is looked for as ".tga", ".jpg" or ".png", one named with
// one under the others too (Image::FindFile). A face found nowhere, or
// whose file name would not fit its slot, keeps its name, which then fails
// to load as before.
void FindFaceFiles(char (*names)[Shader::FileParser::kCubeNameSize]) {
    for (int i = 0; i < 6; ++i) {
        std::string file;
        const std::string asked = Image::HasPictureExtension(names[i]) ? names[i] : std::string(names[i]) + ".tga";
        if (!Image::FindFile(asked.c_str(), file)) continue;
        if (file.size() >= static_cast<size_t>(Shader::FileParser::kCubeNameSize)) continue;
        std::memcpy(names[i], file.c_str(), file.size() + 1);
    }
}

// Builds, loads and uploads one sky box from its base name. The box is
// attached to the shader as soon as it exists, so a box that fails to load
// stays with the shader and goes with it.
void LoadSkyBox(const char* base, TexCube*& box, const char* which) {
    static const GLenum kTargets[6] = {
        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
        GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
    };
    // 24 KiB of names: on the heap, the parser runs deep enough already.
    auto names = std::unique_ptr<char[][Shader::FileParser::kCubeNameSize]>(
        new (std::nothrow) char[6][Shader::FileParser::kCubeNameSize]);
    if (!names || !Shader::FileParser::ComputeTexCubeFilenames(base, names.get()))
        throw ErrMsg(std::string("cannot load a ") + which + " cubemap");
    FindFaceFiles(names.get());

    box = new (std::nothrow) TexCube;
    if (!box) throw ErrMsg(std::string("failed to allocate a ") + which + " Cubemap");
    if (!box->Load(names.get(), kTargets)) throw ErrMsg(std::string("cannot load a ") + which + " cubemap");
    // The upload goes to the texture bound to the cube-map target: bind the
    // box's own name around it.
    box->Enable();
    box->Bind();
    bool uploaded = box->Apply();
    box->Unbind();
    box->Disable();
    if (!uploaded) throw ErrMsg(std::string("cannot dump a ") + which + " cubemap");
}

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
    else if (EqualNoCase(arg, "disable") || EqualNoCase(arg, "none"))
        shader->cullMode = 0;
    else
        throw ErrMsg(std::string("invalid or not implemented cull mode : ") + arg);
    if (parser.NextToken()) throw ErrMsg("too many parameters for function cull mode");
}

void Shader::ParseDeformVertexes(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    const char* arg = parser.NextToken();
    if (!arg) throw ErrMsg("too few parameters for function deformVertexes");
    throw ErrMsg(std::string("invalid or not implemented deformVertexes parameter : ") + arg);
}

void Shader::ParseSkyParms(FileParser& parser, Shader* shader) {
    RequireShader(shader);
    if (shader->farBox || shader->nearBox) throw ErrMsg("this shader is already initialized");

    const char* farName = parser.NextToken();
    if (!farName) throw ErrMsg("too few parameters for function ParseSkyParms");
    if (std::string(farName) != "-") LoadSkyBox(farName, shader->farBox, "FarBox");

    const char* height = parser.NextToken();
    if (!height) throw ErrMsg("too few parameters for function ParseSkyParms");
    shader->cloudHeight = Clamp(script::ParseNumber(height), 1.0f, 255.0f);

    const char* nearName = parser.NextToken();
    if (!nearName) throw ErrMsg("too few parameters for function ParseSkyParms");
    if (std::string(nearName) != "-") LoadSkyBox(nearName, shader->nearBox, "NearBox");
}
