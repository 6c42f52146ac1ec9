// Materials: every entry of the texture lump becomes one Material, bound to a
// plain image "<name>.tga" (or ".jpg", ".png": Image::FindFile) when the game
// data hold one, otherwise to the shader of that name found in the scripts,
// otherwise to nothing. While the entries load, every upload (images, shader
// stages, sky boxes) is brightened by the World's texture brightness scale
// through OpenGL's pixel transfer. At the end of the lump each name left
// unbound gets a log entry, and one entry counts what the entries got.
#include "world/material.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "core/log.h"
#include "image/image.h"
#include "image/rgb_scale.h"
#include "image/tex2d.h"
#include "image/upload_batch.h"
#include "shader/script_index.h"
#include "shader/shader.h"
#include "world/read_lump.h"
#include "world/world.h"

Material::Material() = default;

Material::~Material() = default;

void Material::Release() { object.emplace<kUnbound>(); }

void Material::SetShader(std::unique_ptr<World::Shader> shader) {
    Release();
    if (shader) object.emplace<kShader>(std::move(shader));
}

void Material::SetTexture(std::unique_ptr<Tex2D> texture) {
    Release();
    if (texture) object.emplace<kTexture>(std::move(texture));
}

namespace {

// The World's script index for as long as it lives: every shader look-up of
// the lump shares one reading of the scripts, which is dropped with it, also
// when an entry fails the lump.
class ScriptIndexScope {
public:
    explicit ScriptIndexScope(World& world) : world_(world) { world_.scriptIndex = std::make_unique<ScriptIndex>(); }
    ~ScriptIndexScope() { world_.scriptIndex.reset(); }
    ScriptIndexScope(const ScriptIndexScope&) = delete;
    ScriptIndexScope& operator=(const ScriptIndexScope&) = delete;

private:
    World& world_;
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

}  // namespace

void World::LoadTextures(std::istream& file, int32_t offset) {
    try {
        if (materialCount < 1) throw ErrMsg("Invalid number of Textures / Texture array");
        // Entries the file cannot hold would end in a short read: refuse them
        // before the array is allocated.
        if (!LumpFitsInFile(fileSize, offset, materialCount, sizeof(TexInfo))) throw ErrMsg("failed to read a TexInfo");
        try {
            materials.reset(new Material[static_cast<size_t>(materialCount)]);
        } catch (const std::bad_alloc&) {
            throw ErrMsg("failed to allocate Material array");
        }
        file.clear();
        file.seekg(offset, std::ios::beg);

        RgbScale scale(textureBrightness);
        ScriptIndexScope search(*this);
        // The textures of the entries and of their shaders' stages are read
        // in turn and uploaded together, their levels prepared on the load
        // threads.
        UploadBatch uploads(LoadPool(), textureBrightness,
                            keepTexturePixels ? PixelBlock::kKeep : PixelBlock::kRelease);
        BindingReport report;
        for (int32_t i = 0; i < materialCount; ++i) {
            TexInfo info;
            if (!file.read(reinterpret_cast<char*>(&info), sizeof info)) throw ErrMsg("failed to read a TexInfo");
            Material& material = materials[i];
            material.flags = info.flags;
            material.contents = info.contents;
            // The name field need not hold its terminator.
            char name[sizeof info.name + 1];
            std::memcpy(name, info.name, sizeof info.name);
            name[sizeof info.name] = '\0';
            if (!LoadTextureImage(material, name)) LoadShader(material, name);
            report.Add(material, name);
        }
        report.Write();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadTextures] " + e.Message());
    }
}

bool World::LoadTextureImage(Material& material, const char* name) {
    if (!name) return false;
    std::string path;
    if (!Image::FindFile((std::string(name) + ".tga").c_str(), path)) return false;
    std::unique_ptr<Tex2D> texture(new (std::nothrow) Tex2D);
    if (!texture) return false;
    if (texture->Create(path.c_str(), GL_REPEAT, GL_REPEAT, static_cast<int32_t>(minFilter),
                        static_cast<int32_t>(magFilter)))
        material.SetTexture(std::move(texture));
    return true;
}
