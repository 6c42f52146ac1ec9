// The face classes: geometry drawing (index runs, fans, tessellated patches,
// billboards turned to the eye) and the client arrays over the 44-byte map
// vertex, in the World's static buffers while a face draws from them, else
// in memory. Tessellation of patches lives in patches.cpp, drawing by
// material in face_render.cpp.
#include "render/face.h"

#include <cstddef>

#include <GL/gl.h>

#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "materials/material.h"

namespace {

constexpr GLsizei kStride = sizeof(Vertex);
static_assert(kStride == 44);

void SelectClientUnit(uint32_t unit) {
    if (glx::ClientActiveTexture) glx::ClientActiveTexture(GL_TEXTURE0 + unit);
}

// Hands point the address of one field (at fieldOffset in the map vertex) of
// the face's vertices for a gl*Pointer call: an offset into the vertex
// buffer, bound around the call, while the face draws from it.
template <typename Point>
void PointAt(const Face& face, size_t fieldOffset, Point&& point) {
    if (face.InBuffers()) {
        face.buffers->BindVertices(true);
        point(StaticGeometry::FieldOffset(fieldOffset));
        face.buffers->BindVertices(false);
    } else {
        point(face.vertices ? reinterpret_cast<const char*>(face.vertices) + fieldOffset : nullptr);
    }
}

// The texture-coordinate array of one unit: two floats a vertex.
void CoordArray(const Face& face, bool on, uint32_t unit, size_t fieldOffset) {
    SelectClientUnit(unit);
    if (on) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        PointAt(face, fieldOffset, [](const void* at) { glTexCoordPointer(2, GL_FLOAT, kStride, at); });
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// One triangle per three indices, each counting from the vertex array set
// by VertexArray, in one draw call from memory (no index buffer is bound
// outside StaticGeometry's calls).
void DrawTriangles(const Face& face, const int32_t* indices, int32_t n) {
    if (!indices || n / 3 <= 0) return;
    if (face.buffers) face.buffers->CountDraw();
    glDrawElements(GL_TRIANGLES, n / 3 * 3, GL_UNSIGNED_INT, indices);
}

void DrawArrays(const Face& face, GLenum mode, int32_t count) {
    if (face.buffers) face.buffers->CountDraw();
    glDrawArrays(mode, 0, count);
}

}  // namespace

void Face::Reset() {
    count = 0;
    material = nullptr;
    vertices = nullptr;
    normal = Vec3(0, 0, 1);
    buffers = nullptr;
    bufferedVertices = nullptr;
    bufferFirst = bufferCount = 0;
}

bool Face::IsListable() const {
    if (!vertices) return false;
    if (!material) return true;
    if (material->Type() == Material::kShader) return material->GetShader() == nullptr;
    return true;
}

void Face::BindLightmap(bool on, uint32_t unit) {
    if (lightmap) lightmap->Use(on, unit);
}

void Face::VertexArray(bool on) {
    if (on) {
        glEnableClientState(GL_VERTEX_ARRAY);
        PointAt(*this, offsetof(Vertex, position), [](const void* at) { glVertexPointer(3, GL_FLOAT, kStride, at); });
    } else {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void Face::NormalArray(bool on) {
    if (on) {
        glEnableClientState(GL_NORMAL_ARRAY);
        PointAt(*this, offsetof(Vertex, normal), [](const void* at) { glNormalPointer(GL_FLOAT, kStride, at); });
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
}

void Face::LightmapCoordArray(bool on, uint32_t unit) { CoordArray(*this, on, unit, offsetof(Vertex, lightmapCoord)); }

void Face::TexCoordArray(bool on, uint32_t unit) { CoordArray(*this, on, unit, offsetof(Vertex, texCoord)); }

void Face::ColorArray(bool on) {
    if (on) {
        glEnableClientState(GL_COLOR_ARRAY);
        PointAt(*this, offsetof(Vertex, color),
                [](const void* at) { glColorPointer(4, GL_UNSIGNED_BYTE, kStride, at); });
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
}

void Polygon::Reset() {
    Face::Reset();
    indices = nullptr;
    indexCount = 0;
}

void Polygon::Draw(const Vec3&) {
    VertexArray(true);
    NormalArray(true);
    if (InBuffers())
        buffers->DrawRange(bufferFirst, bufferCount);
    else if (indices)
        DrawTriangles(*this, indices, indexCount);
    else if (count > 0)
        DrawArrays(*this, GL_TRIANGLE_FAN, count);
    NormalArray(false);
    VertexArray(false);
}

void Patch::Reset() {
    Face::Reset();
    size[0] = size[1] = 0;
    controlPoints = nullptr;
    controlPointCount = 0;
}

void Patch::Draw(const Vec3&) {
    VertexArray(true);
    NormalArray(true);
    if (InBuffers())
        buffers->DrawRange(bufferFirst, bufferCount);
    else if (count > 0)
        DrawArrays(*this, GL_TRIANGLES, count);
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
    if (InBuffers())
        buffers->DrawRange(bufferFirst, bufferCount);
    else if (indices)
        DrawTriangles(*this, indices, count);
    NormalArray(false);
    VertexArray(false);
}

void Billboard::Place(const Vec3& at) {
    origin = at;
    // Texture coordinates run over the whole image; the colour is white, so
    // that stages taking vertex colours draw the image as it is.
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        Vertex& v = corners[k];
        v = Vertex{};
        v.texCoord[0] = st[k][0];
        v.texCoord[1] = st[k][1];
        for (uint8_t& c : v.color) c = 255;
    }
    vertices = corners;
    count = 4;
    Turn(origin + Vec3(0, 0, 1));
}

void Billboard::Turn(const Vec3& eye) {
    // The square's plane faces the eye; its sides follow the world's up
    // direction unless the eye stands straight above or below.
    Vec3 toEye = eye - origin;
    const float distance = toEye.Length();
    toEye = distance > 0 ? toEye * (1.0f / distance) : Vec3(0, 0, 1);
    Vec3 right = Cross(Vec3(0, 1, 0), toEye);
    const float rightLength = right.Length();
    right = rightLength > 1e-4f ? right * (1.0f / rightLength) : Vec3(1, 0, 0);
    const Vec3 up = Cross(toEye, right);
    const float h = Renderer::kBillboardHalfSize;
    // Left-bottom, left-top, right-top, right-bottom: clockwise as the eye
    // sees it, the winding of a front face while the World is drawn.
    const Vec3 at[4] = {origin - right * h - up * h, origin - right * h + up * h, origin + right * h + up * h,
                        origin + right * h - up * h};
    for (int k = 0; k < 4; ++k) {
        corners[k].position[0] = at[k].x;
        corners[k].position[1] = at[k].y;
        corners[k].position[2] = at[k].z;
        corners[k].normal[0] = toEye.x;
        corners[k].normal[1] = toEye.y;
        corners[k].normal[2] = toEye.z;
    }
}

void Billboard::Draw(const Vec3& arg) {
    Turn(arg);
    VertexArray(true);
    NormalArray(true);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    NormalArray(false);
    VertexArray(false);
}

void Face::DrawDefault(const Vec3& arg) {
    Tex2D* texture = material ? material->GetTexture() : nullptr;
    const uint32_t unit = lightmap ? 1 : 0;
    if (lightmap) LightmapCoordArray(true, 0);
    BindLightmap(true, 0);
    if (texture) {
        TexCoordArray(true, unit);
        texture->Use(true, unit);
    }
    const bool grey = !texture && untexturedGrey != 1.0f;
    if (grey) glColor3f(untexturedGrey, untexturedGrey, untexturedGrey);
    Draw(arg);
    if (grey) glColor3f(1.0f, 1.0f, 1.0f);
    if (texture) {
        TexCoordArray(false, unit);
        texture->Use(false, unit);
    }
    BindLightmap(false, 0);
    if (lightmap) LightmapCoordArray(false, 0);
}
