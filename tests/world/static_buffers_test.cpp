// The static buffers of a loaded map: every kind of face sends the same
// triangles from them as from memory (seen through OpenGL's feedback mode),
// a face pointed at other vertices draws those, and a driver without buffer
// objects gets a map that draws face by face, from display lists made
// only for such frames.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gfx/gl_extensions.h"
#include "render_scene.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/static_geometry.h"

namespace rendertest {
namespace {

// A file point whose World point is (x, y, 0): inside the view of identity
// matrices for x and y within (-1, 1).
bsp::Vertex Flat(float x, float y) { return QuadVertex(x, 0, y, x, y); }

struct Corner {
    float x, y, z;
    bool operator==(const Corner&) const = default;
};
using Triangles = std::vector<std::vector<Corner>>;

class StaticBuffersTest : public RenderTest {
protected:
    // The map: a fan polygon, a polygon with an index run whose last
    // triangle is incomplete, a mesh of seven indices, a 3 x 3 patch and a
    // billboard, each listed by the front leaf.
    static mapc::BspFile FaceKinds() {
        mapc::BspFile f;
        f.AddTexture("test/none", 0, 1);
        auto face = [&](int32_t type, int32_t first, int32_t count) {
            bsp::FaceRecord r{};
            r.type = type;
            r.vertex = first;
            r.vertexCount = count;
            r.lightmap = -1;
            r.normal[1] = -1;
            return r;
        };
        // 0: a fan of five corners on a circle.
        int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
        for (int k = 0; k < 5; ++k)
            f.AddVertex(Flat(0.3f * std::cos(k * 1.2f) - 0.5f, 0.3f * std::sin(k * 1.2f) + 0.5f));
        f.AddFace(face(1, first, 5));
        // 1: five corners in no fan order, drawn by a run of seven indices.
        first = f.Count<bsp::Vertex>(bsp::kVertices);
        for (int k = 0; k < 5; ++k)
            f.AddVertex(Flat(0.3f * std::cos(k * 2.4f) + 0.5f, 0.3f * std::sin(k * 2.4f) + 0.5f));
        int32_t run = f.Count<int32_t>(bsp::kMeshVerts);
        for (int32_t i : {0, 2, 4, 4, 1, 3, 0}) f.AddMeshVert(i);
        bsp::FaceRecord merged = face(1, first, 5);
        merged.meshVert = run;
        merged.meshVertCount = 7;
        f.AddFace(merged);
        // 2: a mesh of seven indices over four vertices.
        first = f.Count<bsp::Vertex>(bsp::kVertices);
        for (const auto& p : {std::pair{-0.8f, -0.2f}, {-0.2f, -0.2f}, {-0.2f, -0.8f}, {-0.8f, -0.8f}})
            f.AddVertex(Flat(p.first, p.second));
        run = f.Count<int32_t>(bsp::kMeshVerts);
        for (int32_t i : {0, 1, 2, 2, 3, 0, 1}) f.AddMeshVert(i);
        bsp::FaceRecord mesh = face(3, first, 4);
        mesh.meshVert = run;
        mesh.meshVertCount = 7;
        f.AddFace(mesh);
        // 3: a gently bent 3 x 3 patch.
        first = f.Count<bsp::Vertex>(bsp::kVertices);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                bsp::Vertex v = Flat(0.2f + 0.25f * i, -0.8f + 0.25f * j);
                v.position[1] = (i == 1 && j == 1) ? 0.3f : 0.0f;
                f.AddVertex(v);
            }
        bsp::FaceRecord patch = face(2, first, 9);
        patch.patchSize[0] = patch.patchSize[1] = 3;
        f.AddFace(patch);
        // 4: a billboard, standing where a vertex-less one keeps its place.
        bsp::FaceRecord flare = face(4, 0, 0);
        f.AddFace(flare);
        FinishRecordMap(f, {0, 1, 2, 3, 4}, {});
        return f;
    }

    // The triangles a face sends, with identity matrices and no culling.
    Triangles Feedback(Face& face) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        face.Draw(Vec3(0, 0, 1));
        const GLint n = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        Triangles out;
        for (GLint i = 0; i < n;) {
            if (static_cast<GLint>(buffer[static_cast<size_t>(i++)]) != GL_POLYGON_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token";
                break;
            }
            const GLint corners = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
            std::vector<Corner> t;
            for (GLint k = 0; k < corners; ++k, i += 3)
                t.push_back({buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i + 1)],
                             buffer[static_cast<size_t>(i + 2)]});
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(StaticBuffersTest, EveryKindOfFaceSendsTheSameTrianglesFromTheBuffers) {
    ASSERT_TRUE(LoadRecords(FaceKinds()));
    ASSERT_TRUE(world.renderer().staticGeometry && world.renderer().staticGeometry->IsBuilt());
    StaticGeometry& geometry = *world.renderer().staticGeometry;
    struct Case {
        const char* what;
        int32_t face;
        int32_t indices;  // the face's range in the index buffer
    } cases[] = {
        {"fan of five corners: three triangles", 0, 9},
        {"index run of seven: its two whole triangles", 1, 6},
        {"mesh of seven indices: its two whole triangles", 2, 6},
        {"3 x 3 patch: every tessellated triangle", 3, 6 * World::kPatchLevel * World::kPatchLevel},
    };
    int64_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Face& face = *world.renderer().faces[c.face];
        EXPECT_EQ(face.buffers, &geometry);
        EXPECT_EQ(face.bufferCount, c.indices);
        EXPECT_EQ(face.bufferFirst, total);  // ranges follow each other in face order
        total += c.indices;
        EXPECT_FALSE(face.InBuffers());  // outside a frame drawing from them
        const Triangles fromMemory = Feedback(face);
        geometry.Begin();
        EXPECT_TRUE(face.InBuffers());
        const Triangles fromBuffers = Feedback(face);
        geometry.End();
        EXPECT_EQ(static_cast<int32_t>(fromMemory.size()), c.indices / 3);
        EXPECT_EQ(fromBuffers, fromMemory);
    }
    EXPECT_EQ(geometry.IndexCount(), total);
    EXPECT_EQ(geometry.VertexCount(), Count(world.level().vertices) + world.renderer().patchVertexCount);
    // The billboard turns its own square: it has no range.
    EXPECT_EQ(world.renderer().faces[4]->buffers, nullptr);
    // Drawing leaves no buffer bound for code that points arrays into memory.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(StaticBuffersTest, FacePointedAtOtherVerticesDrawsThemFromMemory) {
    ASSERT_TRUE(LoadRecords(FaceKinds()));
    ASSERT_TRUE(world.renderer().staticGeometry && world.renderer().staticGeometry->IsBuilt());
    for (int32_t i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        Face& face = *world.renderer().faces[i];
        const int32_t span = face.GetType() == Face::kMesh ? 4 : face.count;
        // A copy moved down by a tenth of the view, as a per-frame copy of a
        // deformed face would be.
        std::vector<Vertex> moved(face.vertices, face.vertices + span);
        for (Vertex& v : moved) v.position[1] -= 0.1f;
        Vertex* own = face.vertices;
        face.vertices = moved.data();
        const Triangles expected = Feedback(face);
        world.renderer().staticGeometry->Begin();
        EXPECT_FALSE(face.InBuffers());
        EXPECT_EQ(Feedback(face), expected);
        world.renderer().staticGeometry->End();
        face.vertices = own;
        EXPECT_NE(Feedback(face), expected);
    }
}

TEST_F(StaticBuffersTest, WithoutBufferObjectsTheMapDrawsFaceByFace) {
    dir.Write("test/red.tga", SolidTga({128, 0, 0}));
    dir.Write("test/blue.tga", SplitTga({0, 0, 128}, {0, 128, 0}));
    mapc::BspFile f;
    f.AddTexture("test/red", 0, 1);
    f.AddTexture("test/blue", 0, 1);
    AddQuad(f, {300, 400, 0});
    AddQuad(f, {200, 100, 1, true, -150});
    AddQuad(f, {200, 100, 1, true, 150});
    FinishRecordMap(f, {0, 1, 2}, {});

    // The same frame from a World made without the buffer calls, from one
    // made with them, and from one made with them but drawn face by face.
    // The display lists are made only for frames drawn face by face: at the
    // load when there are no buffers, else in the first such frame.
    std::vector<uint8_t> pixels[3];
    int32_t counted[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const bool buffers = k >= 1;
        SCOPED_TRACE(k == 0 ? "no buffer objects" : k == 1 ? "buffer objects" : "buffer objects left unused");
        const PFNGLGENBUFFERSPROC genBuffers = glx::GenBuffers;
        if (!buffers) glx::GenBuffers = nullptr;
        const bool loaded = LoadRecords(f);
        glx::GenBuffers = genBuffers;
        ASSERT_TRUE(loaded);
        EXPECT_EQ(world.renderer().staticGeometry != nullptr, buffers);
        EXPECT_EQ(world.DrawsFromBuffers(), buffers);
        EXPECT_EQ(world.renderer().displayListBase != 0, !buffers);
        for (int32_t i = 0; i < world.renderer().faceCount; ++i)
            EXPECT_EQ(world.renderer().faces[i]->buffers != nullptr, buffers);
        world.SetUseStaticBuffers(k != 2);
        Look({0, 0, 0});
        Frame(16);
        EXPECT_EQ(world.renderer().displayListBase != 0, k != 1);
        pixels[k] = ReadPixelsRGBA(0, 0, width_, height_);
        counted[k] = stats.triangles;
        DropText();
    }
    world.SetUseStaticBuffers(true);
    EXPECT_EQ(counted[0], 6);
    EXPECT_EQ(counted[1], counted[0]);
    EXPECT_EQ(counted[2], counted[0]);
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(pixels[0] == pixels[2]);
    ExpectNear(Pixel(0.5f, 0.5f), {255, 0, 0}, 2, "the red wall between the two quads");
}

}  // namespace
}  // namespace rendertest
