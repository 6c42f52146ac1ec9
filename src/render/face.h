// Face: one object per record of the map's face lump, behind one virtual
// interface. Polygon (the triangles of its index run, or a fan over its
// vertices when it has none), Patch (a curved surface, drawn as the
// triangles tessellated at load time), Mesh (indexed triangles) and Billboard
// (a square turned towards the eye every time it is drawn).
//
// A face does not own its geometry: it points into the World's vertex, patch
// vertex and mesh index arrays, whose ranges Renderer::LoadFaces has checked, so
// that drawing never reads outside them. The client-array operations point
// OpenGL at the face's vertices with the 44-byte stride of the map vertex:
// in the World's static buffers while the face draws from them (InBuffers),
// else in memory.
#pragma once

#include <cstdint>

#include "core/math.h"
#include "render/static_geometry.h"
#include "render/renderer.h"

class Stage;  // shader/shader.h

// Whether the stage renderer draws a pass of the stage from a copy of the
// face's vertices that it computes on the CPU: coordinates (turb) or colours
// that vary per vertex in ways OpenGL cannot take (render_shader.cpp).
bool StageDrawsFromCopy(const Stage& stage);

class Face {
public:
    enum : int32_t { kPolygon = 1, kPatch = 2, kMesh = 3, kBillboard = 4 };

    Face() = default;
    virtual ~Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // count 0, no material, no vertices, normal (0, 0, 1).
    virtual void Reset();
    // Draws the geometry with whatever texture state the caller set up; the
    // argument is not used by the geometry itself.
    virtual void Draw(const Vec3& arg) = 0;
    virtual int32_t TriangleCount() const = 0;
    virtual int32_t GetType() const { return 0; }
    virtual int32_t GetCount() const { return count; }
    virtual Vec3 GetNormal() const { return normal; }
    // Whether the face can be drawn from a display list compiled at load time:
    // it has vertices, and no shader is bound to its material.
    virtual bool IsListable() const;
    // On: select the unit on the light map, enable and bind it. Off: select
    // the unit, unbind and disable. Nothing without a light map.
    virtual void BindLightmap(bool on, uint32_t unit);
    virtual void VertexArray(bool on);
    virtual void NormalArray(bool on);
    // The two coordinate arrays first make GL_TEXTURE0 + unit the client unit.
    virtual void LightmapCoordArray(bool on, uint32_t unit);
    virtual void TexCoordArray(bool on, uint32_t unit);
    virtual void ColorArray(bool on);
    // Whether the geometry comes from the World's static buffers: they are in
    // use for the frame, the face has a range there, and it still points at
    // the vertices the range was made from (not at a per-frame copy).
    bool InBuffers() const { return buffers && buffers->InUse() && vertices == bufferedVertices; }

    // Drawing by material (face_render.cpp): a face whose material holds a
    // shader goes to RenderShader, every other face to DrawDefault.
    void Render(uint32_t clock, const Vec3& arg);
    // The face with its light map on unit 0 and its plain texture (type 2
    // material) on the next unit, modulated (face.cpp). Display lists hold it.
    // A face without texture is drawn in untexturedGrey.
    void DrawDefault(const Vec3& arg);
    // The grey of a face without texture (its light map alone, or white):
    // light maps are brightened on upload and the frame is brightened again
    // once drawn (Renderer::frameBrightness), so such a face is drawn darker by
    // the frame's factor to show its light map as uploaded, and white as
    // white also under what is blended over it. The World sets it from its
    // factor before it draws or compiles its display lists.
    static inline float untexturedGrey = 1.0f;
    // One pass per stage of the material's shader (the stage renderer, in
    // src/shader); nothing unless the material is of type 1 with a shader.
    void RenderShader(uint32_t clock, const Vec3& arg);

    // ---- members, in declaration order (light-map values as in the file)
    Vec3 lightmapS{0, 0, 0};
    Vec3 lightmapT{0, 0, 0};
    Vec3 lightmapOrigin{0, 0, 0};
    int32_t lightmapStart[2] = {0, 0};
    int32_t lightmapSize[2] = {0, 0};
    Tex2D* lightmap = nullptr;     // one of the World's light maps, or none
    Material* material = nullptr;  // one of the World's materials, or none
    Vertex* vertices = nullptr;    // first vertex of the face in a World array
    int32_t count = 0;             // vertices drawn, or mesh indices for a mesh
    Vec3 normal{0, 0, 1};
    // The face's triangles in the World's static buffers, set when they are
    // made: bufferCount indices from bufferFirst, made from the vertices at
    // bufferedVertices. No buffers: drawn from memory only.
    const StaticGeometry* buffers = nullptr;
    const Vertex* bufferedVertices = nullptr;
    int32_t bufferFirst = 0;
    int32_t bufferCount = 0;
};

class Polygon : public Face {
public:
    void Reset() override;
    // The triangles of the index run; a fan over the vertices without one.
    void Draw(const Vec3& arg) override;
    int32_t TriangleCount() const override {
        if (indices) return indexCount / 3;
        return count > 0 ? count - 2 : 0;
    }
    int32_t GetType() const override { return kPolygon; }

    // The face's index run, each index counting from the first vertex; none
    // for a polygon drawn as a fan. Other compilers merge coplanar faces into
    // one polygon whose vertices are in no fan order and give its triangles
    // here.
    const int32_t* indices = nullptr;
    int32_t indexCount = 0;
};

class Patch : public Face {
public:
    void Reset() override;
    void Draw(const Vec3& arg) override;  // triangle list over the tessellated vertices
    int32_t TriangleCount() const override { return count > 0 ? count / 3 : 0; }
    int32_t GetType() const override { return kPatch; }

    // 6 x L x L x ((w - 1) / 2) x ((h - 1) / 2) with L the patch level, or 0
    // when that is not above 0.
    int64_t ExpectedVertexCount() const;
    // False when the piece grid does not fit the control points: a width or
    // height that is even (with the other above 1) would start a piece whose
    // last row or column lies outside the patch, and more control points than
    // the face has would be read.
    bool HasValidGrid() const;
    // Writes the patch's triangles at out (ExpectedVertexCount() vertices),
    // points vertices and count at them and returns the number written. A
    // patch without a valid grid writes nothing and returns 0.
    int32_t Tessellate(Vertex* out);

    int32_t size[2] = {0, 0};         // control points across (width) and down (height)
    Vertex* controlPoints = nullptr;  // width x height, row after row, in the World's vertices
    int32_t controlPointCount = 0;
};

class Mesh : public Face {
public:
    void Reset() override;
    void Draw(const Vec3& arg) override;  // one triangle per three indices
    int32_t TriangleCount() const override { return count > 0 ? count / 3 : 0; }
    int32_t GetType() const override { return kMesh; }

    const int32_t* indices = nullptr;  // count indices, each counting from the first vertex
};

// A billboard (a flare) stands at one point and is drawn as a square of
// Renderer::kBillboardHalfSize around it that faces the eye: its four vertices
// are its own and are turned every time it is drawn, so it never lives in
// a display list.
class Billboard : public Face {
public:
    // The point it stands at (World's axes); its vertices become the square.
    void Place(const Vec3& at);
    // Turns the square towards the eye and draws it; arg is the eye, as
    // Renderer::Render passes it to every face.
    void Draw(const Vec3& arg) override;
    // The square around the origin facing the eye.
    void Turn(const Vec3& eye);
    int32_t TriangleCount() const override { return 2; }
    int32_t GetType() const override { return kBillboard; }
    bool IsListable() const override { return false; }

    Vec3 origin{0, 0, 0};
    Vertex corners[4] = {};
};
