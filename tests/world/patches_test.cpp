// Patch tessellation: how many vertices each size yields, where they lie on
// a flat grid and on a bent piece, their winding, and the sizes that are
// refused without reading or writing outside the patch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "small_map.h"
#include "render/bezier.h"
#include "render/face.h"
#include "world/world.h"

namespace {

// w x h control points at x = 32 * column, y = 32 * row, z = 0, texture
// coordinates (column, row); the centre of the first piece raised to bump.
std::vector<Vertex> Grid(int w, int h, float bump = 0) {
    std::vector<Vertex> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vertex& p = v[static_cast<size_t>(y) * w + x];
            p = Vertex{};
            p.position[0] = 32.0f * x;
            p.position[1] = 32.0f * y;
            p.texCoord[0] = static_cast<float>(x);
            p.texCoord[1] = static_cast<float>(y);
            p.lightmapCoord[0] = x / 8.0f;
            p.normal[2] = 1;
            for (uint8_t& c : p.color) c = 200;
        }
    if (w >= 3 && h >= 3) v[static_cast<size_t>(w) + 1].position[2] = bump;
    return v;
}

struct Tessellated {
    int32_t written = 0;
    std::vector<Vertex> out;
};

Tessellated TessellateInto(Patch& patch, std::vector<Vertex>& controls, int w, int h, size_t room) {
    patch.controlPoints = controls.data();
    patch.controlPointCount = static_cast<int32_t>(controls.size());
    patch.size[0] = w;
    patch.size[1] = h;
    Tessellated t;
    t.out.assign(room + 1, Vertex{});
    std::memset(t.out.data(), 0xA5, t.out.size() * sizeof(Vertex));  // a canary in every byte
    t.written = patch.Tessellate(t.out.data());
    return t;
}

TEST(PatchTessellation, VertexCountsBySize) {
    struct Case {
        int w, h;
        int32_t vertices;
    };
    const Case cases[] = {{3, 3, 216}, {5, 3, 432}, {3, 5, 432}, {5, 5, 864}, {7, 3, 648},
                          {1, 3, 0},   {3, 1, 0},   {1, 1, 0},   {1, 4, 0},   {0, 0, 0}};
    for (const Case& c : cases) {
        std::vector<Vertex> controls = Grid(c.w, c.h);
        Patch patch;
        Tessellated t = TessellateInto(patch, controls, c.w, c.h, 864);
        EXPECT_TRUE(patch.HasValidGrid()) << c.w << "x" << c.h;
        EXPECT_EQ(patch.ExpectedVertexCount(), c.vertices) << c.w << "x" << c.h;
        EXPECT_EQ(t.written, c.vertices) << c.w << "x" << c.h;
        EXPECT_EQ(patch.count, c.vertices) << c.w << "x" << c.h;
        EXPECT_EQ(patch.vertices, t.out.data());
        EXPECT_EQ(patch.TriangleCount(), c.vertices / 3);
    }
}

TEST(PatchTessellation, EvenSizesWriteNothingAndReadNothingOutside) {
    struct Case {
        int w, h;
    };
    const Case cases[] = {{4, 3}, {3, 4}, {2, 2}, {2, 5}, {6, 6}};
    for (const Case& c : cases) {
        // Exactly w x h controls: a piece starting at the last even column
        // would read past them.
        std::vector<Vertex> controls = Grid(c.w, c.h);
        Patch patch;
        Tessellated t = TessellateInto(patch, controls, c.w, c.h, 1728);
        EXPECT_FALSE(patch.HasValidGrid()) << c.w << "x" << c.h;
        EXPECT_EQ(t.written, 0) << c.w << "x" << c.h;
        EXPECT_EQ(patch.count, 0);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.out.data())[0], 0xA5) << "nothing written";
    }
    // More control points claimed than the face has.
    std::vector<Vertex> controls = Grid(3, 3);
    controls.pop_back();
    Patch patch;
    patch.controlPoints = controls.data();
    patch.controlPointCount = 8;
    patch.size[0] = patch.size[1] = 3;
    std::vector<Vertex> out(216);
    EXPECT_FALSE(patch.HasValidGrid());
    EXPECT_EQ(patch.Tessellate(out.data()), 0);
}

TEST(PatchTessellation, FlatPieceLiesOnTheGridWithExactCorners) {
    std::vector<Vertex> controls = Grid(3, 3);
    Patch patch;
    Tessellated t = TessellateInto(patch, controls, 3, 3, 216);
    ASSERT_EQ(t.written, 216);
    bool corner[2][2] = {};
    for (int i = 0; i < t.written; ++i) {
        const Vertex& v = t.out[i];
        // Every position is a multiple of 64 / 6 (one sixth of the piece).
        const float gx = v.position[0] / (64.0f / 6), gy = v.position[1] / (64.0f / 6);
        EXPECT_NEAR(gx, std::round(gx), 1e-4) << i;
        EXPECT_NEAR(gy, std::round(gy), 1e-4) << i;
        EXPECT_EQ(v.position[2], 0) << i;
        // Texture coordinates follow the same grid (two units per piece).
        EXPECT_NEAR(v.texCoord[0], v.position[0] / 32, 1e-5) << i;
        EXPECT_NEAR(v.lightmapCoord[0], v.position[0] / 256, 1e-6) << i;
        EXPECT_EQ(v.normal[0], 0);
        EXPECT_EQ(v.normal[1], 0);
        EXPECT_EQ(v.normal[2], 0);
        EXPECT_EQ(v.color[0], 200) << "colour follows the controls";
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 2; ++cx)
                if (v.position[0] == 64.0f * cx && v.position[1] == 64.0f * cy && v.texCoord[0] == 2.0f * cx &&
                    v.texCoord[1] == 2.0f * cy)
                    corner[cy][cx] = true;
    }
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx)
            EXPECT_TRUE(corner[cy][cx]) << "corner (" << cx << ", " << cy << ") reproduced exactly";

    // The first cell: (0,0) (0,1/6) (1/6,0), then (1/6,1/6) (1/6,0) (0,1/6).
    const float s = 64.0f / 6;
    const float cell[6][2] = {{0, 0}, {0, s}, {s, 0}, {s, s}, {s, 0}, {0, s}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(t.out[k].position[0], cell[k][0], 1e-4) << k;
        EXPECT_NEAR(t.out[k].position[1], cell[k][1], 1e-4) << k;
    }
    // Every triangle turns the same way in parameter space.
    for (int i = 0; i < t.written; i += 3) {
        const float* a = t.out[i].position;
        const float* b = t.out[i + 1].position;
        const float* c = t.out[i + 2].position;
        const float cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        EXPECT_LT(cross, 0) << "triangle " << i / 3;
    }
}

TEST(PatchTessellation, BentPieceFollowsTheQuadraticWeights) {
    // Only the centre control is raised: at (u, v) the height is
    // bump * 2u(1-u) * 2v(1-v), a quarter of the bump in the middle.
    std::vector<Vertex> controls = Grid(3, 3, 48);
    Patch patch;
    Tessellated t = TessellateInto(patch, controls, 3, 3, 216);
    ASSERT_EQ(t.written, 216);
    for (int i = 0; i < t.written; ++i) {
        const float u = t.out[i].position[0] / 64, v = t.out[i].position[1] / 64;
        EXPECT_NEAR(t.out[i].position[2], 48 * 2 * u * (1 - u) * 2 * v * (1 - v), 1e-3) << i;
    }
}

TEST(BezierCurve, StridedValuesAndExactEnds) {
    // Three Vec2 values inside 12-byte records.
    struct Rec {
        Vec2 value;
        float other;
    } recs[3] = {{{1, 2}, 9}, {{5, 10}, 9}, {{9, 4}, 9}};
    const BezierCurve<Vec2> curve(&recs[0].value, 3, sizeof(Rec));
    EXPECT_EQ(curve.Evaluate(0).x, 1);
    EXPECT_EQ(curve.Evaluate(0).y, 2);
    EXPECT_EQ(curve.Evaluate(1).x, 9);
    EXPECT_EQ(curve.Evaluate(1).y, 4);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f).x, 0.25f * 1 + 0.5f * 5 + 0.25f * 9);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f).y, 0.25f * 2 + 0.5f * 10 + 0.25f * 4);
}

using PatchLoad = maptest::MapTest;

TEST_F(PatchLoad, SharesAreConsecutiveInLumpOrder) {
    mapc::BspFile f = maptest::SmallMap();
    const int32_t a = maptest::AddPatch(f, 3, 3);
    const int32_t b = maptest::AddPatch(f, 1, 5);  // no vertices, not an error
    const int32_t c = maptest::AddPatch(f, 5, 3);
    ASSERT_TRUE(Load(f));
    EXPECT_EQ(world.renderer().patchCount, 3);
    EXPECT_EQ(world.renderer().patchVertexCount, 216 + 432);
    const Face& first = *world.renderer().faces[a];
    const Face& empty = *world.renderer().faces[b];
    const Face& second = *world.renderer().faces[c];
    EXPECT_EQ(first.vertices, &world.renderer().patchVertices[0]);
    EXPECT_EQ(first.count, 216);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(second.vertices, &world.renderer().patchVertices[216]);
    EXPECT_EQ(second.count, 432);
    // The control points stay in the World's vertex array, converted.
    const Patch& patch = world.renderer().patches[0];
    EXPECT_EQ(patch.controlPointCount, 9);
    EXPECT_EQ(patch.controlPoints, &world.level().vertices[7]);
    EXPECT_EQ(patch.size[0], 3);
    EXPECT_EQ(patch.size[1], 3);
    // A patch with vertices is listable; one without is drawn per frame.
    EXPECT_TRUE(first.IsListable());
}

}  // namespace
