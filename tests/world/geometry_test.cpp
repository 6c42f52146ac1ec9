// The geometry lumps as loaded: the axis conversion of vertices, the face
// objects built from the face records, and what each face class draws,
// observed through OpenGL's feedback mode.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "small_map.h"
#include "render/face.h"
#include "world/world.h"

namespace {

using maptest::FaceRec;
using maptest::MapTest;
using maptest::Vert;

using GeometryTest = MapTest;

// Loading turns a map position (x, y, z) into (x, z, -y) and negates the second texture
// coordinate: {1, 2, 3} with {0.25, 0.5} becomes {1, 3, -2} with {0.25, -0.5}. The conversion only
// swaps values and flips signs, so exact comparison holds; where a 0 turns into -0 the two still
// compare equal.
TEST_F(GeometryTest, VerticesTurnToTheYUpFrame) {
    struct Case {
        float in[3];
        float st[2];
        float out[3];
        float outSt[2];
    };
    const Case cases[] = {
        {{1, 2, 3}, {0.25f, 0.5f}, {1, 3, -2}, {0.25f, -0.5f}},
        {{-8, 0, 0}, {0, -1}, {-8, 0, 0}, {0, 1}},
        {{0, -16, 32}, {2, 0}, {0, 32, 16}, {2, 0}},
    };
    mapc::BspFile f = maptest::SmallMap();
    // Counted before the cases are appended, so it is the index of the first added vertex. The
    // lookup as first + i below relies on loading keeping the order of the lump.
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    for (const Case& c : cases) {
        bsp::Vertex v = Vert(c.in[0], c.in[1], c.in[2], c.st[0], c.st[1]);
        v.lightmapCoord[0] = 0.75f;
        v.lightmapCoord[1] = 0.125f;
        v.normal[0] = 0.6f;
        v.normal[1] = 0.8f;
        v.normal[2] = 0;
        f.AddVertex(v);
    }
    ASSERT_TRUE(Load(f));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Vertex& v = world.level().vertices[first + static_cast<int32_t>(i)];
        for (int a = 0; a < 3; ++a) EXPECT_EQ(v.position[a], c.out[a]) << i << " axis " << a;
        EXPECT_EQ(v.texCoord[0], c.outSt[0]) << i;
        EXPECT_EQ(v.texCoord[1], c.outSt[1]) << i;
        // Light-map coordinates and normals stay as stored.
        EXPECT_EQ(v.lightmapCoord[0], 0.75f);
        EXPECT_EQ(v.lightmapCoord[1], 0.125f);
        EXPECT_EQ(v.normal[0], 0.6f);
        EXPECT_EQ(v.normal[1], 0.8f);
    }
}

// The small map already holds a polygon as face 0 and a mesh as face 1. The renderer keeps the
// objects in one array per class, while faces[] follows the lump, so each record takes the next
// free slot of its class: polygon, mesh, polygon, billboard give polygons[0], meshes[0],
// polygons[1] and billboards[0].
TEST_F(GeometryTest, FacesPointIntoTheWorldArraysInLumpOrder) {
    mapc::BspFile f = maptest::SmallMap();
    bsp::FaceRecord bare = FaceRec(1, 1, 3, -1, -1);
    // The nonzero components sit on different axes (x of the origin, y of the first vector, z of
    // the second), so a swapped field or a stray axis conversion shows. Converted like a vertex,
    // the first vector (0, 2, 0) would arrive as (0, 0, -2) and its y would no longer be 2.
    bare.lightmapOrigin[0] = 5;
    bare.lightmapVecs[0][1] = 2;
    bare.lightmapVecs[1][2] = 3;
    bare.lightmapStart[0] = 16;
    bare.lightmapStart[1] = 32;
    bare.lightmapSize[0] = 4;
    bare.lightmapSize[1] = 6;
    bare.normal[0] = 0;
    bare.normal[1] = -1;
    bare.normal[2] = 0;
    f.AddFace(bare);              // face 2: a second polygon, nothing bound
    f.AddFace(FaceRec(4, 0, 1));  // face 3: a billboard
    ASSERT_TRUE(Load(f));

    // An assertion that ends the test, because the checks after it dereference faces[0] to
    // faces[3].
    ASSERT_EQ(world.renderer().faceCount, 4);
    EXPECT_EQ(world.renderer().polygonCount, 2);
    EXPECT_EQ(world.renderer().meshCount, 1);
    EXPECT_EQ(world.renderer().billboardCount, 1);
    EXPECT_EQ(world.renderer().faces[0], &world.renderer().polygons[0]);
    EXPECT_EQ(world.renderer().faces[1], &world.renderer().meshes[0]);
    EXPECT_EQ(world.renderer().faces[2], &world.renderer().polygons[1]);
    EXPECT_EQ(world.renderer().faces[3], &world.renderer().billboards[0]);

    const Face& polygon = *world.renderer().faces[0];
    EXPECT_EQ(polygon.vertices, &world.level().vertices[0]);
    EXPECT_EQ(polygon.count, 4);
    EXPECT_EQ(polygon.material, &world.materials().materials[0]);
    EXPECT_EQ(polygon.lightmap, &world.materials().lightmaps[0]);

    const Mesh& mesh = world.renderer().meshes[0];
    EXPECT_EQ(mesh.vertices, &world.level().vertices[4]);
    // The mesh's indices point into the world's shared index array and count from the mesh's own
    // first vertex, which is vertex 4 of the level here.
    EXPECT_EQ(mesh.indices, &world.level().meshVertIdx[0]);
    EXPECT_EQ(mesh.count, 3);

    // Texture and light map -1: nothing bound, and still listable. Light-map
    // values and the normal are copied without conversion.
    const Face& second = *world.renderer().faces[2];
    EXPECT_EQ(second.material, nullptr);
    EXPECT_EQ(second.lightmap, nullptr);
    EXPECT_TRUE(second.IsListable());
    EXPECT_EQ(second.lightmapOrigin.x, 5);
    EXPECT_EQ(second.lightmapS.y, 2);
    EXPECT_EQ(second.lightmapT.z, 3);
    EXPECT_EQ(second.lightmapStart[0], 16);
    EXPECT_EQ(second.lightmapStart[1], 32);
    EXPECT_EQ(second.lightmapSize[0], 4);
    EXPECT_EQ(second.lightmapSize[1], 6);
    EXPECT_EQ(second.GetNormal().y, -1);
    // A billboard turns with the eye passed to Draw(), so its triangles cannot be frozen in a
    // display list.
    EXPECT_FALSE(world.renderer().faces[3]->IsListable());
}

// A polygon is a fan, so 4 vertices give 4 - 2 = 2 triangles, and an empty one gives 0. Meshes and
// patches are lists of three, so 6 gives 2 and 216 gives 72. A billboard is 2 triangles whatever
// its count says. The calls go through a Face pointer, as the renderer's faces[] holds them.
TEST(Face, TriangleCountsAndTypes) {
    struct Case {
        const char* what;
        Face* face;
        int32_t count;
        int32_t triangles;
        int32_t type;
    };
    Polygon polygon;
    Mesh mesh;
    Patch patch;
    Billboard billboard;
    const Case cases[] = {
        {"quad", &polygon, 4, 2, 1},          {"polygon of 2", &polygon, 2, 0, 1}, {"polygon of 1", &polygon, 1, -1, 1},
        {"empty polygon", &polygon, 0, 0, 1}, {"mesh of 6", &mesh, 6, 2, 3},       {"empty mesh", &mesh, 0, 0, 3},
        {"patch of 216", &patch, 216, 72, 2}, {"empty patch", &patch, 0, 0, 2},    {"billboard", &billboard, 0, 2, 4},
    };
    for (const Case& c : cases) {
        c.face->count = c.count;
        EXPECT_EQ(c.face->TriangleCount(), c.triangles) << c.what;
        EXPECT_EQ(c.face->GetType(), c.type) << c.what;
        EXPECT_EQ(c.face->GetCount(), c.count) << c.what;
    }
}

// A face can be listed when it has vertices and its material holds no actual shader object. A
// missing material, an unbound one and a texture all leave it listable.
TEST(Face, ListableUnlessAShaderIsBound) {
    Vertex v[3] = {};
    Material unbound, texture, shaderless, shader;
    texture.object.emplace<Material::kTexture>();  // the type, without an object
    // Selects the shader alternative but leaves its pointer empty. The row built on it shows that
    // IsListable() has to look at the pointer and not only at the type.
    shaderless.object.emplace<Material::kShader>();
    shader.SetShader(std::make_unique<Shader>());
    struct Case {
        const char* what;
        Vertex* vertices;
        Material* material;
        bool listable;
    };
    const Case cases[] = {
        {"no vertices", nullptr, nullptr, false},         {"no material", v, nullptr, true},
        {"unbound material", v, &unbound, true},          {"texture material", v, &texture, true},
        {"shader type, no shader", v, &shaderless, true}, {"shader", v, &shader, false},
    };
    for (const Case& c : cases) {
        Polygon p;
        p.vertices = c.vertices;
        p.material = c.material;
        EXPECT_EQ(p.IsListable(), c.listable) << c.what;
    }
    // The vertices are set, so the false answer comes from the class and not from the "no
    // vertices" case above.
    Billboard b;
    b.vertices = v;
    EXPECT_FALSE(b.IsListable());
}

// The pointers handed over here lead to locals of the test, so Reset() may only let go of them: a
// face borrows its vertices, indices and material and must not free them.
TEST(Face, ResetClearsWhatEachClassAdds) {
    Vertex v[4] = {};
    Material m;
    int32_t idx[3] = {0, 1, 2};
    Patch patch;
    patch.count = 6;
    patch.vertices = v;
    patch.material = &m;
    patch.normal = Vec3(1, 0, 0);
    patch.size[0] = patch.size[1] = 3;
    patch.controlPoints = v;
    patch.controlPointCount = 9;
    patch.Reset();
    EXPECT_EQ(patch.count, 0);
    EXPECT_EQ(patch.vertices, nullptr);
    EXPECT_EQ(patch.material, nullptr);
    // The normal goes back to (0, 0, 1), not to the zero vector.
    EXPECT_EQ(patch.normal.z, 1);
    EXPECT_EQ(patch.size[0], 0);
    EXPECT_EQ(patch.controlPoints, nullptr);
    EXPECT_EQ(patch.controlPointCount, 0);
    Mesh mesh;
    mesh.indices = idx;
    mesh.count = 3;
    mesh.Reset();
    EXPECT_EQ(mesh.indices, nullptr);
    EXPECT_EQ(mesh.count, 0);
    Polygon polygon;
    polygon.indices = idx;
    polygon.indexCount = 3;
    polygon.Reset();
    EXPECT_EQ(polygon.indices, nullptr);
    EXPECT_EQ(polygon.indexCount, 0);
}

// Drawing, seen through feedback mode: the triangles each face sends, in
// object coordinates (identity matrices, the viewport of the test context).
class FaceDrawing : public ::testing::Test {
protected:
    using Triangle = std::vector<Vec2>;

    // With both matrices at identity, object coordinates equal clip coordinates, so whatever lies
    // between -1 and 1 is in view. The function leaves GL_MODELVIEW as the current matrix mode,
    // which a test that scales its drawing relies on.
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // Every triangle is sent back, whichever way it winds: a frame of
        // another test in this process leaves face culling on.
        culling_ = glIsEnabled(GL_CULL_FACE);
        glDisable(GL_CULL_FACE);
    }
    // Culling is switched back on only if it was on before, so later tests find the state they
    // had. The two matrix stacks are separate, so the order of the pops does not matter.
    void TearDown() override {
        if (culling_) glEnable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    // The triangles the face sends, drawn with the eye at `eye`.
    std::vector<Triangle> Feedback(Face& face, const Vec3& eye = Vec3(0, 0, 0)) {
        // A triangle takes 11 values: the token, the corner count and three corners of three
        // coordinates. The buffer's 65,536 values therefore hold 5,957 triangles. If it
        // overflowed, glRenderMode would return a negative number, the loop below would not run
        // and the caller would see no triangles.
        std::vector<GLfloat> buffer(1 << 16);
        // The buffer has to be given before feedback mode is entered; OpenGL refuses the mode
        // without one.
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        face.Draw(eye);
        // Leaving feedback mode is what yields the number of values written.
        const GLint n = glRenderMode(GL_RENDER);
        std::vector<Triangle> out;
        for (GLint i = 0; i < n;) {
            const GLint token = static_cast<GLint>(buffer[i++]);
            if (token != GL_POLYGON_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
            const GLint corners = static_cast<GLint>(buffer[i++]);
            Triangle t;
            // Feedback gives window coordinates, and this undoes the viewport: a window position
            // of (600, 450) becomes 600 / 400 - 1 = 0.5 and 450 / 300 - 1 = 0.5. The step of 3
            // passes over the depth, which is not kept.
            for (GLint k = 0; k < corners; ++k, i += 3)
                t.push_back(Vec2(buffer[i] / (kW / 2.0f) - 1, buffer[i + 1] / (kH / 2.0f) - 1));
            out.push_back(t);
        }
        return out;
    }

    // The numbers in want index v itself, not the face's own first vertex. Corners are compared in
    // the order they were sent, so a triangle that starts at another corner fails too. The
    // tolerance covers the rounding of the trip through window coordinates.
    static void ExpectTriangles(const std::vector<Triangle>& got, const std::vector<std::vector<int>>& want,
                                const Vertex* v, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t t = 0; t < want.size(); ++t) {
            ASSERT_EQ(got[t].size(), 3u) << what;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[t][k].x, v[want[t][k]].position[0], 1e-4) << what << " triangle " << t;
                EXPECT_NEAR(got[t][k].y, v[want[t][k]].position[1], 1e-4) << what << " triangle " << t;
            }
        }
    }

    // Feedback() divides by these, so they have to match the viewport set in SetUp().
    static constexpr int kW = 800, kH = 600;
    GLboolean culling_ = GL_FALSE;
};

Vertex At(float x, float y) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    return v;
}

TEST_F(FaceDrawing, EachClassSendsItsTriangles) {
    // Ten vertices on a circle-ish outline, all inside the view.
    Vertex v[10];
    // The last angle is 9 * 0.6 = 5.4, less than a full turn, so the ten points are distinct. A
    // radius of 0.8 keeps them clear of the clip planes, which would cut corners off and add new
    // ones.
    for (int i = 0; i < 10; ++i) v[i] = At(0.8f * std::cos(i * 0.6f), 0.8f * std::sin(i * 0.6f));

    // The face starts at v + 2, so its own vertices 0 to 4 are v[2] to v[6], and all three
    // triangles share v[2].
    Polygon fan;
    fan.vertices = v + 2;
    fan.count = 5;
    ExpectTriangles(Feedback(fan), {{2, 3, 4}, {2, 4, 5}, {2, 5, 6}}, v, "fan from vertex 2");

    // Mesh indices count from the face's first vertex.
    const int32_t indices[] = {0, 2, 1, 3, 5, 4};
    Mesh mesh;
    mesh.vertices = v + 4;
    mesh.indices = indices;
    mesh.count = 6;
    // The indices 0, 2, 1 added to the start at 4 give 4, 6, 5, and 3, 5, 4 give 7, 9, 8.
    ExpectTriangles(Feedback(mesh), {{4, 6, 5}, {7, 9, 8}}, v, "mesh from vertex 4");
    mesh.count = 3;  // only the count is drawn
    ExpectTriangles(Feedback(mesh), {{4, 6, 5}}, v, "mesh of 3 indices");

    Patch patch;
    patch.vertices = v + 1;
    patch.count = 6;
    ExpectTriangles(Feedback(patch), {{1, 2, 3}, {4, 5, 6}}, v, "patch triangle list");

    // A polygon with an index run draws the run's triangles, not the fan.
    const int32_t run[] = {0, 2, 4, 4, 1, 3};
    Polygon merged;
    merged.vertices = v + 2;
    merged.count = 5;
    merged.indices = run;
    merged.indexCount = 6;
    // Run indices also count from the face's first vertex: 0, 2, 4 become 2, 4, 6, and 4, 1, 3
    // become 6, 3, 5. The count of 5 stays set, yet no fan appears.
    ExpectTriangles(Feedback(merged), {{2, 4, 6}, {6, 3, 5}}, v, "polygon with an index run");

    // Drawing leaves no client array enabled.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

// A billboard is a square of twice kBillboardHalfSize around its origin,
// facing the eye, wound clockwise as the eye sees it (the front faces of a
// World frame), whichever side the eye is on.
TEST_F(FaceDrawing, BillboardIsASquareFacingTheEye) {
    constexpr float h = World::kBillboardHalfSize;
    // Applies to the model-view matrix that SetUp() left current, and goes away with the pop in
    // TearDown(). A corner at h lands on h * 0.5 / h = 0.5.
    glScalef(0.5f / h, 0.5f / h, 0.5f / h);  // the square spans half the view
    struct Case {
        const char* what;
        Vec3 eye;
        // The feedback view itself does not move with the eye. Seen from -z, the viewer's right is
        // -x, so the expected corners mirror in x and their winding in the window reverses.
        float rightX;  // the x direction of the square's right side in view
    } cases[] = {{"eye on +z", {0, 0, 300}, 1}, {"eye on -z", {0, 0, -300}, -1}};
    for (const Case& c : cases) {
        Billboard billboard;
        billboard.Place(Vec3(0, 0, 0));
        const std::vector<Triangle> turned = Feedback(billboard, c.eye);
        ASSERT_EQ(turned.size(), 2u) << c.what;
        // Fan over left-bottom, left-top, right-top, right-bottom.
        const Vec2 corners[4] = {
            {-c.rightX * 0.5f, -0.5f}, {-c.rightX * 0.5f, 0.5f}, {c.rightX * 0.5f, 0.5f}, {c.rightX * 0.5f, -0.5f}};
        const int want[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            ASSERT_EQ(turned[t].size(), 3u) << c.what;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(turned[t][k].x, corners[want[t][k]].x, 1e-4) << c.what << " triangle " << t;
                EXPECT_NEAR(turned[t][k].y, corners[want[t][k]].y, 1e-4) << c.what << " triangle " << t;
            }
        }
    }
}

TEST_F(FaceDrawing, ClientArraysUseTheVertexStride) {
    // The entry point is looked up at run time and is null where the driver lacks it; the last
    // line of the test calls it directly.
    if (!glx::ClientActiveTexture) GTEST_SKIP() << "no glClientActiveTexture";
    Vertex v[3] = {};
    Polygon face;
    face.vertices = v;
    struct Case {
        const char* what;
        void (*on)(Face&, bool);
        GLenum array;
        GLenum pointer;
        GLenum stride;
        const void* expected;
        GLint unit;  // client unit selected, -1 when none
    };
    const Case cases[] = {
        {"vertices", [](Face& f, bool on) { f.VertexArray(on); }, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER,
         GL_VERTEX_ARRAY_STRIDE, v[0].position, -1},
        {"normals", [](Face& f, bool on) { f.NormalArray(on); }, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER,
         GL_NORMAL_ARRAY_STRIDE, v[0].normal, -1},
        {"colours", [](Face& f, bool on) { f.ColorArray(on); }, GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER,
         GL_COLOR_ARRAY_STRIDE, v[0].color, -1},
        {"texture coordinates on unit 1", [](Face& f, bool on) { f.TexCoordArray(on, 1); }, GL_TEXTURE_COORD_ARRAY,
         GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_STRIDE, v[0].texCoord, 1},
        {"light-map coordinates on unit 0", [](Face& f, bool on) { f.LightmapCoordArray(on, 0); },
         GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_STRIDE, v[0].lightmapCoord, 0},
    };
    for (const Case& c : cases) {
        c.on(face, true);
        EXPECT_TRUE(glIsEnabled(c.array)) << c.what;
        void* pointer = nullptr;
        glGetPointerv(c.pointer, &pointer);
        EXPECT_EQ(pointer, c.expected) << c.what;
        GLint stride = 0;
        glGetIntegerv(c.stride, &stride);
        // The stride is the distance from one vertex to the next in the interleaved array. A field
        // added to Vertex changes this number for each of the arrays.
        EXPECT_EQ(stride, 44) << c.what;
        // Texture-coordinate arrays belong to the selected client unit, so the enable and pointer
        // queries above read the right state only because the call leaves its unit selected.
        if (c.unit >= 0) {
            GLint unit = 0;
            glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &unit);
            EXPECT_EQ(unit, GL_TEXTURE0 + c.unit) << c.what;
        }
        c.on(face, false);
        EXPECT_FALSE(glIsEnabled(c.array)) << c.what;
    }
    // The rows leave a client unit selected, so unit 0 is put back for the tests that follow.
    glx::ClientActiveTexture(GL_TEXTURE0);
}

}  // namespace
