// Convex brushes in the compiler: ramps, slopes, wedges, cylinders and
// brushes of given planes compile into sound maps; the tree is split by their
// planes, their faces are their planes clipped by the others less what
// neighbours cover, their sides are their planes, and light falls on slopes
// and is stopped by them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "desc_parts.h"
#include "map_checks.h"
#include "mapc/compiler.h"
#include "mapc/convex_shapes.h"

namespace {

using mapc::MapDesc;

// Builds map descriptions holding ramps, wedges, cylinders and brushes of given planes, compiles
// them in memory and checks the resulting map. Room gives the closed hull and Shapes adds four
// convex brushes at fixed places. The tests rely on those coordinates and on the order of the
// brushes, because expected heights, areas and brush numbers are worked out from them by hand.
// Tree, faces and light are then read back from the compiled arrays, while unusable plane sets
// must be refused with an exact message.
constexpr double kPi = 3.14159265358979323846;

using desctest::B;

// A closed room 0..512 x 0..512 x 0..256 with walls 16 thick, a player start
// and a light; brushes 0 to 5.
MapDesc Room() {
    // The hull's six boxes must go in before anything else, since the tests count on convex
    // brushes being numbered from 6 in the compiled map.
    MapDesc d;
    desctest::AddClosedRoom(d, 512, 512, 256);
    d.lights.push_back({{256, 256, 200}, 600, {1, 1, 1}});
    d.entities.push_back({{{"classname", "info_player_deathmatch"}, {"origin", "480 480 1"}, {"angle", "0"}}});
    return d;
}

mapc::ConvexBrush Ramp(Vec3 lo, Vec3 hi, int axis, int sign, float degrees) {
    mapc::ConvexBrush b;
    std::string why;
    // A refused ramp is reported with its reason but does not stop the test, so the half-built
    // brush is still returned and later checks may fail as a consequence.
    EXPECT_TRUE(mapc::MakeRamp(lo, hi, axis, sign, degrees, b, why)) << why;
    b.texture = "textures/test/ramp";
    return b;
}

mapc::ConvexBrush Textured(mapc::ConvexBrush b, const char* tex) {
    b.texture = tex;
    return b;
}

// convexBrushes 0..3: a 30 degree ramp rising toward +x, a 60 degree slope
// rising toward -y, a wedge with its ridge along x, a 12-sided cylinder.
MapDesc Shapes() {
    MapDesc d = Room();
    // The slope climbs 64 units over 64 / tan 30 = 110.85, from x 64 to about 174.85, and the rest
    // of the box up to x 224 is a flat top.
    d.convexBrushes.push_back(Ramp({64, 64, 0}, {224, 160, 64}, 0, 1, 30));
    // It rises toward -y, so its low edge is at y 160. The run is 64 / tan 60 = 36.95, and the
    // flat top spans y 64 to about 123.05.
    d.convexBrushes.push_back(Ramp({300, 64, 0}, {400, 160, 64}, 1, -1, 60));
    // The ridge lies along x at y 350, halfway across the box, so both walls rise 80 over 50, or
    // 1.6 units of height for each unit inward.
    d.convexBrushes.push_back(Textured(mapc::MakeWedge({64, 300, 0}, {200, 400, 80}, 0), "textures/test/wedge"));
    d.convexBrushes.push_back(Textured(mapc::MakeCylinder(350, 350, 0, 200, 40, 12), "textures/test/pillar"));
    return d;
}

// A point is in the brush when Dot(normal, p) <= distance holds for all the planes: {{0, 0, -1},
// 0} keeps what is at or above z 0. The planes are passed on unchanged, so a test can hand over
// normals of other lengths or broken sets.
mapc::ConvexBrush Planes(std::vector<mapc::BrushPlane> planes, const char* tex = "textures/test/block") {
    mapc::ConvexBrush b;
    b.planes = std::move(planes);
    b.texture = tex;
    return b;
}

TEST(ConvexBrushes, CompileIntoSoundMaps) {
    struct Case {
        const char* name;
        std::function<MapDesc()> make;
    };
    const Case cases[] = {
        {"ramp, slope, wedge and cylinder", Shapes},
        {"a tetrahedron of given planes, normals not unit",
         [] {
             // The planes keep x >= 400, y >= 400, z >= 0 and x + y + z <= 900, leaving corners
             // (400,400,0), (500,400,0), (400,500,0) and (400,400,100), all inside the room. The
             // plane (-2, 0, 0) with -800 means x >= 400 only if normal and distance are scaled
             // together.
             MapDesc d = Room();
             d.convexBrushes.push_back(
                 Planes({{{0, 0, -1}, 0}, {{1, 1, 1}, 900}, {{-2, 0, 0}, -800}, {{0, -1, 0}, -400}}));
             return d;
         }},
        {"shapes touching each other and the walls",
         [] {
             // Here edges and faces coincide: the first ramp's low edge lies on the wall at x 0,
             // its far end meets the wedge's foot at x 200, and the wedge's other foot meets the
             // box at x 300.
             MapDesc d = Room();
             d.convexBrushes.push_back(Ramp({0, 0, 0}, {200, 100, 100}, 0, 1, 45));
             d.convexBrushes.push_back(
                 Textured(mapc::MakeWedge({200, 0, 0}, {300, 100, 100}, 1), "textures/test/wedge"));
             d.convexBrushes.push_back(Ramp({0, 100, 0}, {100, 300, 100}, 1, 1, 45));
             d.brushes.push_back(B({300, 0, 0}, {400, 100, 100}));
             return d;
         }},
        {"a see-through wedge and a faceless cylinder",
         [] {
             // Indexes 2 and 3 are the wedge and the cylinder, by the order in which Shapes adds
             // them.
             MapDesc d = Shapes();
             d.convexBrushes[2].surfaceFlags = mapc::kSurfSeeThrough | mapc::kSurfNoLightmap;
             d.convexBrushes[2].contents = mapc::kContentsWater;
             d.convexBrushes[3].surfaceFlags = mapc::kSurfNoFaces;
             return d;
         }},
        {"a cylinder of three sides and one of 64",
         [] {
             // Three and 64 are the fewest and most sides the description reader accepts. The
             // second cylinder is 256 high, so it also reaches the ceiling.
             MapDesc d = Room();
             d.convexBrushes.push_back(Textured(mapc::MakeCylinder(128, 128, 0, 64, 60, 3), "textures/test/pillar"));
             d.convexBrushes.push_back(Textured(mapc::MakeCylinder(380, 380, 0, 256, 50, 64), "textures/test/pillar"));
             return d;
         }},
        {"clusters around convex brushes",
         [] {
             // The two boxes meet at y 256 and together fill the room. Both ramps stand in the
             // south one, the wedge and the cylinder in the north one.
             MapDesc d = Shapes();
             d.clusters.push_back({"south", {{{0, 0, 0}, {512, 256, 256}}}});
             d.clusters.push_back({"north", {{{0, 256, 0}, {512, 512, 256}}}});
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapc::BspFile f;
        mapc::CompileStats stats;
        // A throw ends the whole test, so the cases after it do not run. Problems found in a
        // compiled map are only recorded, and the loop goes on.
        ASSERT_NO_THROW(f = mapc::Compile(c.make(), {}, &stats));
        for (const auto& p : maptest::MapProblems(f)) ADD_FAILURE() << p;
        EXPECT_FALSE(stats.leaked);
    }
}

TEST(ConvexBrushes, TheTreeIsSplitByTheirPlanes) {
    const mapc::BspFile f = mapc::Compile(Shapes());
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    const auto leafBrushes = f.Array<int32_t>(bsp::kLeafBrushes);
    const double t30 = std::tan(kPi / 6), t60 = std::tan(kPi / 3);
    // The corner probe at 39.5 lies farther out than the sides at 38.64, so it is inside only if a
    // corner really points to 15 degrees. A cylinder turned by half a side would leave it in the
    // open.
    const float cornerR = 39.5f, sideR = 38.64f;  // corners on radius 40, sides 40 cos 15 from the axis
    const struct {
        const char* where;
        Vec3 p;
        int brush;  // the convex brush the point is in, -1: in the open
    } probes[] = {
        {"under the 30 degree slope", {114, 112, static_cast<float>(50 * t30 - 2)}, 0},
        {"over the 30 degree slope", {114, 112, static_cast<float>(50 * t30 + 2)}, -1},
        {"under the ramp's flat top", {200, 112, 62}, 0},
        {"over the ramp's flat top", {200, 112, 66}, -1},
        {"under the 60 degree slope", {350, 140, static_cast<float>(20 * t60 - 2)}, 1},
        {"over the 60 degree slope", {350, 140, static_cast<float>(20 * t60 + 2)}, -1},
        {"inside a wedge wall", {130, 320, 30}, 2},
        {"outside a wedge wall", {130, 320, 34}, -1},
        {"inside the other wedge wall", {130, 380, 30}, 2},
        {"outside the other wedge wall", {130, 380, 34}, -1},
        {"in a corner of the cylinder",
         {350 + cornerR * static_cast<float>(std::cos(kPi / 12)),
          350 + cornerR * static_cast<float>(std::sin(kPi / 12)), 100},
         3},
        {"inside a side of the cylinder", {350 + sideR - 1, 350, 100}, 3},
        {"outside a side of the cylinder", {350 + sideR + 1, 350, 100}, -1},
    };
    // The room's six boxes take numbers 0 to 5.
    const int firstConvex = 6;
    for (const auto& pr : probes) {
        SCOPED_TRACE(pr.where);
        const bsp::Leaf& l = leafs[maptest::FindLeaf(f, pr.p.x, pr.p.y, pr.p.z)];
        std::vector<int> listed(leafBrushes.begin() + l.leafBrush,
                                leafBrushes.begin() + l.leafBrush + l.leafBrushCount);
        // A point in a shape must be in a leaf outside any cluster that lists this one brush. A
        // point just above a slope is still within the shape's bounding box, so it lands in an
        // open leaf with no brushes only when the tree is cut along the slope itself.
        if (pr.brush >= 0) {
            EXPECT_EQ(-1, l.cluster);
            EXPECT_EQ(std::vector<int>{firstConvex + pr.brush}, listed);
        } else {
            // Shapes declares no clusters, and the whole open room is expected to be cluster 0.
            EXPECT_EQ(0, l.cluster);
            EXPECT_TRUE(listed.empty());
        }
    }
}

// The summed area of the faces whose normal is n (within 0.001) and whose
// first corner lies on the plane Dot(n, p) = dist.
double AreaOn(const mapc::BspFile& f, Vec3 n, float dist) {
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    double area = 0;
    for (const auto& fr : f.Array<bsp::FaceRecord>(bsp::kFaces)) {
        const Vec3 fn(fr.normal[0], fr.normal[1], fr.normal[2]);
        const Vec3 p(verts[fr.vertex].position[0], verts[fr.vertex].position[1], verts[fr.vertex].position[2]);
        // The normal must agree in direction too, so a face on the same plane looking the other
        // way is not added. Faces of different brushes on one plane are summed together.
        if ((fn - n).Length() < 1e-3f && std::fabs(Dot(n, p) - dist) < 0.05f) area += maptest::FaceArea(f, fr);
    }
    return area;
}

TEST(ConvexBrushes, FacesAreTheirPlanesLessWhatNeighboursCover) {
    const mapc::BspFile f = mapc::Compile(Shapes());
    const float s30 = static_cast<float>(std::sin(kPi / 6)), c30 = static_cast<float>(std::cos(kPi / 6));
    const float s60 = static_cast<float>(std::sin(kPi / 3)), c60 = static_cast<float>(std::cos(kPi / 3));
    const double run30 = 64 / std::tan(kPi / 6), run60 = 64 / std::tan(kPi / 3), slant = std::sqrt(50.0 * 50 + 80 * 80);
    // Twelve triangles with two sides of 40 and 30 degrees between them: 0.5 * 1600 * 0.5 = 400
    // each, 4800 in all.
    const double octagon = 0.5 * 12 * 40 * 40 * std::sin(2 * kPi / 12);
    // Slope areas are width times slanted length: 96 * 64 / sin 30 = 12288 for the ramp. Both flat
    // tops are at z 64, so they share a row. The floor is 262144 - 15360 - 9600 - 13600 - 4800 =
    // 218784, which is short if a footprint is cut too large and over if one is not cut at all.
    const struct {
        const char* what;
        Vec3 normal;
        float dist;
        double area;
    } surfaces[] = {
        {"the 30 degree slope", {-s30, 0, c30}, -64 * s30, 96 * 128.0},
        {"the flat tops of the ramp and the slope", {0, 0, 1}, 64, 96 * (160 - run30) + 100 * (96 - run60)},
        {"the 60 degree slope", {0, s60, c60}, 160 * s60, 100 * 64 / std::sin(kPi / 3)},
        {"a wedge wall",
         {0, -80 / static_cast<float>(slant), 50 / static_cast<float>(slant)},
         static_cast<float>((-80 * 300) / slant),
         136 * slant},
        {"the floor around the shapes", {0, 0, 1}, 0, 512.0 * 512 - 160 * 96 - 100 * 96 - 136 * 100 - octagon},
        {"the bottoms of the shapes (hidden)", {0, 0, -1}, 0, 0},
        {"the cylinder's top", {0, 0, 1}, 200, octagon},
    };
    for (const auto& s : surfaces) EXPECT_NEAR(s.area, AreaOn(f, s.normal, s.dist), 0.5) << s.what;

    // The ramp's sides are its own planes: bottom, two sides, the far end,
    // the slope and the flat top (the low end is the slope's edge).
    const auto brush = f.Get<bsp::Brush>(bsp::kBrushes, 6);
    // A box has six planes; the slope adds one and the low end drops out, which leaves six. The
    // assertion also guards the read of side 4 below.
    ASSERT_EQ(6, brush.brushSideCount);
    const auto planes = f.Array<bsp::PlaneRecord>(bsp::kPlanes);
    const auto& slope = planes[f.Get<bsp::BrushSide>(bsp::kBrushSides, brush.brushSide + 4).plane];
    EXPECT_NEAR(-s30, slope.normal[0], 1e-6);
    EXPECT_NEAR(c30, slope.normal[2], 1e-6);
    EXPECT_NEAR(-64 * s30, slope.distance, 1e-3);
}

TEST(ConvexBrushes, LightFallsOnSlopesAndTheyCastShadows) {
    // A wedge along x across the room's middle (its ridge below the ceiling),
    // a light south of it, lower than the ridge.
    MapDesc d = Room();
    // Replaces the room's own light, which would reach over the ridge and light both sides.
    d.lights = {{{256, 100, 100}, 700, {1, 1, 1}}};
    d.ambient = 0.1f;
    d.convexBrushes.push_back(Textured(mapc::MakeWedge({0, 200, 0}, {512, 300, 200}, 0), "textures/test/wedge"));
    const mapc::BspFile f = mapc::Compile(d);
    const auto faces = f.Array<bsp::FaceRecord>(bsp::kFaces);
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    // Finds the lit value at p on a face that roughly looks along normalSign. The direction alone
    // is not enough, as the floor also passes for (0, -1, 1), so p must lie within 0.5 of the
    // face's plane too. With no such face it gives -1, which fails each check below.
    auto value = [&](Vec3 normalSign, Vec3 p) {
        for (const auto& fr : faces) {
            if (Dot(Vec3(fr.normal[0], fr.normal[1], fr.normal[2]), normalSign) < 0.3f) continue;
            const int v = maptest::LuxelValue(f, fr, p.x, p.y, p.z);
            const auto& q = verts[fr.vertex].position;
            const Vec3 n(fr.normal[0], fr.normal[1], fr.normal[2]);
            if (v >= 0 && std::fabs(Dot(n, p - Vec3(q[0], q[1], q[2]))) < 0.5f) return v;
        }
        return -1;
    };
    // What a luxel holds under ambient 0.1 alone. The two points without direct light must equal
    // it exactly, so even a little light leaking through the wedge fails.
    const int ambient = 13;
    // The wedge rises 200 over 50, so 25 units in from either foot, at y 225 and y 275, its walls
    // are 100 high.
    const int southWall = value({0, -1, 1}, {256, 225, 100});  // faces the light
    const int northWall = value({0, 1, 1}, {256, 275, 100});   // faces away
    const int southFloor = value({0, 0, 1}, {256, 150, 0});
    const int northFloor = value({0, 0, 1}, {256, 400, 0});  // behind the wedge
    EXPECT_GT(southWall, ambient + 20);
    EXPECT_GT(southFloor, ambient + 20);
    EXPECT_EQ(ambient, northWall);
    EXPECT_EQ(ambient, northFloor);
}

TEST(ConvexBrushes, PlanesThatMakeNoBrushAreRejected) {
    // Most sets are a good box with one thing wrong. For example, z <= 60 adds nothing beside z <=
    // 50, and (0, 0, 2) with 100 is the plane z <= 50 again once its normal is made unit length.
    const struct {
        const char* name;
        std::vector<mapc::BrushPlane> planes;
        const char* message;
    } cases[] = {
        {"three planes",
         {{{0, 0, -1}, 0}, {{1, 1, 1}, 900}, {{-1, 0, 0}, -400}},
         "convex brush 0: needs at least 4 planes"},
        {"a plane without a normal",
         {{{0, 0, -1}, 0}, {{0, 0, 0}, 900}, {{-1, 0, 0}, -400}, {{0, -1, 0}, -400}},
         "convex brush 0: plane 1 has no direction"},
        {"open above",
         {{{0, 0, -1}, 0}, {{1, 0, 0}, 500}, {{-1, 0, 0}, -400}, {{0, -1, 0}, -400}, {{0, 1, 0}, 500}},
         "convex brush 0: its planes leave it open"},
        {"nothing behind every plane",
         {{{0, 0, -1}, 0},
          {{0, 0, 1}, -10},
          {{1, 0, 0}, 500},
          {{-1, 0, 0}, -400},
          {{0, -1, 0}, -400},
          {{0, 1, 0}, 500}},
         "convex brush 0: its planes enclose no space"},
        {"a plane outside the brush",
         {{{0, 0, -1}, 0},
          {{0, 0, 1}, 50},
          {{0, 0, 1}, 60},
          {{1, 0, 0}, 500},
          {{-1, 0, 0}, -400},
          {{0, -1, 0}, -400},
          {{0, 1, 0}, 500}},
         "convex brush 0: plane 2 does not bound it"},
        {"a plane twice",
         {{{0, 0, -1}, 0},
          {{0, 0, 1}, 50},
          {{0, 0, 2}, 100},
          {{1, 0, 0}, 500},
          {{-1, 0, 0}, -400},
          {{0, -1, 0}, -400},
          {{0, 1, 0}, 500}},
         "convex brush 0: plane 2 repeats plane 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDesc d = Room();
        d.convexBrushes.push_back(Planes(c.planes));
        // The brush is number 0 although six boxes precede it, because messages count convex
        // brushes on their own.
        EXPECT_EQ(desctest::RefusalOf(d), c.message);
    }
}

}  // namespace
