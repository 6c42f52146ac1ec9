// The face classes: geometry drawing and the client arrays over the 44-byte
// map vertex. Tessellation of patches lives in patches.cpp, drawing by
// material in face_render.cpp.
#include "world/face.h"

#include <cstddef>

#include <GL/gl.h>

#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "world/material.h"

namespace {

constexpr GLsizei kStride = sizeof(Vertex);
static_assert(kStride == 44);

void SelectClientUnit(uint32_t unit) {
    // Without the entry point the unit is ignored and the coordinate calls act on whichever client
    // unit is current.
    if (glx::ClientActiveTexture) glx::ClientActiveTexture(GL_TEXTURE0 + unit);
}

// The texture-coordinate array of one unit: two floats a vertex.
void CoordArray(bool on, uint32_t unit, const float* coords) {
    SelectClientUnit(unit);
    if (on) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // The pointer is kept per client unit, so the unit has to be selected before this call.
        glTexCoordPointer(2, GL_FLOAT, kStride, coords);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

}  // namespace

void Face::Reset() {
    count = 0;
    material = nullptr;
    vertices = nullptr;
    normal = Vec3(0, 0, 1);
}

bool Face::IsListable() const {
    if (!vertices) return false;
    if (!material) return true;
    // A material of the shader type still counts as listable while no shader is bound to it, since
    // DrawDefault can draw it without one.
    if (material->Type() == Material::kShader) return material->GetShader() == nullptr;
    return true;
}

void Face::BindLightmap(bool on, uint32_t unit) {
    if (lightmap) lightmap->Use(on, unit);
}

void Face::VertexArray(bool on) {
    if (on) {
        glEnableClientState(GL_VERTEX_ARRAY);
        // The test on vertices avoids forming a member address from a null pointer; after Reset
        // the array is enabled but points at nothing, and the count of 0 keeps Draw from reading
        // it.
        glVertexPointer(3, GL_FLOAT, kStride, vertices ? vertices->position : nullptr);
    } else {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void Face::NormalArray(bool on) {
    if (on) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, kStride, vertices ? vertices->normal : nullptr);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
}

void Face::LightmapCoordArray(bool on, uint32_t unit) {
    CoordArray(on, unit, vertices ? vertices->lightmapCoord : nullptr);
}

void Face::TexCoordArray(bool on, uint32_t unit) { CoordArray(on, unit, vertices ? vertices->texCoord : nullptr); }

void Face::ColorArray(bool on) {
    if (on) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, vertices ? vertices->color : nullptr);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
}

void Polygon::Draw(const Vec3&) {
    VertexArray(true);
    NormalArray(true);
    if (count > 0) glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    NormalArray(false);
    VertexArray(false);
}

void Patch::Reset() {
    // The base part clears vertices and count; the pointers are only dropped, not freed, because
    // the arrays belong to the World.
    Face::Reset();
    size[0] = size[1] = 0;
    controlPoints = nullptr;
    controlPointCount = 0;
}

void Patch::Draw(const Vec3&) {
    VertexArray(true);
    NormalArray(true);
    // Here count is a number of vertices, three to a triangle with none shared: 12 vertices give 4
    // triangles.
    if (count > 0) glDrawArrays(GL_TRIANGLES, 0, count);
    NormalArray(false);
    VertexArray(false);
}

void Mesh::Reset() {
    Face::Reset();
    indices = nullptr;
}

void Mesh::Draw(const Vec3&) {
    VertexArray(true);
    NormalArray(true);
    if (indices && count > 0) {
        glBegin(GL_TRIANGLES);
        // glArrayElement reads the arrays enabled above, so the loop must stay between switching
        // them on and off. An index counts from this face's first vertex, and a count of 6 gives
        // two triangles.
        for (int32_t k = 0; k < count; ++k) glArrayElement(indices[k]);
        glEnd();
    }
    NormalArray(false);
    VertexArray(false);
}

void Face::DrawDefault(const Vec3& arg) {
    Tex2D* texture = material ? material->GetTexture() : nullptr;
    // The plain texture takes unit 1 behind a light map on unit 0, or unit 0 when there is no
    // light map.
    const uint32_t unit = lightmap ? 1 : 0;
    if (lightmap) LightmapCoordArray(true, 0);
    BindLightmap(true, 0);
    if (texture) {
        TexCoordArray(true, unit);
        texture->Use(true, unit);
    }
    // This call is virtual: a FaceBatch comes through here too and draws its whole group, using
    // the unit BindLightmap noted just before.
    Draw(arg);
    // The units are put back in reverse order, the texture's first and then the light map's.
    if (texture) {
        TexCoordArray(false, unit);
        texture->Use(false, unit);
    }
    BindLightmap(false, 0);
    if (lightmap) LightmapCoordArray(false, 0);
}
