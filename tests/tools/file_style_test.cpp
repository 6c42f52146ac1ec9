// File styles of the compiler (the way other tools lay maps out): merged
// faces drawn by index runs that cover exactly their surface, shared index
// and vertex runs, billboards without vertices, nodes in other orders, solid
// leafs shared by several nodes, entity text with CR LF and tabs, brushes
// without a texture. Every style compiles into a sound map.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>

#include "desc_parts.h"
#include "map_checks.h"
#include "mapc/compiler.h"
#include "mapc/convex_shapes.h"

namespace {

using mapc::FileStyle;
using mapc::MapDesc;

using desctest::B;

// A closed room 0..512 x 0..512 x 0..256; on its floor an L of two raised
// boxes (its top at z 8: 0..200 x 0..100 and 0..100 x 100..300), a
// cylinder, a ramp, billboards, two equal overlay meshes, a door model.
MapDesc Fixture() {
    MapDesc d;
    desctest::AddClosedRoom(d, 512, 512, 256);
    // The two boxes meet at y 100 and have the same texture and height, so their tops form one L
    // of 200 * 100 + 100 * 200 = 40000 square units that a merged style can draw as one face. The
    // brush test reads the second box and the hint by number, 7 and 8, so a brush put in before
    // them breaks that test.
    d.brushes.push_back(B({0, 0, 0}, {200, 100, 8}, "textures/test/raised"));
    d.brushes.push_back(B({0, 100, 0}, {100, 300, 8}, "textures/test/raised"));
    mapc::BoxBrush hint = B({300, 300, 0}, {400, 400, 100}, "textures/test/hint");
    hint.contents = 0;
    hint.surfaceFlags = mapc::kSurfNoFaces;
    hint.noTexture = true;
    d.brushes.push_back(hint);
    // The merged-face test repeats these numbers by hand: centre 256, 380, radius 40, eight sides.
    // A change here has to be made in its octagon area and its inside function as well, and the
    // same goes for the corners of the ramp.
    mapc::ConvexBrush pillar = mapc::MakeCylinder(256, 380, 0, 256, 40, 8);
    pillar.texture = "textures/test/pillar";
    d.convexBrushes.push_back(pillar);
    mapc::ConvexBrush ramp;
    std::string why;
    EXPECT_TRUE(mapc::MakeRamp({300, 64, 0}, {460, 160, 64}, 0, 1, 30, ramp, why)) << why;
    ramp.texture = "textures/test/ramp";
    d.convexBrushes.push_back(ramp);
    for (float x : {100.0f, 200.0f, 300.0f}) d.billboards.push_back({"textures/test/flare", {x, 400, 120}});
    // The two meshes differ in their texture alone. That keeps them two faces in the compiled map
    // while their vertices and index runs are equal, which the sharing test depends on.
    for (const char* tex : {"textures/test/grate", "textures/test/grime"}) {
        mapc::MeshFace m;
        m.texture = tex;
        m.surfaceFlags = mapc::kSurfNoLightmap;
        for (Vec3 v : {Vec3(420, 420, 1), Vec3(480, 420, 1), Vec3(480, 480, 1)}) m.vertices.push_back({v});
        // The corners above run anticlockwise seen from above, so the order 0 2 1 makes the
        // triangle clockwise from that side, the same turn MapProblems asks of flat faces.
        m.indices = {0, 2, 1};
        d.meshes.push_back(m);
    }
    mapc::BrushModel door;
    door.name = "door";
    door.brushes.push_back(B({150, 500, 0}, {250, 508, 128}, "textures/test/door"));
    door.brushes.push_back(B({150, 508, 0}, {250, 512, 128}, "textures/test/door"));
    d.models.push_back(door);
    // The "model" value has to equal door.name. MapProblems wants each brush model past the world
    // to be named by exactly one entity in the compiled text, as "*N".
    d.entities.push_back({{{"classname", "func_door"}, {"model", "door"}, {"origin", "200 504 0"}}});
    d.entities.push_back({{{"classname", "info_player_deathmatch"}, {"origin", "450 450 1"}, {"angle", "0"}}});
    d.entities.push_back({{{"classname", "info_player_deathmatch"},
                           {"origin", "150 250 1"},
                           {"angle", "90"},
                           {"message", "a {brace} inside"}}});
    d.lights.push_back({{256, 256, 200}, 600, {1, 1, 1}});
    return d;
}

// Builds the fixture afresh on each call and lets edit change nothing but the style, so two
// compiled maps can differ only through their styles. An empty std::function would throw when
// called, which is why the plain case passes a lambda that does nothing.
MapDesc Styled(std::function<void(FileStyle&)> edit) {
    MapDesc d = Fixture();
    edit(d.style);
    return d;
}

TEST(FileStyles, EveryStyleCompilesIntoASoundMap) {
    using Order = FileStyle::NodeOrder;
    const struct {
        const char* name;
        std::function<void(FileStyle&)> edit;
    } cases[] = {
        {"plain", [](FileStyle&) {}},
        {"merged", [](FileStyle& s) { s.merged = true; }},
        {"children before parents", [](FileStyle& s) { s.nodeOrder = Order::kChildFirst; }},
        {"shuffled, seed 1", [](FileStyle& s) { s.nodeOrder = Order::kShuffled; }},
        {"shuffled, seed 99",
         [](FileStyle& s) {
             s.nodeOrder = Order::kShuffled;
             s.seed = 99;
         }},
        {"shared solid leafs", [](FileStyle& s) { s.sharedLeafs = true; }},
        {"CR LF and tabs", [](FileStyle& s) { s.crlf = s.tabs = true; }},
        {"everything at once",
         [](FileStyle& s) {
             s.merged = s.sharedLeafs = s.crlf = s.tabs = true;
             s.nodeOrder = Order::kShuffled;
             s.seed = 5;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapc::BspFile f;
        // A compiler exception ends the whole test here, since there would be no map to check.
        // Problems found in a finished map are added one by one instead, so one run lists them for
        // all the styles, each under the name of its case.
        ASSERT_NO_THROW(f = mapc::Compile(Styled(c.edit)));
        for (const auto& p : maptest::MapProblems(f)) ADD_FAILURE() << p;
    }
}

// Corners of face fr, in file order.
std::vector<Vec3> Corners(const mapc::BspFile& f, const bsp::FaceRecord& fr) {
    std::vector<Vec3> out;
    for (int k = 0; k < fr.vertexCount; ++k) {
        // Index runs count from the first vertex of their face, so the values of a run can be used
        // directly as positions in the returned list.
        const auto& p = f.Get<bsp::Vertex>(bsp::kVertices, fr.vertex + k).position;
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

// The area has no sign: the winding of the triangle makes no difference, and triangles that
// overlap add up instead of cancelling out.
double TriangleArea(Vec3 a, Vec3 b, Vec3 c) { return 0.5 * Cross(b - a, c - a).Length(); }

// Coverage is shown from two sides: the centre of each triangle must lie on the surface, and the
// areas must add up to the surface worked out by hand. A triangle over a hole fails the first, a
// gap or an overlap fails the second. The plain map goes through the same sum as a control.
TEST(FileStyles, MergedFacesCoverExactlyTheirSurface) {
    const mapc::BspFile merged = mapc::Compile(Styled([](FileStyle& s) { s.merged = true; }));
    const mapc::BspFile plain = mapc::Compile(Fixture());
    const auto idx = merged.Array<int32_t>(bsp::kMeshVerts);
    // Eight triangles with two sides of 40 and an angle of 45 degrees between them: 0.5 * 8 * 1600
    // * 0.7071 = about 4525.5. The floor is then 262144 - 20000 - 20000 - 15360 - 4525.5 = about
    // 202258.5.
    const double octagon = 0.5 * 8 * 40 * 40 * std::sin(2 * 3.14159265358979 / 8);
    const struct {
        const char* what;
        float z;
        std::function<bool(float, float)> inside;  // the surface, by x and y
        double area;
    } surfaces[] = {
        {"the L on top of the raised boxes", 8,
         [](float x, float y) { return (x <= 200 && y <= 100) || (x <= 100 && y <= 300); }, 200 * 100 + 100 * 200},
        {"the floor round the L, the pillar and the ramp", 0,
         [](float x, float y) {
             const bool l = (x < 200 && y < 100) || (x < 100 && y < 300);
             const bool ramp = x > 300 && x < 460 && y > 64 && y < 160;
             // A circle of 35 fits inside the octagon, whose flat sides are 40 * cos(22.5 degrees)
             // = about 36.96 from the centre. No point of the floor is refused, even one right
             // beside the pillar.
             const float dx = x - 256, dy = y - 380;
             return !l && !ramp && dx * dx + dy * dy > 35 * 35;
         },
         512.0 * 512 - 200 * 100 - 100 * 200 - 160 * 96 - octagon},
    };
    for (const auto& s : surfaces) {
        SCOPED_TRACE(s.what);
        double mergedArea = 0, plainArea = 0;
        int mergedFaces = 0, plainFaces = 0;
        for (const auto& fr : merged.Array<bsp::FaceRecord>(bsp::kFaces)) {
            // Keeps flat faces that look straight up, which leaves out the ceiling, the walls,
            // meshes and billboards. As such a face is level, the height of its first corner then
            // tells which surface it belongs to.
            if (fr.type != 1 || fr.normal[2] < 0.99f) continue;
            const std::vector<Vec3> c = Corners(merged, fr);
            if (std::fabs(c[0].z - s.z) > 0.01f) continue;
            ++mergedFaces;
            // Every triangle of the index run lies on the surface.
            double faceArea = 0;
            for (int k = 0; k + 2 < fr.meshVertCount; k += 3) {
                const Vec3 a = c[idx[fr.meshVert + k]], b = c[idx[fr.meshVert + k + 1]],
                           d = c[idx[fr.meshVert + k + 2]];
                // The centre is tested because corners lie on the border of the surface, where an
                // inside test could go either way. The centre of a triangle with any area is
                // strictly within it.
                const Vec3 mid = (a + b + d) * (1.0f / 3);
                EXPECT_TRUE(s.inside(mid.x, mid.y)) << "a triangle about " << mid.x << " " << mid.y;
                faceArea += TriangleArea(a, b, d);
            }
            mergedArea += faceArea;
            // Its corners are not a fan: drawn as one they cover another area.
            if (fr.vertexCount > 4) {
                double fan = 0;
                // On an outline with a notch or a hole, fan triangles reach across the gap or over
                // each other, and TriangleArea adds all of that. The margin of one square unit
                // keeps rounding from passing as a difference.
                for (size_t k = 1; k + 1 < c.size(); ++k) fan += TriangleArea(c[0], c[k], c[k + 1]);
                EXPECT_GT(std::fabs(fan - faceArea), 1.0);
            }
        }
        for (const auto& fr : plain.Array<bsp::FaceRecord>(bsp::kFaces)) {
            if (fr.type != 1 || fr.normal[2] < 0.99f || std::fabs(Corners(plain, fr)[0].z - s.z) > 0.01f) continue;
            ++plainFaces;
            plainArea += maptest::FaceArea(plain, fr);
        }
        EXPECT_NEAR(s.area, mergedArea, 0.5);
        EXPECT_NEAR(s.area, plainArea, 0.5);
        // One face for the whole surface shows that merging went all the way, even round the
        // pillar and the ramp. More than one plain face shows that there was something to merge.
        EXPECT_EQ(1, mergedFaces);
        EXPECT_GT(plainFaces, 1);
    }
}

TEST(FileStyles, MergedFacesShareRunsAndBillboardsHaveNoVertex) {
    const mapc::BspFile f = mapc::Compile(Styled([](FileStyle& s) { s.merged = true; }));
    const auto faces = f.Array<bsp::FaceRecord>(bsp::kFaces);
    const auto idx = f.Array<int32_t>(bsp::kMeshVerts);
    std::set<int> quadRuns;
    std::vector<bsp::FaceRecord> meshes, billboards;
    // Adds up the indices that the faces ask for. If this exceeds the size of the index lump, some
    // faces must be using the same entries.
    size_t named = 0;
    for (const auto& fr : faces) {
        named += static_cast<size_t>(fr.meshVertCount);
        // Collects the first index of each four-cornered flat face; a set of size one means that
        // they all start at the same place. The ASSERT on that size also guards the dereference of
        // begin() after it.
        if (fr.type == 1 && fr.vertexCount == 4) quadRuns.insert(fr.meshVert);
        if (fr.type == 3) meshes.push_back(fr);
        if (fr.type == 4) billboards.push_back(fr);
    }
    // Every quad names the one run 0 1 2 0 2 3.
    ASSERT_EQ(1u, quadRuns.size());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3}),
              std::vector<int32_t>(idx.begin() + *quadRuns.begin(), idx.begin() + *quadRuns.begin() + 6));
    EXPECT_LT(idx.size(), named);
    // The two equal overlay meshes share their vertices and their run.
    ASSERT_EQ(2u, meshes.size());
    EXPECT_EQ(meshes[0].vertex, meshes[1].vertex);
    EXPECT_EQ(meshes[0].meshVert, meshes[1].meshVert);
    EXPECT_NE(meshes[0].texture, meshes[1].texture);
    // Billboards: no vertex, the first vertex field before the lump or far
    // past it, the position in the light-map origin.
    ASSERT_EQ(3u, billboards.size());
    // A reader of these faces has to look at vertexCount before it does sums with vertex: INT_MAX
    // plus an index no longer fits an int, and -1 lies before the lump.
    EXPECT_EQ((std::vector<int>{-1, INT_MAX, -1, 0, 0, 0}),
              (std::vector<int>{billboards[0].vertex, billboards[1].vertex, billboards[2].vertex,
                                billboards[0].vertexCount, billboards[1].vertexCount, billboards[2].vertexCount}));
    EXPECT_EQ((std::vector<float>{200, 400, 120}),
              (std::vector<float>{billboards[1].lightmapOrigin[0], billboards[1].lightmapOrigin[1],
                                  billboards[1].lightmapOrigin[2]}));
}

// The leaf and its cluster at points on a grid through the room and its walls.
std::vector<std::pair<int, int>> Probe(const mapc::BspFile& f) {
    // The steps give 15 * 14 * 10 = 2100 points. The first value on each axis, -12, lies below the
    // room, and the last y, -12 + 13 * 41 = 521, lies beyond its far side at 512. Two results can
    // be compared entry by entry, as the points come in a fixed order.
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    std::vector<std::pair<int, int>> out;
    for (float x = -12; x < 530; x += 37)
        for (float y = -12; y < 530; y += 41)
            for (float z = -12; z < 270; z += 29) {
                const int l = maptest::FindLeaf(f, x, y, z);
                out.push_back({l, leafs[l].cluster});
            }
    return out;
}

TEST(FileStyles, NodeOrdersKeepTheTree) {
    using Order = FileStyle::NodeOrder;
    const mapc::BspFile parentFirst = mapc::Compile(Fixture());
    const mapc::BspFile childFirst = mapc::Compile(Styled([](FileStyle& s) { s.nodeOrder = Order::kChildFirst; }));
    const mapc::BspFile shuffled1 = mapc::Compile(Styled([](FileStyle& s) { s.nodeOrder = Order::kShuffled; }));
    const mapc::BspFile shuffled2 = mapc::Compile(Styled([](FileStyle& s) {
        s.nodeOrder = Order::kShuffled;
        s.seed = 2;
    }));
    const auto expected = Probe(parentFirst);
    // The pairs hold leaf numbers too, so this asks for more than equal clusters: reordering the
    // nodes must leave the leafs where they were in their lump.
    for (const auto* f : {&childFirst, &shuffled1, &shuffled2}) EXPECT_EQ(expected, Probe(*f));

    // Children before parents (the root stays first); a shuffled order has
    // some child before its parent and some after, and depends on the seed.
    const auto nodes = childFirst.Array<bsp::Node>(bsp::kNodes);
    // Starts at 1 because the root stays at index 0 with its children after it. Leaf references
    // are negative and so pass the comparison without a case of their own.
    for (size_t i = 1; i < nodes.size(); ++i)
        for (int c : nodes[i].children) EXPECT_TRUE(c < static_cast<int>(i)) << "node " << i << " child " << c;
    int before = 0, after = 0;
    const auto mixed = shuffled1.Array<bsp::Node>(bsp::kNodes);
    for (size_t i = 0; i < mixed.size(); ++i)
        for (int c : mixed[i].children)
            if (c >= 0) ++(c < static_cast<int>(i) ? before : after);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    EXPECT_NE(shuffled1.lumps[bsp::kNodes], shuffled2.lumps[bsp::kNodes]);
}

TEST(FileStyles, SharedSolidLeafsHangFromSeveralNodes) {
    const mapc::BspFile plain = mapc::Compile(Fixture());
    const mapc::BspFile shared = mapc::Compile(Styled([](FileStyle& s) { s.sharedLeafs = true; }));
    const auto nodes = shared.Array<bsp::Node>(bsp::kNodes);
    const auto leafs = shared.Array<bsp::Leaf>(bsp::kLeafs);
    // Counts how many child slots refer to each leaf. A negative child c stands for leaf -(c + 1),
    // so -1 is leaf 0 and -3 is leaf 2.
    std::vector<int> parents(leafs.size(), 0);
    for (const auto& n : nodes)
        for (int c : n.children)
            if (c < 0) ++parents[-(c + 1)];
    int sharedCount = 0;
    for (size_t i = 0; i < leafs.size(); ++i)
        if (parents[i] > 1) {
            ++sharedCount;
            // Only leafs without a cluster and without faces may be shared: one record can hold
            // just one cluster and one face list for all the places it stands for.
            EXPECT_EQ(-1, leafs[i].cluster);
            EXPECT_EQ(0, leafs[i].leafFaceCount);
        }
    EXPECT_GT(sharedCount, 0);
    EXPECT_LT(leafs.size(), plain.Array<bsp::Leaf>(bsp::kLeafs).size());
    // Every probe finds a leaf of the same cluster and brushes as before,
    // inside that leaf's bounds.
    const auto plainLeafs = plain.Array<bsp::Leaf>(bsp::kLeafs);
    const auto plainBrushes = plain.Array<int32_t>(bsp::kLeafBrushes);
    const auto sharedBrushes = shared.Array<int32_t>(bsp::kLeafBrushes);
    const auto a = Probe(plain), b = Probe(shared);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        // Leaf numbers are left out of the comparison, as sharing makes the leaf lump shorter and
        // moves the numbers. Each map's own number is used to look up its own leaf.
        EXPECT_EQ(a[k].second, b[k].second);
        const bsp::Leaf& pl = plainLeafs[a[k].first];
        const bsp::Leaf& sl = leafs[b[k].first];
        EXPECT_EQ(std::vector<int32_t>(plainBrushes.begin() + pl.leafBrush,
                                       plainBrushes.begin() + pl.leafBrush + pl.leafBrushCount),
                  std::vector<int32_t>(sharedBrushes.begin() + sl.leafBrush,
                                       sharedBrushes.begin() + sl.leafBrush + sl.leafBrushCount));
        for (int ax = 0; ax < 3; ++ax) {
            // One shared leaf stands in for several plain ones, so its box has to hold the box of
            // each leaf it replaces.
            EXPECT_LE(sl.mins[ax], pl.mins[ax]);
            EXPECT_GE(sl.maxs[ax], pl.maxs[ax]);
        }
    }
}

TEST(FileStyles, EntityTextWithCarriageReturnsAndTabsReadsTheSame) {
    const std::string plain = mapc::Compile(Fixture()).Entities();
    const std::string styled = mapc::Compile(Styled([](FileStyle& s) { s.crlf = s.tabs = true; })).Entities();
    EXPECT_EQ(0u, styled.find("{\r\n\"classname\"\t\"worldspawn\"\r\n"));
    // No space may stand before a quote, which shows that the tab replaced the separator between
    // key and value. A fixture value ending in a space would trip this as well.
    EXPECT_EQ(std::string::npos, styled.find(" \""));
    EXPECT_NE(std::string::npos, styled.find("\"message\"\t\"a {brace} inside\"\r\n"));
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < styled.size(); ++i)
        if (styled[i] == '\n') {
            ++lf;
            // Adds one when a carriage return comes right before the line feed. Equal counts mean
            // that no bare line feed is left.
            crlf += i > 0 && styled[i - 1] == '\r';
        }
    EXPECT_EQ(lf, crlf);
    std::string e1, e2;
    const auto a = maptest::ParseEntities(plain, &e1), b = maptest::ParseEntities(styled, &e2);
    // ParseEntities writes its message only on failure, so two strings that are still empty mean
    // that both texts were read.
    EXPECT_EQ("", e1 + e2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(5u, a.size());
}

TEST(FileStyles, ABrushWithoutTextureKeepsItsSides) {
    const mapc::BspFile f = mapc::Compile(Fixture());
    const auto hint = f.Get<bsp::Brush>(bsp::kBrushes, 8);
    EXPECT_EQ(-1, hint.texture);
    // The brush gives up its own texture index, but its sides keep theirs, and hint.brushSide is
    // the number of the first one. Brush 7, an ordinary box, shows that -1 is not given to every
    // brush.
    const auto side = f.Get<bsp::BrushSide>(bsp::kBrushSides, hint.brushSide);
    EXPECT_STREQ("textures/test/hint", f.Get<bsp::TexInfo>(bsp::kTextures, side.texture).name);
    EXPECT_GE(f.Get<bsp::Brush>(bsp::kBrushes, 7).texture, 0);
}

}  // namespace
