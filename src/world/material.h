// Material: what one entry of the map's texture lump is bound to. Faces and
// brushes refer to entries by index; the renderer draws a face by its
// Material's type and the movement code reads the content flags.
//
// A Material owns its object: a World::Shader (type 1, set by
// World::LoadShader) or a Tex2D (type 2, set by World::LoadTextureImage).
// Destroying or releasing it deletes the object and leaves it unbound.
#pragma once

#include <cstdint>

#include "world/world.h"

class Tex2D;

struct Material {
    enum : int32_t { kUnbound = 0, kShader = 1, kTexture = 2 };
    static constexpr int32_t kContentsSolid = 0x1;

    Material() = default;
    ~Material() { Release(); }
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // The object seen through the type; null when the type does not match or
    // nothing is held.
    World::Shader* GetShader() const { return type == kShader ? static_cast<World::Shader*>(object) : nullptr; }
    Tex2D* GetTexture() const { return type == kTexture ? static_cast<Tex2D*>(object) : nullptr; }

    // Take ownership of a new object (the previous one is released first).
    void SetShader(World::Shader* shader);
    void SetTexture(Tex2D* texture);
    // Deletes the object; type 0, object none. Safe to call again.
    void Release();

    bool IsSolid() const { return (contents & kContentsSolid) != 0; }

    int32_t type = kUnbound;
    int32_t flags = 0;     // surface flags of the lump entry
    int32_t contents = 0;  // content flags of the lump entry; 0x1 is solid
    void* object = nullptr;  // owned: World::Shader when type is 1, Tex2D when type is 2
};
