// Material: what one entry of the map's texture lump is bound to. Faces and
// brushes refer to entries by index; the renderer draws a face by its
// Material's type and the movement code reads the content flags.
//
// A Material owns its object: a World::Shader (type 1, set by
// World::LoadShader) or a Tex2D (type 2, set by World::LoadTextureImage).
// The type is the alternative the object holds, so the two cannot disagree.
// Destroying or releasing it deletes the object and leaves it unbound.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "world/world.h"

class Tex2D;

struct Material {
    enum : int32_t { kUnbound = 0, kShader = 1, kTexture = 2 };
    static constexpr int32_t kContentsSolid = 0x1;
    // The surface flag of the lump entry that hides a face, as a shader's
    // "surfaceParm nodraw" does: map compilers set it on the sides of
    // patches and models that nothing should show.
    static constexpr int32_t kSurfaceNoDraw = 0x80;

    // The alternatives in the order of the types: the index is the type.
    using Object = std::variant<std::monostate, std::unique_ptr<World::Shader>, std::unique_ptr<Tex2D>>;

    // Out of line, where the shader and texture classes are complete.
    Material();
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // kUnbound, kShader or kTexture.
    int32_t Type() const { return static_cast<int32_t>(object.index()); }
    // The object seen through the type; null when the type does not match or
    // nothing is held.
    World::Shader* GetShader() const {
        const auto* held = std::get_if<kShader>(&object);
        return held ? held->get() : nullptr;
    }
    Tex2D* GetTexture() const {
        const auto* held = std::get_if<kTexture>(&object);
        return held ? held->get() : nullptr;
    }

    // Take ownership of a new object (the previous one is released first);
    // a null one leaves the material unbound.
    void SetShader(std::unique_ptr<World::Shader> shader);
    void SetTexture(std::unique_ptr<Tex2D> texture);
    // Deletes the object; type 0. Safe to call again.
    void Release();

    bool IsSolid() const { return (contents & kContentsSolid) != 0; }
    bool IsNoDraw() const { return (flags & kSurfaceNoDraw) != 0; }

    int32_t flags = 0;     // surface flags of the lump entry
    int32_t contents = 0;  // content flags of the lump entry; 0x1 is solid
    Object object;         // owned
};
