// Materials: every entry of the texture lump becomes one Material, bound to
// the shader of that name found in the scripts when they define one,
// otherwise to a plain image "<name>.tga" (or ".jpg", ".png":
// Image::FindFile) when the game data hold one, otherwise to nothing. The
// script comes first because game data ship an editor picture under the
// name of almost every shader (a sky's thumbnail, a fog's white square): it
// stands in for the shader in an editor, and drawn in its place it would
// lose every effect. A definition that fails to parse leaves the name to
// its image. While the entries load, every upload (images, shader
// stages, sky boxes) is brightened by the World's texture brightness scale
// through OpenGL's pixel transfer. At the end of the lump each name left
// unbound gets a log entry, and one entry counts what the entries got.
#include "materials/material.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/log.h"
#include "image/decode_ahead.h"
#include "image/image.h"
#include "image/rgb_scale.h"
#include "image/tex2d.h"
#include "image/background_uploads.h"
#include "image/upload_batch.h"
#include "shader/definition_pictures.h"
#include "shader/image_names.h"
#include "shader/script_index.h"
#include "shader/shader.h"
#include "level/read_lump.h"
#include "materials/lightmap_pages.h"
#include "materials/load_scheduler.h"
#include "materials/materials.h"
#include "level/level.h"

Material::Material() = default;

Material::~Material() = default;

void Material::Release() { object.emplace<kUnbound>(); }

void Material::SetShader(std::unique_ptr<Shader> shader) {
    Release();
    if (shader) object.emplace<kShader>(std::move(shader));
}

void Material::SetTexture(std::unique_ptr<Tex2D> texture) {
    Release();
    if (texture) object.emplace<kTexture>(std::move(texture));
}

Materials::Materials(const Level& level, LoadScheduler& scheduler) : level_(level), scheduler_(scheduler) {}

Materials::~Materials() { Clear(); }

void Materials::StartScripts() {
    try {
        scriptIndex = std::make_unique<ScriptIndex>();
        scriptIndex->PrepareBeside(scheduler_.Queue());
    } catch (...) {
        // Out of memory or threads: LoadTextures reads the scripts itself.
        scriptIndex.reset();
    }
}

void Materials::Clear() {
    DropLightmapsAhead();
    lightmapsToUpload.reset();
    scriptIndex.reset();
    materials.reset();
    scriptFiles.clear();
    lightmapAtlases.reset();
    atlasCount = atlasColumns = atlasRows = 0;
    lightmaps.reset();
    materialCount = lightmapCount = 0;
}

namespace {

// The script index for as long as it lives: every shader look-up of
// the lump shares one reading of the scripts, which is dropped with it, also
// when an entry fails the lump.
class ScriptIndexScope {
public:
    // The scripts are read and scanned ahead on the load threads: since
    // the load began (World::StartLoadThreads), or from here.
    explicit ScriptIndexScope(Materials& world) : world_(world) {
        if (world_.scriptIndex) return;
        world_.scriptIndex = std::make_unique<ScriptIndex>();
        world_.scriptIndex->Prepare(world_.Scheduler().Pool());
    }
    ~ScriptIndexScope() {
        world_.scriptFiles.clear();
        try {
            if (world_.scriptIndex)
                for (ScriptIndex::Seen& seen : world_.scriptIndex->FilesSeen())
                    world_.scriptFiles.push_back(ScriptFileRecord{std::move(seen.path), std::move(seen.problem)});
        } catch (const std::bad_alloc&) {
            world_.scriptFiles.clear();  // the report then lists no script file
        }
        world_.scriptIndex.reset();
    }
    ScriptIndexScope(const ScriptIndexScope&) = delete;
    ScriptIndexScope& operator=(const ScriptIndexScope&) = delete;

private:
    Materials& world_;
};

// What the entries of the lump were bound to, for the entries written at its end.
class BindingReport {
public:
    void Add(const Material& material, const char* name) {
        if (material.Type() == Material::kTexture) {
            ++images_;
        } else if (material.Type() == Material::kShader) {
            ++shaders_;
        } else {
            ++unbound_;
            if (seen_.insert(name).second) names_.push_back(name);
        }
    }
    void Write() const {
        for (const std::string& name : names_)
            LogFail("World::LoadTextures", "no image or shader for \"" + name + "\"");
        LogFail("World::LoadTextures",
                std::to_string(images_ + shaders_ + unbound_) + " textures : " + std::to_string(images_) + " images, " +
                    std::to_string(shaders_) + " shaders, " + std::to_string(unbound_) + " unbound");
    }

private:
    int32_t images_ = 0, shaders_ = 0, unbound_ = 0;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> names_;  // unbound, each once, in lump order
};

// The name field need not hold its terminator.
std::array<char, sizeof TexInfo::name + 1> NameOf(const TexInfo& info) {
    std::array<char, sizeof info.name + 1> name{};
    std::memcpy(name.data(), info.name, sizeof info.name);
    return name;
}

}  // namespace

// The files an entry will load: the pictures its shader's definition names,
// or else its image, as the look-ups of the load will name them. The image
// of a name that a script defines is not read ahead: the shader binds.
bool Materials::PicturesOf(const char* name, std::vector<std::string>& paths) {
    std::string path;
    if (const ScriptIndex::Hit hit = scriptIndex ? scriptIndex->Peek(name) : ScriptIndex::Hit{}) {
        std::vector<std::string> pictures;
        const bool animated = script::DefinitionPictures(hit.text, hit.offset, pictures);
        for (const std::string& picture : pictures) {
            script::FindPicture(picture.c_str(), path);
            paths.push_back(path);
        }
        return animated;
    }
    if (Image::FindFile((std::string(name) + ".tga").c_str(), path)) paths.push_back(path);
    return false;
}

void Materials::LoadTextures() {
    try {
        const std::vector<TexInfo>& records = level_.textures;
        try {
            materials.reset(new Material[records.size()]);
        } catch (const std::bad_alloc&) {
            throw ErrMsg("failed to allocate Material array");
        }

        RgbScale scale(textureBrightness);
        ScriptIndexScope search(*this);
        // The textures of the entries and of their shaders' stages are read
        // in turn and uploaded together, their levels prepared on the load
        // threads, and uploaded on the upload thread where there is one; the
        // image files they will read are decoded ahead on the load threads.
        scheduler_.StartBackgroundUploads();
        UploadBatch uploads(scheduler_.Queue(), textureBrightness,
                            keepTexturePixels ? PixelBlock::kKeep : PixelBlock::kRelease, scheduler_.Uploads());
        DecodeAhead ahead(scheduler_.Pool());
        const LoadContext context{&uploads, &ahead};
        const size_t count = records.size();
        std::vector<std::vector<std::string>> pictures(count);
        std::vector<uint8_t> animated(count, 0);
        {
            // Quietly: the look-ups of the load write their own entries.
            JobLog quiet;
            JobLogRedirect redirect(quiet);
            for (size_t i = 0; i < count; ++i) animated[i] = PicturesOf(NameOf(records[i]).data(), pictures[i]);
        }
        // The animated entries' files first, in a window of their own.
        for (int pass : {1, 0}) {
            for (size_t i = 0; i < count; ++i)
                if (animated[i] == pass)
                    for (const std::string& path : pictures[i]) ahead.Hint(path);
            ahead.Cut();
        }

        auto load = [&](size_t i) {
            Material& material = materials[static_cast<int32_t>(i)];
            material.flags = records[i].flags;
            material.contents = records[i].contents;
            const auto name = NameOf(records[i]);
            LoadShader(material, name.data(), context);
            if (material.Type() == Material::kUnbound) LoadTextureImage(material, name.data(), context);
        };
        // The entries whose shaders animate frames are loaded first: the
        // volumes of the frames are the longest uploads of the load, which
        // the upload thread can then begin at once. What they log is kept
        // and written in their turn, so the log is that of the lump's order.
        std::vector<std::string> early(count);
        {
            LogHold hold;
            for (size_t i = 0; i < count; ++i) {
                if (!animated[i]) continue;
                load(i);
                early[i] = hold.Take();
            }
        }
        BindingReport report;
        for (size_t i = 0; i < count; ++i) {
            if (animated[i])
                Log() << early[i];
            else
                load(i);
            report.Add(materials[static_cast<int32_t>(i)], NameOf(records[i]).data());
        }
        report.Write();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadTextures] " + e.Message());
    }
}

bool Materials::LoadTextureImage(Material& material, const char* name, const LoadContext& context) {
    if (!name) return false;
    std::string path;
    if (!Image::FindFile((std::string(name) + ".tga").c_str(), path)) {
        // What the look-ups of the entry tried, in their order.
        std::vector<std::string>& tried = material.binding.tried;
        tried.clear();
        tried.push_back(std::string(ScriptIndex::kScriptDir) + "/*.shader: " + name);
        for (const char* ext : {".tga", ".jpg", ".png"}) tried.push_back(name + std::string(ext));
        return false;
    }
    material.binding.imageFile = path;
    std::unique_ptr<Tex2D> texture(new (std::nothrow) Tex2D);
    if (!texture) return false;
    if (texture->Create(path.c_str(), GL_REPEAT, GL_REPEAT, static_cast<int32_t>(minFilter),
                        static_cast<int32_t>(magFilter), context))
        material.SetTexture(std::move(texture));
    return true;
}
