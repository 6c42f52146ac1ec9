// World rendering: what reaches the screen and the counters from a fixed
// camera. Plain faces with their light maps, visibility culling, faces
// listed by several leafs, how shader faces are handled (drawn in the walk,
// deferred, never drawn), the counts a frame hands back, the state a frame
// leaves behind, and a tree whose records point nowhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "render_scene.h"
#include "materials/material.h"
#include "render/face.h"
#include "render/static_geometry.h"

namespace rendertest {
namespace {

// ---------------------------------------------------------------- plain faces

TEST_F(RenderTest, PlainWallIsItsTextureTimesItsLightMap) {
    // Textures go up as stored and light maps brightened by 2; the light
    // map multiplies the texture and the frame is then doubled (clamped). A
    // face without texture shows its light map as uploaded.
    const Rgb texel{120, 60, 200};
    const int light = 2 * 32;  // ambient 0.25 is stored as 32
    auto times = [&](int c) { return std::min(255, 2 * c * light / 255); };
    struct Case {
        const char* label;
        bool textureFile;
        bool lightMap;
        Rgb expected;
    } cases[] = {
        {"texture and light map", true, true, {times(texel.r), times(texel.g), times(texel.b)}},
        {"light map only (no image, no shader)", false, true, {light, light, light}},
        {"texture only", true, false, {240, 120, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir scene;  // fresh files for each case
        if (c.textureFile) scene.Write("test/wall.tga", SolidTga(texel));
        mapc::MapDesc desc = Room({0, 0, 0}, {256, 512, 256}, "test/side", "test/wall");
        desc.ambient = 0.25f;
        if (!c.lightMap) desc.brushes.back().surfaceFlags = mapc::kSurfNoLightmap;
        ASSERT_TRUE(LoadCompiled(desc));
        Look(FromFile(128, 64, 128));
        Frame(16);
        ExpectNear(Pixel(), c.expected, 3, c.label);
        DropText();
    }
}

// ---------------------------------------------------------------- visibility

TEST_F(RenderTest, FaceOfAClusterThatCannotBeSeenIsNeitherDrawnNorCounted) {
    dir.Write("test/far.tga", SolidTga({128, 0, 0}));
    for (bool sees : {false, true}) {
        SCOPED_TRACE(sees ? "far cluster visible" : "far cluster hidden");
        mapc::MapDesc desc = Room({0, 0, 0}, {256, 1024, 256}, "test/side", "test/far");
        desc.clusters = {{"near", {{{0, 0, 0}, {256, 512, 256}}}}, {"far", {{{0, 512, 0}, {256, 1024, 256}}}}};
        desc.declaredVisibility = true;
        if (sees) desc.seesPairs = {{"near", "far"}};
        ASSERT_TRUE(LoadCompiled(desc));
        ASSERT_EQ(world.level().visClusterCount, 2);

        int32_t farWall = -1;  // the one face bound to an image
        for (int32_t i = 0; i < world.renderer().faceCount; ++i)
            if (world.renderer().faces[i]->material && world.renderer().faces[i]->material->GetTexture()) farWall = i;
        ASSERT_GE(farWall, 0);

        Look(FromFile(128, 64, 128));
        Frame(16);
        EXPECT_EQ(world.renderer().drawnSet.IsSet(farWall), sees);
        ExpectNear(Pixel(), sees ? Rgb{255, 0, 0} : Rgb{0, 0, 0}, 2, "centre");
        // Only faces that were handled are counted, each once.
        EXPECT_EQ(stats.faces, CountSet(world.MutableRenderer().drawnSet));
        EXPECT_GT(stats.faces, 0);  // the near walls, floor and ceiling
        DropText();
    }
}

TEST_F(RenderTest, FrameStatsNameTheEyesClusterAndTheClustersItSees) {
    // Three clusters along the room; a and b see each other, c only itself.
    mapc::MapDesc desc = Room({0, 0, 0}, {256, 1536, 256}, "test/side", "test/far");
    desc.clusters = {{"a", {{{0, 0, 0}, {256, 512, 256}}}},
                     {"b", {{{0, 512, 0}, {256, 1024, 256}}}},
                     {"c", {{{0, 1024, 0}, {256, 1536, 256}}}}};
    desc.declaredVisibility = true;
    desc.seesPairs = {{"a", "b"}};
    ASSERT_TRUE(LoadCompiled(desc));
    ASSERT_EQ(world.level().visClusterCount, 3);
    // Walked from cluster to cluster and back: each frame counts for the
    // cluster it is in.
    struct Case {
        float y;
        int seen;
    } cases[] = {{256, 2}, {1280, 1}, {768, 2}, {1400, 1}, {100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Look(FromFile(128, c.y, 128));
        Frame(16);
        ASSERT_GE(stats.leaf, 0);
        EXPECT_EQ(stats.leaf, world.FindLeaf(camera.position));
        EXPECT_EQ(stats.cluster, world.level().leafs[stats.leaf].cluster);
        EXPECT_EQ(stats.clustersSeen, c.seen);
    }
    // Outside every leaf of the tree: no leaf, no cluster, nothing seen.
    Look(FromFile(128, 4000, 128));
    Frame(16);
    EXPECT_EQ(stats.cluster, -1);
    EXPECT_EQ(stats.clustersSeen, 0);
}

// ---------------------------------------------------------------- record maps

// Shader faces of the record maps: a grey added over what is behind (no
// depth written), plain or with a surface parameter; the frame then doubles
// it.
const char* const kShaders =
    "test/add\n{\n{\nmap $whiteimage\nrgbGen wave sin 0.125 0 0 0\nblendfunc add\n}\n}\n"
    "test/addtrans\n{\nsurfaceparm trans\n{\nmap $whiteimage\nrgbGen wave sin 0.25 0 0 0\nblendfunc add\n}\n}\n"
    "test/hidden\n{\nsurfaceparm nodraw\n{\nmap $whiteimage\n}\n}\n";

TEST_F(RenderTest, FaceListedSeveralTimesIsDrawnOnce) {
    // The additive shader shows every extra drawing: 64 once, 128 twice.
    dir.Write("scripts/test.shader", kShaders);
    struct Case {
        const char* label;
        const char* shader;
        std::vector<int32_t> front, back;  // leaf face lists (face 0 is the quad)
        int faces;                         // counted
        int grey;                          // centre pixel
        int badEntries;                    // "idx is invalid" entries, written in the first frame only
    } cases[] = {
        {"one leaf", "test/add", {0}, {}, 1, 64, 0},
        {"two leafs", "test/add", {0}, {0}, 1, 64, 0},
        {"twice in one leaf", "test/add", {0, 0}, {}, 1, 64, 0},
        {"bad indices around it", "test/add", {7, 0, -1}, {1}, 1, 64, 3},
        // A translucent face is counted at every visit, drawn once at the end.
        {"translucent in two leafs", "test/addtrans", {0}, {0}, 2, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::BspFile f;
        f.AddTexture(c.shader, 0, 1);
        AddQuad(f, {});
        FinishRecordMap(f, c.front, c.back);
        ASSERT_TRUE(LoadRecords(f));
        Look({0, 0, 0});
        for (int frame = 0; frame < 3; ++frame) {
            LogCapture cap;
            Frame(16);
            // Each bad entry once, however many frames show its leaf.
            std::string expectedLog;
            for (int k = 0; k < (frame == 0 ? c.badEntries : 0); ++k)
                expectedLog += "\n[World::RenderLeaf] idx is invalid";
            EXPECT_EQ(cap.Text(), expectedLog);
            EXPECT_EQ(stats.faces, c.faces);
            EXPECT_EQ(stats.triangles, 2 * c.faces);
            ExpectNear(Pixel(), {c.grey, c.grey, c.grey}, 2, "centre");
            DropText();
        }
    }
}

TEST_F(RenderTest, ShaderSurfaceParametersDecideWhenAFaceIsDrawn) {
    // A near quad (face 0) before a far red quad (face 1), in one leaf that
    // lists the near one first.
    dir.Write("scripts/test.shader", kShaders);
    dir.Write("test/red.tga", SolidTga({128, 0, 0}));
    dir.Write("test/blue.tga", SolidTga({0, 0, 128}));
    struct Case {
        const char* label;
        const char* nearTexture;
        Rgb expected;
        int drawn, deferred;
    } cases[] = {
        {"plain texture hides the far quad", "test/blue", {0, 0, 255}, 2, 0},
        // Drawn in the walk before the far quad, without depth: overdrawn.
        {"shader drawn during the walk", "test/add", {255, 0, 0}, 2, 0},
        // Deferred: added over the far quad once everything else is drawn.
        {"translucent shader drawn last", "test/addtrans", {255, 128, 128}, 1, 1},
        // Counted and marked handled, but never drawn.
        {"nodraw", "test/hidden", {255, 0, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::BspFile f;
        f.AddTexture(c.nearTexture, 0, 1);
        f.AddTexture("test/red", 0, 1);
        AddQuad(f, {100, 400, 0});
        AddQuad(f, {200, 800, 1});
        FinishRecordMap(f, {0, 1}, {});
        ASSERT_TRUE(LoadRecords(f));
        Look({0, 0, 0});
        Frame(16);
        ExpectNear(Pixel(), c.expected, 2, "centre");
        EXPECT_EQ(stats.faces, 2);
        EXPECT_EQ(stats.triangles, 4);
        EXPECT_EQ(CountSet(world.MutableRenderer().drawnSet), c.drawn);
        EXPECT_EQ(CountSet(world.MutableRenderer().deferredSet), c.deferred);
        DropText();
    }
}

TEST_F(RenderTest, PlainFacesAreCulledFromBehind) {
    dir.Write("test/red.tga", SolidTga({128, 0, 0}));
    for (bool front : {true, false}) {
        SCOPED_TRACE(front ? "front" : "back");
        mapc::BspFile f;
        f.AddTexture("test/red", 0, 1);
        Quad q;
        q.frontFacing = front;
        AddQuad(f, q);
        FinishRecordMap(f, {0}, {});
        ASSERT_TRUE(LoadRecords(f));
        Look({0, 0, 0});
        Frame(16);
        ExpectNear(Pixel(), front ? Rgb{255, 0, 0} : Rgb{0, 0, 0}, 2, "centre");
        EXPECT_EQ(stats.faces, 1);  // counted either way: culling is OpenGL's
        DropText();
    }
}

// ---------------------------------------------------------------- statistics

TEST_F(RenderTest, FrameStatsCountTheFrame) {
    mapc::BspFile f;
    f.AddTexture("test/none", 0, 1);
    AddQuad(f, {});  // face 0: polygon, 2 triangles
    // Face 1: a mesh of one triangle.
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    for (int k = 0; k < 3; ++k) f.AddVertex(QuadVertex(10.0f * k, 150, 10.0f * (k % 2), 0, 0));
    for (int k = 0; k < 3; ++k) f.AddMeshVert(k);
    bsp::FaceRecord mesh{};
    mesh.type = 3;
    mesh.vertex = first;
    mesh.vertexCount = 3;
    mesh.meshVertCount = 3;
    mesh.lightmap = -1;
    f.AddFace(mesh);
    // Face 2: a 3 x 3 patch, tessellated into 6 x 6 quads of 2 triangles.
    const int32_t control = f.Count<bsp::Vertex>(bsp::kVertices);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) f.AddVertex(QuadVertex(16.0f * x, 300, 16.0f * y, x / 2.0f, y / 2.0f));
    bsp::FaceRecord patch{};
    patch.type = 2;
    patch.vertex = control;
    patch.vertexCount = 9;
    patch.patchSize[0] = patch.patchSize[1] = 3;
    patch.lightmap = -1;
    f.AddFace(patch);
    // Face 3: a billboard, 2 triangles, nothing drawn.
    bsp::FaceRecord billboard{};
    billboard.type = 4;
    billboard.lightmap = -1;
    f.AddFace(billboard);
    FinishRecordMap(f, {0, 1, 2, 3}, {});
    ASSERT_TRUE(LoadRecords(f));

    Look({0, 0, 0});
    // The faces of the near side of the tree, counted whichever renderer
    // draws them; the draw calls and passes only from the buffers.
    for (bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "from the buffers" : "face by face");
        world.SetUseStaticBuffers(buffers);
        const uint32_t before = TextMgr::Get().ItemCount();
        Frame(16);
        EXPECT_EQ(TextMgr::Get().ItemCount(), before) << "the renderer queues no text";
        EXPECT_TRUE(stats.drawn);
        EXPECT_EQ(stats.faces, 4);
        EXPECT_EQ(stats.triangles, 77);
        EXPECT_EQ(stats.patches, 1);
        EXPECT_EQ(stats.leaf, world.FindLeaf(camera.position));
        EXPECT_EQ(stats.cluster, world.level().leafs[stats.leaf].cluster);
        EXPECT_EQ(stats.drawCalls >= 0, buffers);
        EXPECT_EQ(stats.passes >= 0, buffers);
        if (buffers) {
            EXPECT_EQ(stats.drawCalls, world.renderer().staticGeometry->DrawCalls());
        }

        // The counters restart every frame.
        Frame(16);
        EXPECT_EQ(stats.faces, 4);
        EXPECT_EQ(stats.triangles, 77);
        EXPECT_EQ(stats.patches, 1);
    }
    world.SetUseStaticBuffers(true);
}

TEST_F(RenderTest, NoFacesDrawsNothingAddsNoTextAndTakesTheFramesTime) {
    // Nothing loaded, then a failed load.
    for (bool failedLoad : {false, true}) {
        SCOPED_TRACE(failedLoad ? "failed load" : "nothing loaded");
        if (failedLoad) {
            LogCapture cap;
            EXPECT_FALSE(world.Load("missing.bsp"));
        }
        const uint32_t items = TextMgr::Get().ItemCount();
        glClearColor(0.2f, 0.4f, 0.6f, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        FrameView view;
        view.time = 16;
        EXPECT_FALSE(world.Render(view).drawn);
        view.time = 266;
        EXPECT_FALSE(world.Render(view).drawn);
        EXPECT_EQ(world.renderer().animationClock, 266u);
        EXPECT_EQ(TextMgr::Get().ItemCount(), items);
        ExpectNear(Pixel(), {51, 102, 153}, 1, "untouched");
        world.Clear();
    }
}

// ---------------------------------------------------------------- state and tree

TEST_F(RenderTest, FrameLeavesItsStateBehind) {
    mapc::BspFile f;
    f.AddTexture("test/none", 0, 1);
    AddQuad(f, {});
    FinishRecordMap(f, {0}, {});
    ASSERT_TRUE(LoadRecords(f));
    Look({0, 0, 0});
    // With a single texture unit blending is switched on for the frame.
    // Drawn from the static buffers or face by face, no client array is
    // left on and no buffer bound.
    for (int units : {8, 1}) {
        for (bool buffers : {true, false}) {
            SCOPED_TRACE(std::to_string(units) + (buffers ? " units, from the buffers" : " units, face by face"));
            GlExtensions::Get().maxTextureUnits = units;
            world.SetUseStaticBuffers(buffers);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glColor4f(0.5f, 0.5f, 0.5f, 1);
            Frame(16);
            for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) EXPECT_FALSE(glIsEnabled(array));
            for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
                if (glx::ClientActiveTexture) glx::ClientActiveTexture(unit);
                EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
            }
            GLint bound = -1;
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
            EXPECT_EQ(bound, 0);
            glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
            EXPECT_EQ(bound, 0);
            GLint depthFunc = 0, frontFace = 0;
            glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
            glGetIntegerv(GL_FRONT_FACE, &frontFace);
            EXPECT_EQ(depthFunc, GL_LEQUAL);
            EXPECT_EQ(frontFace, GL_CCW);
            EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, units < 2);
            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            EXPECT_EQ(colour[0], 1.0f);
            EXPECT_EQ(colour[1], 1.0f);
            DropText();
        }
    }
}

TEST_F(RenderTest, FindLeafFollowsThePlaneSides) {
    mapc::BspFile f;
    AddQuad(f, {});
    FinishRecordMap(f, {0}, {});
    ASSERT_TRUE(LoadRecords(f));
    // Node 0 splits on x = 0: front (leaf 0) where x >= 0.
    struct Case {
        float x;
        int leaf;
    } cases[] = {{-0.5f, 1}, {0.0f, 0}, {0.5f, 0}, {-1e6f, 1}};
    for (const Case& c : cases) EXPECT_EQ(world.FindLeaf(Vec3(c.x, 3, -7)), c.leaf) << c.x;
}

TEST_F(RenderTest, RecordsThatPointNowhereAreNotFollowed) {
    // The loader refuses such trees; a World changed afterwards must still
    // not make the walk loop or read outside its arrays.
    struct Case {
        const char* label;
        std::function<void(World&)> damage;
        int findLeaf;  // for an eye at the origin
    } cases[] = {
        {"node child is the node itself", [](World& w) { w.MutableLevel().nodes[0].children[0] = 0; }, -1},
        {"node child beyond the nodes", [](World& w) { w.MutableLevel().nodes[0].children[0] = 5; }, -1},
        {"leaf child beyond the leafs", [](World& w) { w.MutableLevel().nodes[0].children[0] = -100; }, -1},
        {"plane beyond the planes", [](World& w) { w.MutableLevel().nodes[0].plane = 99; }, -1},
        {"negative plane", [](World& w) { w.MutableLevel().nodes[0].plane = -1; }, -1},
        {"leaf face range beyond the list", [](World& w) { w.MutableLevel().leafs[0].leafFace = 1; }, 0},
        {"negative leaf face count", [](World& w) { w.MutableLevel().leafs[0].leafFaceCount = -4; }, 0},
        {"no nodes", [](World& w) { w.MutableLevel().nodes.clear(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::BspFile f;
        AddQuad(f, {});
        FinishRecordMap(f, {0}, {});
        ASSERT_TRUE(LoadRecords(f));
        c.damage(world);
        EXPECT_EQ(world.FindLeaf(Vec3(0, 0, 0)), c.findLeaf);
        Look({0, 0, 0});
        Frame(16);
        EXPECT_EQ(stats.faces, 0);
        ExpectNear(Pixel(), {0, 0, 0}, 0, "nothing drawn");
        DropText();
        world.Clear();
    }
}

}  // namespace
}  // namespace rendertest
