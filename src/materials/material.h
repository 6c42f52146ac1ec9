// Material: what one entry of the map's texture lump is bound to. Faces and
// brushes refer to entries by index; the renderer draws a face by its
// Material's type (the collision reads the content flags from the level's
// texture records).
//
// A Material owns its object: a Shader (type 1, set by
// Materials::LoadShader) or a Tex2D (type 2, set by
// Materials::LoadTextureImage).
// The type is the alternative the object holds, so the two cannot disagree.
// Destroying or releasing it deletes the object and leaves it unbound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class Shader;  // shader/shader.h
class Tex2D;

// How an entry came to be bound, as the load found it, for the map report
// (app/map_report.h). Filled where the binding happens; a few strings per
// entry, written once.
struct MaterialBinding {
    // The script whose definition of the name was parsed, and the line of
    // its header; empty when no script defines the name. Set also when the
    // parse failed (scriptFailed), the name then being left to its image.
    std::string scriptFile;
    int32_t scriptLine = 0;
    bool scriptFailed = false;
    // What the definition's parse wrote to the log (its warnings and
    // errors, stage images that could not be loaded), entries as the log
    // holds them: each "\n" + text.
    std::string scriptLog;
    // The images of the stages dropped because they could not be loaded.
    std::vector<std::string> missingImages;
    // The image file bound, or the one found that could not be loaded.
    std::string imageFile;
    // Unbound: the names looked for, in order.
    std::vector<std::string> tried;
};

struct Material {
    enum : int32_t { kUnbound = 0, kShader = 1, kTexture = 2 };
    static constexpr int32_t kContentsSolid = 0x1;
    // The surface flag of the lump entry that hides a face, as a shader's
    // "surfaceParm nodraw" does: map compilers set it on the sides of
    // patches and models that nothing should show.
    static constexpr int32_t kSurfaceNoDraw = 0x80;

    // The alternatives in the order of the types: the index is the type.
    using Object = std::variant<std::monostate, std::unique_ptr<Shader>, std::unique_ptr<Tex2D>>;

    // Out of line, where the shader and texture classes are complete.
    Material();
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // kUnbound, kShader or kTexture.
    int32_t Type() const { return static_cast<int32_t>(object.index()); }
    // The object seen through the type; null when the type does not match or
    // nothing is held.
    Shader* GetShader() const {
        const auto* held = std::get_if<kShader>(&object);
        return held ? held->get() : nullptr;
    }
    Tex2D* GetTexture() const {
        const auto* held = std::get_if<kTexture>(&object);
        return held ? held->get() : nullptr;
    }

    // Take ownership of a new object (the previous one is released first);
    // a null one leaves the material unbound.
    void SetShader(std::unique_ptr<Shader> shader);
    void SetTexture(std::unique_ptr<Tex2D> texture);
    // Deletes the object; type 0. Safe to call again.
    void Release();

    bool IsSolid() const { return (contents & kContentsSolid) != 0; }
    bool IsNoDraw() const { return (flags & kSurfaceNoDraw) != 0; }

    int32_t flags = 0;     // surface flags of the lump entry
    int32_t contents = 0;  // content flags of the lump entry; 0x1 is solid
    Object object;         // owned
    MaterialBinding binding;
};
