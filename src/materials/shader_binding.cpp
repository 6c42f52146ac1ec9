// The binding of a parsed shader: stage images (map, clampMap, animMap) and
// sky boxes found under the names the script gives and loaded, their
// uploads left to the load's batch when there is one.
#include "materials/shader_binding.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/log.h"
#include "image/image.h"
#include "image/tex2d.h"
#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "image/upload_batch.h"
#include "platform/platform.h"
#include "shader/image_names.h"
#include "shader/shader.h"

namespace {

constexpr size_t kMaxAnimFrames = 16;
constexpr size_t kAnimNameSize = 64;  // slot size of the frame names; longer names widen every slot

// Entries kept by the parse, "\n" + entry each, written as they were
// admitted then: past the quota, to the redirect of this thread or the log.
void WriteKept(std::string_view entries) {
    if (entries.empty()) return;
    JobLog* job = JobLogRedirect::Current();
    if (!job) {
        Log() << entries;
        return;
    }
    for (size_t at = 0; at < entries.size();) {
        const size_t end = std::min(entries.find('\n', at + 1), entries.size());
        job->Entry(entries.substr(at + 1, end - at - 1));
        at = end;
    }
}

void Warn(int32_t line, const std::string& message) {
    LogEntry("- WARNING - error at line " + std::to_string(line) + " : " + message);
}

// animMap's frames, each found under the name the script gives.
void BindFrames(Stage& stage, const StageImage& image, const LoadContext& context) {
    const int count = static_cast<int>(image.names.size());
    // The frame names go into one buffer of equal slots. A slot is 64
    // characters unless a longer name needs more: names are never cut.
    size_t slot = kAnimNameSize;
    std::vector<std::string> files(image.names.size());  // as found on disk (image_names.h)
    for (size_t i = 0; i < files.size(); ++i) {
        // Each frame may be shipped under another extension.
        script::FindPicture(image.names[i].c_str(), files[i]);
        if (files[i].size() + 1 > slot) slot = files[i].size() + 1;
    }
    auto names = std::unique_ptr<char[]>(new (std::nothrow) char[slot * kMaxAnimFrames]);
    if (!names) throw ErrMsg("Failed to allocate filename buffers");
    std::memset(names.get(), 0, slot * kMaxAnimFrames);
    for (int i = 0; i < count; ++i) std::memcpy(names.get() + i * slot, files[i].c_str(), files[i].size());

    auto texture = std::unique_ptr<TexAnim>(new (std::nothrow) TexAnim);
    if (!texture) throw ErrMsg("Not enough memory to allocate a map");
    if (!texture->Create(names.get(), count, static_cast<int>(slot), GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                         GL_LINEAR, context)) {
        // The frame to name: the first whose file is not there.
        stage.missingImage = image.names[0];
        for (int i = 0; i < count; ++i)
            if (!plat::FileExists(names.get() + i * slot)) {
                stage.missingImage = image.names[static_cast<size_t>(i)];
                break;
            }
        throw ErrMsg("failed to read a map");
    }
    texture->SetRate(image.frequency);
    stage.map = std::move(texture);
}

bool HasMap(const Stage& stage) { return stage.map || (stage.flags & (Stage::kLightmap | Stage::kWhiteImage)); }

// One image directive of a stage that has no map yet. Throws ErrMsg with
// the warning's text; an image that cannot be loaded is noted in the stage,
// dropped at its end.
void BindImage(Stage& stage, const StageImage& image, const LoadContext& context) {
    if (!image.error.empty()) throw ErrMsg(image.error);
    if (image.flag) {
        stage.flags |= image.flag;
        return;
    }
    if (image.kind == StageImage::kAnimMap) return BindFrames(stage, image, context);

    auto texture = std::unique_ptr<Tex2D>(new (std::nothrow) Tex2D);
    if (!texture) throw ErrMsg("Not enough memory to allocate a map");
    const std::string& path = image.names[0];
    // The picture may be shipped under another extension.
    std::string file;
    script::FindPicture(path.c_str(), file);
    const GLint wrap = image.kind == StageImage::kClampMap ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLint minFilter = stage.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    if (!texture->Create(file.c_str(), wrap, wrap, minFilter, GL_LINEAR, context)) {
        stage.missingImage = path;
        throw ErrMsg("failed to read a map");
    }
    stage.map = std::move(texture);
    stage.clamp = wrap != GL_REPEAT;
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
// load threads and uploaded with the batch. Throws ErrMsg with the
// warning's text.
void BindSkyBox(const char* base, std::unique_ptr<TexCube>& box, const char* which, const LoadContext& context) {
    static const GLenum kTargets[6] = {
        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
        GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
    };
    // 24 KiB of names: on the heap.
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

// A stage whose image is missing would draw untextured (white, or washing
// out what lies behind): it is left out.
void DropIfMissing(Shader& shader, Stage* stage, int32_t level) {
    if (stage->missingImage.empty()) return;
    LogFail("World::Shader::Parse", "stage " + std::to_string(level) + " of \"" + std::string(shader.name) +
                                        "\" dropped : image \"" + stage->missingImage + "\" cannot be loaded");
    shader.missingImages.push_back(stage->missingImage);
    const auto at = std::find_if(shader.stages.begin(), shader.stages.end(),
                                 [stage](const std::unique_ptr<Stage>& s) { return s.get() == stage; });
    if (at != shader.stages.end()) shader.stages.erase(at);
    ++shader.droppedStages;
}

}  // namespace

void BindShader(Shader& shader, const LoadContext& context) {
    // The binding's entries count against the script's quota, as the
    // parse's do.
    LogQuota quota(shader.source);
    const std::string_view kept = shader.log;
    size_t written = 0;
    const auto writeTo = [&](size_t at) {
        at = std::min(at, kept.size());
        if (at > written) WriteKept(kept.substr(written, at - written));
        written = std::max(written, at);
    };
    // Entries of a directive the binding does not take are not written.
    const auto skipTo = [&](size_t at) { written = std::max(written, std::min(at, kept.size())); };
    // The skyParms directive being bound, and the one whose rest is not
    // taken (refused, or its far box failed).
    const ShaderStep* sky = nullptr;
    size_t skipped = SIZE_MAX;
    shader.cloudHeight = 0;
    for (const ShaderStep& step : shader.steps) {
        try {
            switch (step.kind) {
                case ShaderStep::kImage:
                    writeTo(step.begin);
                    if (HasMap(*step.stage)) {
                        skipTo(step.log);
                        throw ErrMsg("This stage has already a map");
                    }
                    writeTo(step.log);
                    BindImage(*step.stage, step.stage->images[step.index], context);
                    break;
                case ShaderStep::kStageEnd:
                    writeTo(step.log);
                    DropIfMissing(shader, step.stage, step.line);
                    break;
                case ShaderStep::kSkyParms:
                    writeTo(step.log);
                    sky = &step;
                    if ((step.sky & ShaderStep::kSkyChecks) && (shader.farBox || shader.nearBox)) {
                        skipped = step.index;
                        skipTo(step.end);
                        throw ErrMsg("this shader is already initialized");
                    }
                    if ((step.sky & ShaderStep::kSkyHeight) && !(step.sky & ShaderStep::kSkyFar))
                        shader.cloudHeight = step.cloudHeight;
                    break;
                case ShaderStep::kSkyBox: {
                    writeTo(step.log);
                    const SkyBoxName& box = shader.skyBoxes[step.index];
                    if (box.directive == skipped) break;
                    try {
                        BindSkyBox(box.base.c_str(), box.far ? shader.farBox : shader.nearBox,
                                   box.far ? "FarBox" : "NearBox", context);
                    } catch (const ErrMsg&) {
                        // A far box that fails ends its directive: the cloud
                        // height stays, the near box is not made, and the
                        // rest of the line is not read.
                        if (box.far) {
                            skipped = box.directive;
                            if (sky) skipTo(sky->end);
                        }
                        throw;
                    }
                    if (box.far && sky && (sky->sky & ShaderStep::kSkyHeight)) shader.cloudHeight = sky->cloudHeight;
                    break;
                }
            }
        } catch (const ErrMsg& e) {
            Warn(step.line, e.Message());
        }
    }
    writeTo(kept.size());
    shader.steps.clear();
    shader.log.clear();
}
