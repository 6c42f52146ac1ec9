// The map compiler: its output is a self-consistent map for every kind of
// description, hidden sides get no faces, leafs list the faces around them,
// clusters out of sight are not in each other's rows, and light falls off
// with distance and stops at walls.
#include "mapc/compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "desc_parts.h"
#include "map_checks.h"
#include "mapc/description.h"
#include "mapc/generate.h"

namespace {

using mapc::BoxBrush;
using mapc::MapDesc;

// The defaults give a plain solid wall. The corners are stored as given, neither sorted nor
// checked, so lo must be below hi on every axis for a valid brush.
BoxBrush B(Vec3 lo, Vec3 hi, const std::string& tex = "textures/test/wall", int contents = mapc::kContentsSolid,
           int flags = 0) {
    BoxBrush b;
    b.min = lo;
    b.max = hi;
    b.texture = tex;
    b.contents = contents;
    b.surfaceFlags = flags;
    return b;
}

// Six walls of thickness 16 around the inside box lo..hi.
void Room(MapDesc& d, Vec3 lo, Vec3 hi, const std::string& tex = "textures/test/wall") {
    // The slabs touch but do not overlap: floor and ceiling reach 16 past the inside on all sides,
    // the x walls stand between them and take the corners, and the y walls fit between the x
    // walls. For 0..512 the floor runs from -16 to 528, the south wall just from 0 to 512. The
    // floor is pushed first and the ceiling second, which the rejection cases rely on when they
    // name brush 0 and brush 1.
    const float t = 16;
    d.brushes.push_back(B({lo.x - t, lo.y - t, lo.z - t}, {hi.x + t, hi.y + t, lo.z}, tex));
    d.brushes.push_back(B({lo.x - t, lo.y - t, hi.z}, {hi.x + t, hi.y + t, hi.z + t}, tex));
    d.brushes.push_back(B({lo.x - t, lo.y - t, lo.z}, {lo.x, hi.y + t, hi.z}, tex));
    d.brushes.push_back(B({hi.x, lo.y - t, lo.z}, {hi.x + t, hi.y + t, hi.z}, tex));
    d.brushes.push_back(B({lo.x, lo.y - t, lo.z}, {hi.x, lo.y, hi.z}, tex));
    d.brushes.push_back(B({lo.x, hi.y, lo.z}, {hi.x, hi.y + t, hi.z}, tex));
}

// %g drops trailing zeros, so 64 becomes "64" and not "64.000000"; the entity text test compares
// this spelling and the order of the keys.
void Start(MapDesc& d, Vec3 p, const char* cls = "info_player_start") {
    char origin[64];
    std::snprintf(origin, sizeof(origin), "%g %g %g", p.x, p.y, p.z);
    d.entities.push_back({{{"classname", cls}, {"origin", origin}, {"angle", "0"}}});
}

// The base that many tests edit. The player start is entity 0, and the light's place and its 400
// come back in the entity text, so a change here has to be followed there.
MapDesc LitRoom() {
    MapDesc d;
    Room(d, {0, 0, 0}, {512, 512, 256});
    d.lights.push_back({{256, 256, 128}, 400, {1, 1, 1}});
    Start(d, {64, 64, 1});
    return d;
}

// Puts the control points on a half circle of radius 100 about x = 256, z = 100, with rows 20
// apart in y. For w = 3 a row has x = 356, 256, 156 and z = 100, 200, 100. The points go in row by
// row, w to a row. w must be at least 2, or the angle divides by zero; an even w is accepted here,
// which the rejection test uses.
mapc::PatchFace Arch(int w, int h) {
    mapc::PatchFace p;
    p.texture = "textures/test/arch";
    p.width = w;
    p.height = h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            mapc::ControlPoint cp;
            const float a = 3.14159f * i / (w - 1);
            cp.position = Vec3(256 + 100 * std::cos(a), 200 + 20.0f * j, 100 + 100 * std::sin(a));
            p.points.push_back(cp);
        }
    return p;
}

std::vector<bsp::FaceRecord> Faces(const mapc::BspFile& f) { return f.Array<bsp::FaceRecord>(bsp::kFaces); }

TEST(Compiler, OutputIsSelfConsistent) {
    struct Case {
        const char* name;
        std::function<MapDesc()> make;
    };
    // Each case makes its description only when its turn comes, and all of them go through the
    // same MapProblems check, so a new kind of input needs just an entry here.
    const Case cases[] = {
        {"single brush, no entities",
         [] {
             MapDesc d;
             d.brushes.push_back(B({-64, -64, -64}, {64, 64, 64}));
             return d;
         }},
        {"lit room with a player start", LitRoom},
        {"room without lights or shadows",
         [] {
             MapDesc d = LitRoom();
             d.lights.clear();
             d.shadows = false;
             return d;
         }},
        {"curved, mesh and billboard faces",
         [] {
             MapDesc d = LitRoom();
             d.patches.push_back(Arch(3, 3));
             d.patches.push_back(Arch(5, 3));
             d.patches.push_back(Arch(7, 5));
             mapc::MeshFace m;
             m.texture = "textures/test/mesh";
             for (Vec3 v : {Vec3(100, 100, 0), Vec3(140, 100, 0), Vec3(120, 140, 0), Vec3(120, 120, 40)})
                 m.vertices.push_back({v});
             // Three triangles that share vertex 3, the tip at z = 40. The base, which would lie
             // on the floor, is left open.
             m.indices = {0, 3, 1, 1, 3, 2, 2, 3, 0};
             d.meshes.push_back(m);
             d.billboards.push_back({"textures/test/flare", {300, 300, 100}});
             return d;
         }},
        {"water, clip and faceless brushes",
         [] {
             MapDesc d = LitRoom();
             d.brushes.push_back(
                 B({100, 100, 0}, {200, 200, 40}, "textures/test/water", mapc::kContentsWater, mapc::kSurfSeeThrough));
             // Solid but see-through, and it spans the room from wall to wall and floor to
             // ceiling: contents and looks are set apart from each other.
             d.brushes.push_back(B({300, 0, 0}, {316, 512, 256}, "textures/test/clip", mapc::kContentsSolid,
                                   mapc::kSurfSeeThrough | mapc::kSurfNoLightmap));
             // Contents 0 together with kSurfNoFaces: a brush that neither fills space nor draws
             // anything.
             d.brushes.push_back(B({0, 300, 0}, {100, 316, 256}, "textures/test/hint", 0, mapc::kSurfNoFaces));
             return d;
         }},
        {"fractional coordinates and a huge floor",
         [] {
             MapDesc d;
             // The fractions are all multiples of a quarter, which a float holds exactly, so the
             // brushes still meet without gaps after Room adds and subtracts 16.
             Room(d, {0.5f, 0.25f, 0}, {4000.75f, 300.5f, 128.5f});
             d.lights.push_back({{100, 100, 64}, 300, {1, 0.5f, 0.25f}});
             Start(d, {50, 50, 1}, "info_player_deathmatch");
             return d;
         }},
        {"generated grid of rooms",
         [] {
             mapc::GridMapOptions o;
             o.columns = 3;
             o.rows = 2;
             o.textures = 5;
             return mapc::GenerateGridMap(o);
         }},
        {"open grid of rooms, doorways as high as the rooms, merged faces",
         [] {
             mapc::GridMapOptions o;
             o.columns = 3;
             o.rows = 3;
             o.textures = 5;
             o.doorWidth = o.roomSize - 160;
             o.doorHeight = o.roomHeight;
             MapDesc d = mapc::GenerateGridMap(o);
             d.style.merged = true;
             return d;
         }},
        {"declared clusters",
         [] {
             MapDesc d = LitRoom();
             // The two boxes meet at x = 256 and together fill the inside of the room.
             d.clusters.push_back({"west", {{{0, 0, 0}, {256, 512, 256}}}});
             d.clusters.push_back({"east", {{{256, 0, 0}, {512, 512, 256}}}});
             d.declaredVisibility = true;
             d.seesPairs.push_back({"west", "east"});
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapc::BspFile f;
        // A throw ends the whole test here, since the checks below need a compiled file. The map
        // is declared outside the macro so that it outlives the macro's statement.
        ASSERT_NO_THROW(f = mapc::Compile(c.make()));
        const auto problems = maptest::MapProblems(f);
        for (const auto& p : problems) ADD_FAILURE() << p;
    }
}

TEST(Compiler, PatchesKeepTheirControlGrids) {
    MapDesc d = LitRoom();
    d.patches.push_back(Arch(3, 3));
    d.patches.push_back(Arch(5, 3));
    const auto faces = Faces(mapc::Compile(d));
    std::vector<std::pair<int, int>> sizes;
    for (const auto& f : faces)
        if (f.type == 2) {
            // Type 2 is a patch. Its vertices are the control points themselves, not a
            // tessellation: 3 x 3 gives 9 and 5 x 3 gives 15.
            sizes.push_back({f.patchSize[0], f.patchSize[1]});
            EXPECT_EQ(f.patchSize[0] * f.patchSize[1], f.vertexCount);
            EXPECT_GE(f.lightmap, 0);
        }
    // Comparing the whole list also fixes the order of the patches and rules out a patch that is
    // split or stored twice.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 3}, {5, 3}}), sizes);
}

TEST(Compiler, SidesCoveredByANeighbourGetNoFace) {
    // Two cubes side by side (x = 64 is shared), a third one apart.
    MapDesc d;
    d.brushes.push_back(B({0, 0, 0}, {64, 64, 64}));
    d.brushes.push_back(B({64, 0, 0}, {128, 64, 64}));
    d.brushes.push_back(
        B({0, 0, 200}, {64, 64, 264}, "textures/test/water", mapc::kContentsWater, mapc::kSurfSeeThrough));
    d.brushes.push_back(B({0, 0, 264}, {64, 64, 300}));  // sits on the water: the water does not hide its bottom
    mapc::CompileStats stats;
    const mapc::BspFile f = mapc::Compile(d, {}, &stats);
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    int onShared = 0, bottomsAt264 = 0;
    for (const auto& face : Faces(f)) {
        bool allAt64 = true, allAt264 = true;
        for (int k = 0; k < face.vertexCount; ++k) {
            // The bound on z leaves out the water and the brush on top of it: they too have a side
            // at x = 64, but from z = 200 up, and those sides are rightly drawn.
            allAt64 = allAt64 && verts[face.vertex + k].position[0] == 64 && verts[face.vertex + k].position[2] <= 64;
            allAt264 = allAt264 && verts[face.vertex + k].position[2] == 264;
        }
        onShared += allAt64;
        // The water's top would lie at 264 as well, so the normal is needed to count downward
        // faces alone.
        if (allAt264 && face.normal[2] < -0.5f) ++bottomsAt264;
    }
    EXPECT_EQ(0, onShared);
    EXPECT_EQ(1, bottomsAt264);  // the solid's bottom over the water stays; the water top is hidden
    // The two cube sides that meet at x = 64, and the water's top under the solid.
    EXPECT_EQ(3, stats.hiddenSides);
}

TEST(Compiler, OverlappingBrushesDrawTheirCommonSideOnce) {
    // Tops at z = 500 overlap over 50..100 in x: one face there, not two.
    MapDesc d;
    d.brushes.push_back(B({0, 0, 400}, {100, 100, 500}));
    d.brushes.push_back(B({50, 0, 400}, {150, 100, 500}));
    const mapc::BspFile f = mapc::Compile(d);
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    float area = 0;
    for (const auto& face : Faces(f)) {
        // An upward face is level, so the height of its first vertex stands for all of them.
        if (face.normal[2] < 0.5f || verts[face.vertex].position[2] != 500) continue;
        const auto& a = verts[face.vertex].position;
        const auto& c = verts[face.vertex + 2].position;
        // Vertices 0 and 2 are taken as opposite corners of a rectangle, so the sum does not
        // depend on how the top is cut up. Two whole tops would add up to 20000 instead of 15000.
        area += std::fabs((c[0] - a[0]) * (c[1] - a[1]));
    }
    EXPECT_FLOAT_EQ(150 * 100, area);
}

TEST(Compiler, LeafsListTheFacesAroundThem) {
    const mapc::BspFile f = mapc::Compile(LitRoom());
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    const auto leafFaces = f.Array<int32_t>(bsp::kLeafFaces);
    const auto faces = Faces(f);
    // Just above the floor in a corner: the leaf lists the floor face (normal +z).
    const bsp::Leaf& l = leafs[maptest::FindLeaf(f, 10, 10, 1)];
    EXPECT_GE(l.cluster, 0);
    bool floor = false;
    // Two steps: the leaf holds a range of the leaf face list, and each entry there is an index
    // into the faces.
    for (int k = 0; k < l.leafFaceCount; ++k) floor = floor || faces[leafFaces[l.leafFace + k]].normal[2] > 0.5f;
    EXPECT_TRUE(floor);
    // Inside a wall: an opaque leaf, no faces, the wall brush listed, no cluster.
    const bsp::Leaf& wall = leafs[maptest::FindLeaf(f, -8, 100, 100)];
    EXPECT_EQ(-1, wall.cluster);
    EXPECT_EQ(0, wall.leafFaceCount);
    EXPECT_GE(wall.leafBrushCount, 1);
    // Only the room's inside is drawn: 6 faces, the outer sides are dropped.
    EXPECT_EQ(6u, faces.size());
}

// Three rooms in a row, A | B | C, the doors in line but a block in B
// between them: B sees both, A and C do not see each other.
MapDesc ThreeRooms() {
    MapDesc d;
    d.brushes.push_back(B({-16, -16, -16}, {1552, 272, 0}));    // floor
    d.brushes.push_back(B({-16, -16, 128}, {1552, 272, 144}));  // ceiling
    d.brushes.push_back(B({-16, -16, 0}, {1552, 0, 128}));      // south
    d.brushes.push_back(B({-16, 256, 0}, {1552, 272, 128}));    // north
    d.brushes.push_back(B({-16, 0, 0}, {0, 256, 128}));         // west
    d.brushes.push_back(B({1536, 0, 0}, {1552, 256, 128}));     // east
    // The walls fill x 512..528 and 1008..1024, each in two pieces that leave the door open over
    // the full height.
    for (float x : {512.0f, 1008.0f}) {                         // walls with doors at y 200..240
        d.brushes.push_back(B({x, 0, 0}, {x + 16, 200, 128}));
        d.brushes.push_back(B({x, 240, 0}, {x + 16, 256, 128}));
    }
    // Must stay the last brush, because the visibility test takes it away with pop_back. A
    // straight line through both doors stays within y 200..240 all the way between them, and the
    // block covers y 100..256 from floor to ceiling, so it cuts every such line.
    d.brushes.push_back(B({700, 100, 0}, {820, 256, 128}));  // the block in B
    d.clusters.push_back({"A", {{{0, 0, 0}, {512, 256, 128}}}});
    // B's box takes in both door walls, so the doorways belong to B and the three boxes meet at
    // 512 and 1024 without a gap.
    d.clusters.push_back({"B", {{{512, 0, 0}, {1024, 256, 128}}}});
    d.clusters.push_back({"C", {{{1024, 0, 0}, {1536, 256, 128}}}});
    d.lights.push_back({{256, 128, 64}, 300, {1, 1, 1}});
    Start(d, {64, 64, 1});
    return d;
}

TEST(Compiler, ClustersOutOfSightAreNotInTheRows) {
    const mapc::BspFile f = mapc::Compile(ThreeRooms());
    const auto leafs = f.Array<bsp::Leaf>(bsp::kLeafs);
    const int a = leafs[maptest::FindLeaf(f, 100, 100, 10)].cluster;
    const int b = leafs[maptest::FindLeaf(f, 600, 50, 10)].cluster;
    const int c = leafs[maptest::FindLeaf(f, 1400, 50, 10)].cluster;
    // The rows below use plain cluster numbers, so the test stops unless the numbers follow the
    // order of declaration.
    ASSERT_EQ((std::vector<int>{0, 1, 2}), (std::vector<int>{a, b, c}));
    const struct {
        int from, to;
        bool visible;
    } rows[] = {{0, 0, true}, {0, 1, true}, {1, 0, true}, {1, 2, true}, {0, 2, false}, {2, 0, false}, {2, 2, true}};
    for (const auto& r : rows) EXPECT_EQ(r.visible, maptest::ClusterVisible(f, r.from, r.to)) << r.from << "->" << r.to;

    // Without the block the two doors line up and A sees C.
    MapDesc open = ThreeRooms();
    open.brushes.pop_back();
    EXPECT_TRUE(maptest::ClusterVisible(mapc::Compile(open), 0, 2));
    // A declared pair is visible whatever the geometry.
    MapDesc declared = ThreeRooms();
    declared.seesPairs.push_back({"A", "C"});
    // Asked from C to A although the pair was given as A, C: a declared pair counts in both
    // directions.
    EXPECT_TRUE(maptest::ClusterVisible(mapc::Compile(declared), 2, 0));
}

// The luxel of face `fr` nearest to the file point p.
const uint8_t* LuxelAt(const mapc::BspFile& f, const bsp::FaceRecord& fr, Vec3 p) {
    const Vec3 o(fr.lightmapOrigin[0], fr.lightmapOrigin[1], fr.lightmapOrigin[2]);
    const Vec3 s(fr.lightmapVecs[0][0], fr.lightmapVecs[0][1], fr.lightmapVecs[0][2]);
    const Vec3 t(fr.lightmapVecs[1][0], fr.lightmapVecs[1][1], fr.lightmapVecs[1][2]);
    // s and t are the steps from one luxel to the next, so dividing by their squared length gives
    // a count of steps. With s = (16, 0, 0) and p 40 units along x from the origin, 640 / 256 =
    // 2.5, which rounds to column 3.
    const int i = static_cast<int>(std::lround(Dot(p - o, s) / Dot(s, s)));
    const int j = static_cast<int>(std::lround(Dot(p - o, t) / Dot(t, t)));
    EXPECT_TRUE(i >= 0 && i < fr.lightmapSize[0] && j >= 0 && j < fr.lightmapSize[1]);
    // Skips the light maps before this one, then whole rows of 128 luxels, at three bytes each.
    // With the face starting at column 10, row 20, luxel i = 2, j = 3 is at (23 * 128 + 12) * 3 =
    // 8868 within its map. The face must have a light map: a negative number would wrap in the
    // cast. The pointer returned reaches into f and is good only as long as f is unchanged.
    const size_t at = static_cast<size_t>(fr.lightmap) * bsp::kLampInfoBytes +
                      ((fr.lightmapStart[1] + j) * 128 + fr.lightmapStart[0] + i) * 3;
    return &f.lumps[bsp::kLightmaps][at];
}

TEST(Compiler, LightFallsOffAndStopsAtWalls) {
    MapDesc d = ThreeRooms();
    d.ambient = 0.1f;
    const mapc::BspFile f = mapc::Compile(d);
    const auto faces = Faces(f);
    const auto verts = f.Array<bsp::Vertex>(bsp::kVertices);
    // Finds the flat floor face whose bounds in x and y hold the point, edges included; the first
    // match wins. The result points into faces, or is null when no floor lies there, hence the
    // ASSERT before it is used.
    auto floorUnder = [&](float x, float y) -> const bsp::FaceRecord* {
        for (const auto& fr : faces) {
            if (fr.type != 1 || fr.normal[2] < 0.5f) continue;
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (int k = 0; k < fr.vertexCount; ++k)
                for (int a = 0; a < 2; ++a) {
                    lo[a] = std::fmin(lo[a], verts[fr.vertex + k].position[a]);
                    hi[a] = std::fmax(hi[a], verts[fr.vertex + k].position[a]);
                }
            if (verts[fr.vertex].position[2] == 0 && x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1]) return &fr;
        }
        return nullptr;
    };
    const bsp::FaceRecord* a = floorUnder(256, 128);
    const bsp::FaceRecord* c = floorUnder(1300, 128);
    ASSERT_TRUE(a && c);
    // The light hangs at (256, 128, 64), so this point is 64 away from it, and the one 144 to the
    // side is about 158 away on the same face.
    const uint8_t* under = LuxelAt(f, *a, {256, 128, 0});
    const uint8_t* aside = LuxelAt(f, *a, {400, 128, 0});
    const uint8_t* dark = LuxelAt(f, *c, {1300, 128, 0});
    EXPECT_GT(under[0], aside[0]);
    EXPECT_GT(aside[0], 20);
    // The line from the light to this point keeps to y = 128 and meets the wall at x = 512, which
    // is solid below y = 200. Just the ambient part is left: 0.1 * 128 = 12.8, rounded to 13.
    EXPECT_EQ(13, dark[0]);  // ambient 0.1 of full brightness (128)
    EXPECT_EQ(dark[0], dark[1]);
    EXPECT_EQ(f.lumps[bsp::kLightmaps].size() % bsp::kLampInfoBytes, 0u);
}

TEST(Compiler, EntityTextStartsWithTheWorldspawn) {
    MapDesc d = LitRoom();
    Start(d, {100, 100, 1}, "info_player_deathmatch");
    // Added last on purpose of the check below: the compiler has to move it to the front of the
    // text.
    d.entities.push_back({{{"classname", "worldspawn"}, {"message", "Hello there"}, {"_color", "0.1 0.2 0.3"}}});
    const std::string text = mapc::Compile(d).Entities();
    // A find that returns 0 means the match is at the very start, not merely somewhere in the
    // text.
    EXPECT_EQ(
        0u, text.find("{\n\"classname\" \"worldspawn\"\n\"message\" \"Hello there\"\n\"_color\" \"0.1 0.2 0.3\"\n}\n"));
    EXPECT_NE(std::string::npos,
              text.find("{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 1\"\n\"angle\" \"0\"\n}\n"));
    EXPECT_NE(std::string::npos, text.find("\"classname\" \"info_player_deathmatch\""));
    // The description gives this light in its light list and not as an entity, so the compiler has
    // to write the entity. The pattern ends after the intensity and leaves open which keys follow.
    EXPECT_NE(std::string::npos,
              text.find("{\n\"classname\" \"light\"\n\"origin\" \"256 256 128\"\n\"light\" \"400\"\n"));
}

TEST(Compiler, RejectsDescriptionsThatCannotMakeAMap) {
    struct Case {
        const char* name;
        std::function<void(MapDesc&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"no brushes", [](MapDesc& d) { d.brushes.clear(); }, "a map needs at least one brush"},
        {"inverted box", [](MapDesc& d) { std::swap(d.brushes[0].min.x, d.brushes[0].max.x); },
         "brush 0: min must be below max on every axis"},
        {"long texture name", [](MapDesc& d) { d.brushes[1].texture = std::string(64, 'a'); },
         "brush 1: texture name longer than 63 characters"},
        {"even patch", [](MapDesc& d) { d.patches.push_back(Arch(4, 3)); },
         "patch 0: width and height must be odd, from 3 to 65"},
        {"short patch",
         [](MapDesc& d) {
             // A 3 x 3 patch needs 9 points; taking one away leaves the 8 in the message.
             d.patches.push_back(Arch(3, 3));
             d.patches.back().points.pop_back();
         },
         "patch 0: 8 control points given, 9 expected"},
        {"mesh index",
         [](MapDesc& d) {
             mapc::MeshFace m;
             m.texture = "m";
             // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
             m.vertices.resize(3);
             m.indices = {0, 1, 3};
             d.meshes.push_back(m);
         },
         "mesh 0: index 3 out of range"},
        {"quote in a value",
         [](MapDesc& d) {
             d.entities[0].keys.push_back({"message", "say \"hi\""});
         },
         "entity key or value \"message\" holds a quote or a line break"},
        {"unknown sees",
         [](MapDesc& d) {
             // LitRoom declares no clusters, so both names are unknown; the message names the
             // first.
             d.seesPairs.push_back({"x", "y"});
         },
         "unknown cluster \"x\""},
        {"nothing visible",
         [](MapDesc& d) {
             // LitRoom has no patches, meshes or billboards, so with its brushes faceless nothing
             // is left to draw.
             for (auto& b : d.brushes) b.surfaceFlags = mapc::kSurfNoFaces;
         },
         "the map has no visible faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDesc d = LitRoom();
        c.edit(d);
        // The whole message is compared, with its index and numbers, so rewording an error in the
        // compiler means changing it here too.
        EXPECT_EQ(desctest::RefusalOf(d), c.message);
    }
}

}  // namespace
