// What other compilers' maps put on the screen: a merged, non-convex polygon
// drawn by its index run, a billboard turned to the eye, and a brush model
// drawn where its entity places it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ogl_mgr.h"
#include "render_scene.h"
#include "render/face.h"

namespace rendertest {
namespace {

// The window fractions of a point of the file's x-z plane at file depth y,
// seen from a camera at the origin with yaw 0.
struct Screen {
    float fx, fy;
};
Screen ScreenOf(float x, float z, float depth, int width, int height) {
    const float t = std::tan(OglMgr::Get().fov * 3.14159265f / 360.0f);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return {0.5f + 0.5f * x / (depth * t * aspect), 0.5f + 0.5f * z / (depth * t)};
}

// An L of one polygon face at file depth 100: the square of half side 50
// around the view's centre without its upper right quarter. Its vertices
// start at the outer corner (50, 0), so that a fan over them covers part of
// the missing quarter; the index run fans out from the inner corner instead.
int32_t AddMergedL(mapc::BspFile& f, bool withRun) {
    const float corners[6][2] = {{50, 0}, {50, -50}, {-50, -50}, {-50, 50}, {0, 50}, {0, 0}};
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    for (const auto& c : corners) f.AddVertex(QuadVertex(c[0], 100, c[1], 0.5f, 0.5f));
    bsp::FaceRecord face{};
    face.type = 1;
    face.effect = -1;
    face.vertex = first;
    face.vertexCount = 6;
    face.lightmap = -1;
    face.normal[1] = -1;
    if (withRun) {
        face.meshVert = f.Count<int32_t>(bsp::kMeshVerts);
        face.meshVertCount = 12;
        for (int32_t i : {5, 0, 1, 5, 1, 2, 5, 2, 3, 5, 3, 4}) f.AddMeshVert(i);
    }
    return f.AddFace(face);
}

TEST_F(RenderTest, MergedPolygonDrawsItsIndexRunAndNothingOutsideIt) {
    dir.Write("test/red.tga", SolidTga({128, 0, 0}));
    struct Case {
        const char* label;
        bool withRun;
        Rgb inNotch;  // a point of the missing quarter that a fan over the vertices covers
    } cases[] = {
        {"index run", true, {0, 0, 0}},
        {"no run: a fan over the vertices", false, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mapc::BspFile f;
        f.AddTexture("test/red", 0, 1);
        AddMergedL(f, c.withRun);
        FinishRecordMap(f, {0}, {});
        ASSERT_TRUE(LoadRecords(f));
        Look({0, 0, 0});
        Frame(16);
        // Inside the L, in each of its three quarters.
        for (const auto& p : std::vector<std::pair<float, float>>{{-25, 25}, {-25, -25}, {25, -25}}) {
            const Screen s = ScreenOf(p.first, p.second, 100, width_, height_);
            ExpectNear(Pixel(s.fx, s.fy), {255, 0, 0}, 2, "inside");
        }
        const Screen notch = ScreenOf(15, 30, 100, width_, height_);
        ExpectNear(Pixel(notch.fx, notch.fy), c.inNotch, 2, "missing quarter");
        // Each way draws four triangles.
        EXPECT_EQ(stats.triangles, 4);
        DropText();
    }
}

// A billboard at file depth 200 seen from the front and from either side: a
// square of the billboard's size, drawn with its additive shader over what
// is behind it.
TEST_F(RenderTest, BillboardFacesTheEyeFromWhereverItIsSeen) {
    dir.Write("scripts/test.shader",
              "test/flare\n{\n{\nmap $whiteimage\nrgbGen wave sin 0.125 0 0 0\nblendfunc add\n}\n}\n");
    dir.Write("test/red.tga", SolidTga({128, 0, 0}));
    mapc::BspFile f;
    f.AddTexture("test/red", 0, 1);
    f.AddTexture("test/flare", 0, 1);
    Quad back;
    back.y = 400;
    back.half = 2000;
    AddQuad(f, back);  // face 0: a red wall behind the billboard
    bsp::FaceRecord flare{};
    flare.type = 4;
    flare.texture = 1;
    flare.vertex = 12345;  // no vertices: its first vertex is never read
    flare.lightmap = -1;
    flare.lightmapOrigin[1] = 200;  // where a billboard without vertices stands
    f.AddFace(flare);
    FinishRecordMap(f, {0, 1}, {});
    ASSERT_TRUE(LoadRecords(f));

    const float h = World::kBillboardHalfSize;
    const Vec3 flareAt = FromFile(0, 200, 0);
    for (float turn : {0.0f, 0.6f, -0.6f}) {
        SCOPED_TRACE(turn);
        // The eye 150 units from the billboard, looking at it.
        const Vec3 eye = flareAt + Vec3(-150 * std::sin(turn), 0, 150 * std::cos(turn));
        Look(eye, 0, turn);
        Frame(16);
        // The square spans h on each side of the centre at distance 150.
        const float t = std::tan(OglMgr::Get().fov * 3.14159265f / 360.0f);
        const float halfHeight = 0.5f * h / (150 * t);
        ExpectNear(Pixel(0.5f, 0.5f), {255, 64, 64}, 3, "centre: red plus the flare");
        ExpectNear(Pixel(0.5f, 0.5f + 0.8f * halfHeight), {255, 64, 64}, 3, "inside the square");
        ExpectNear(Pixel(0.5f, 0.5f + 1.3f * halfHeight), {255, 0, 0}, 3, "above the square");
        ExpectNear(Pixel(0.5f - 1.3f * halfHeight * height_ / width_, 0.5f), {255, 0, 0}, 3, "beside the square");
        EXPECT_EQ(stats.triangles, 4);  // the wall and the billboard
        DropText();
    }
}

}  // namespace
}  // namespace rendertest
