// Every way a lump step can end a load, with the exact log it leaves: the
// step's entry with its own prefixes, then the load's entry. And the records
// whose references point outside their arrays, which are refused at load so
// that nothing later reads outside an array.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mapc/bsp_writer.h"
#include "small_map.h"
#include "world/world.h"

namespace {

using maptest::FaceRec;
using maptest::FailedLoad;
using maptest::MapTest;
using maptest::NodeRec;

using Edit = std::function<void(mapc::BspFile&)>;

// One row of a test table. The edit is applied to a freshly built SmallMap before the load, and
// the log must match to the character, including the newline that starts each entry.
struct Case {
    const char* what;
    Edit edit;
    std::string log;  // everything the load writes
};

// Reads record i of the lump, hands it to change by reference and writes the result back, so a
// case names just the field it alters. T has to be spelled out by the caller, since it cannot be
// deduced from a lambda passed as a std::function.
template <typename T>
Edit Change(bsp::Lump lump, int32_t i, std::function<void(T&)> change) {
    // Captures by copy: the edit runs later, inside RunCases, when the parameters of this function
    // no longer exist.
    return [=](mapc::BspFile& f) {
        T r = f.Get<T>(lump, i);
        change(r);
        f.Set(lump, i, r);
    };
}

// Fixes the record type and lump of Change, so that a table row can pass a bare lambda.
Edit ChangeFace(int32_t i, std::function<void(bsp::FaceRecord&)> change) {
    return Change<bsp::FaceRecord>(bsp::kFaces, i, std::move(change));
}

// The entity lump placed at the end of the file, so that it runs out.
Edit EntitiesPastTheEnd() {
    // The offset equals the size of the whole file and so names the position just after its last
    // byte. The lump keeps its length but has nothing to read, hence the 0 characters in the
    // expected log.
    return [](mapc::BspFile& f) { f.offsetOverride[bsp::kEntities] = static_cast<int32_t>(f.Serialize().size()); };
}

// The visibility lump as the last bytes of the file, cut to n bytes.
Edit VisibilityCut(int32_t clusters, int32_t bytesPerCluster, mapc::BspFile::Bytes rows, size_t n) {
    // The counts are written as given, even when they disagree with the rows, because the loader
    // has to judge them by itself.
    return [=](mapc::BspFile& f) {
        f.SetVisData(clusters, bytesPerCluster, rows);
        // Has to follow SetVisData, which fills the lump. The two counts take the first 8 bytes: n
        // = 4 cuts into them, while n = 8 + 2 keeps them and two of the three one-byte rows.
        f.lumps[bsp::kVisData].resize(n);
    };
}

// Runs tables of cases through the fixture's Load. A table holds either maps that must be refused
// or maps that must load, never both, because the expected result is given once per table.
class LoadFailures : public MapTest {
protected:
    // The checks are EXPECT and not ASSERT, so a failing case is reported under its description
    // and the ones after it still run.
    void RunCases(const std::vector<Case>& cases, bool expectLoad) {
        for (const Case& c : cases) {
            // Each case starts from a new map; an edit left over from the case before could
            // trigger an earlier message and hide the one under test.
            mapc::BspFile f = maptest::SmallMap();
            c.edit(f);
            // A new string per case keeps the text of one load out of the comparison for the next.
            std::string log;
            EXPECT_EQ(Load(f, &log), expectLoad) << c.what;
            // Compares the whole log, so an additional entry, a missing prefix or a second message
            // from a later step fails the case too.
            EXPECT_EQ(log, c.log) << c.what;
        }
    }
};

// One character more than the 510 that an entity line may have. In the case that uses it the count
// stops at 27: 2 for the brace line and 25 for the classname line, both with their newlines; the
// long line adds nothing.
const std::string kLongLine(511, 'x');

// Goes through the steps one by one, with cases for empty lumps, lumps cut short, lumps reaching
// past the end of the file, and values out of range. Where a step has several messages, the edit
// decides which one is reached, so an edit that breaks more than its own check may end at another
// message.
TEST_F(LoadFailures, EveryStepMessage) {
    const std::vector<Case> cases = {
        // Entities.
        {"entity line over 510 characters",
         [](mapc::BspFile& f) { f.SetEntities("{\n\"classname\" \"worldspawn\"\n" + kLongLine + "\n}\n"); },
         "\n[World::LoadEntities] 27 characters read" +
             FailedLoad("[World::LoadEntities] error while loading entities")},
        {"entity lump ends with the file", EntitiesPastTheEnd(),
         "\n[World::LoadEntities] 0 characters read" +
             FailedLoad("[World::LoadEntities] error while loading entities")},

        // Materials.
        {"texture lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kTextures].clear(); },
         FailedLoad("[World::LoadTextures] Invalid number of Textures / Texture array")},
        {"texture lump of 71 bytes", [](mapc::BspFile& f) { f.lumps[bsp::kTextures].resize(71); },
         FailedLoad("[World::LoadTextures] Invalid number of Textures / Texture array")},
        {"texture lump longer than the file", [](mapc::BspFile& f) { f.lengthOverride[bsp::kTextures] = 72 * 100000; },
         FailedLoad("[World::LoadTextures] failed to read a TexInfo")},

        // Light maps.
        {"light-map lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kLightmaps].clear(); },
         FailedLoad("[World::LoadLightmaps] Invalid number of Lightmaps / Lightmap data")},
        {"light-map lump one byte short of a page",
         [](mapc::BspFile& f) { f.lumps[bsp::kLightmaps].resize(bsp::kLampInfoBytes - 1); },
         FailedLoad("[World::LoadLightmaps] Invalid number of Lightmaps / Lightmap data")},
        {"light-map lump of negative length",
         [](mapc::BspFile& f) { f.lengthOverride[bsp::kLightmaps] = -bsp::kLampInfoBytes; },
         FailedLoad("[World::LoadLightmaps] Invalid number of Lightmaps / Lightmap data")},
        {"second light map missing from the file",
         [](mapc::BspFile& f) { f.lengthOverride[bsp::kLightmaps] = 2 * bsp::kLampInfoBytes; },
         FailedLoad("[World::LoadLightmaps] failed to read a LampInfo")},

        // Geometry.
        {"vertex lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kVertices].clear(); },
         FailedLoad("[World::LoadVerts] Invalid number")},
        {"mesh index lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kMeshVerts].clear(); },
         FailedLoad("[World::LoadMeshVertIdx] Invalid number")},
        {"face lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kFaces].clear(); },
         FailedLoad("[World::LoadFaces] Invalid number")},
        {"face lump past the end", [](mapc::BspFile& f) { f.offsetOverride[bsp::kFaces] = 1 << 20; },
         FailedLoad("[World::LoadFaces] Memory allocation failed")},
        {"face type 5", ChangeFace(1, [](bsp::FaceRecord& r) { r.type = 5; }),
         FailedLoad("[World::LoadFaces] Invalid face type")},
        {"face type 0", ChangeFace(0, [](bsp::FaceRecord& r) { r.type = 0; }),
         FailedLoad("[World::LoadFaces] Invalid face type")},
        {"texture index equal to the material count", ChangeFace(0, [](bsp::FaceRecord& r) { r.texture = 1; }),
         FailedLoad("[World::LoadFaces] Invalid material ID")},
        {"light-map index equal to the light-map count", ChangeFace(1, [](bsp::FaceRecord& r) { r.lightmap = 1; }),
         FailedLoad("[World::LoadFaces] Invalid lightmap ID")},
        {"negative light-map width", ChangeFace(0, [](bsp::FaceRecord& r) { r.lightmapSize[0] = -1; }),
         FailedLoad("[World::LoadFaces] Invalid lightmap sizes")},
        {"negative light-map height", ChangeFace(0, [](bsp::FaceRecord& r) { r.lightmapSize[1] = -1; }),
         FailedLoad("[World::LoadFaces] Invalid lightmap sizes")},
        {"negative patch width",
         [](mapc::BspFile& f) {
             // Starts from a well-formed 3 x 3 patch, so that the width changed next is the one
             // thing wrong with the face. AddPatch returns the index of the face it added.
             const int32_t i = maptest::AddPatch(f, 3, 3);
             // ChangeFace returns an edit, which is called here at once: the index is not known
             // until the patch has been added.
             ChangeFace(i, [](bsp::FaceRecord& r) { r.patchSize[0] = -3; })(f);
         },
         FailedLoad("[World::LoadFaces] Invalid patch sizes")},

        // Patches.
        {"patch of width 4", [](mapc::BspFile& f) { maptest::AddPatch(f, 4, 3); },
         FailedLoad("[World::LoadFaces] [World::ComputePatchs] Invalid number of computed patch vertices")},
        {"patch of 2 x 2", [](mapc::BspFile& f) { maptest::AddPatch(f, 2, 2); },
         FailedLoad("[World::LoadFaces] [World::ComputePatchs] Invalid number of computed patch vertices")},
        {"patches sharing control points beyond the vertex budget",
         [](mapc::BspFile& f) {
             // The map's 7 vertices and the 9 control points make the 16 vertices that the budget
             // is computed from.
             const int32_t i = maptest::AddPatch(f, 3, 3);
             // The copies name the same control points, so the vertex count stays at 16 while the
             // generated vertices grow by 216 per patch. Four patches come to exactly 864 and
             // would fit; this one and four copies make five, which is 1080.
             const bsp::FaceRecord patch = f.Get<bsp::FaceRecord>(bsp::kFaces, i);
             // 16 vertices allow 864 generated ones; five 3 x 3 patches on the
             // same controls ask for 1080.
             for (int k = 0; k < 4; ++k) f.AddFace(patch);
         },
         FailedLoad("[World::LoadFaces] [World::ComputePatchs] cannot allocate Patch vertices")},

        // Tree and brushes.
        {"plane lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kPlanes].clear(); },
         FailedLoad("[World::LoadPlanes] Invalid number")},
        {"node lump past the end", [](mapc::BspFile& f) { f.offsetOverride[bsp::kNodes] = 1 << 20; },
         FailedLoad("[World::LoadNodes] Memory allocation failed")},
        {"leaf brush lump empty", [](mapc::BspFile& f) { f.lumps[bsp::kLeafBrushes].clear(); },
         FailedLoad("[World::LoadLeafBrushes] Invalid number")},
        {"effects lump past the end",
         [](mapc::BspFile& f) {
             // Writes one real entry, so that the lump has a place and some content in the file
             // before its length is overstated.
             f.AddEffect("fx/one", 0, 0);
             // Announces 1000 entries of 72 bytes, 72000 bytes in all, which run beyond the end of
             // the file.
             f.lengthOverride[bsp::kEffects] = 72 * 1000;
         },
         FailedLoad("[LoadHShaders] Memory allocation failed")},

        // Visibility.
        {"visibility lump of 4 bytes", VisibilityCut(1, 1, {0x01}, 4),
         FailedLoad("[World::LoadVisData]failed to read VISDATA informations")},
        {"negative cluster count", [](mapc::BspFile& f) { f.SetVisData(-1, 1, {}); },
         FailedLoad("[World::LoadVisData]Invalid VISDATA")},
        {"negative bytes per cluster", [](mapc::BspFile& f) { f.SetVisData(1, -1, {}); },
         FailedLoad("[World::LoadVisData]Invalid VISDATA")},
        {"rows shorter than announced", VisibilityCut(3, 1, {0x05, 0x02, 0x07}, 8 + 2),
         FailedLoad("[World::LoadVisData]failed to read VISDATA")},
        {"rows larger than the file", [](mapc::BspFile& f) { f.SetVisData(1 << 20, 1 << 10, {0x01}); },
         FailedLoad("[World::LoadVisData]failed to read VISDATA")},
    };
    // Not one of these maps may load.
    RunCases(cases, false);
}

// An unusable player start costs the map that entity and one log entry, not the load. Both classes
// leave the same text, which names info_player_deathmatch even when the entity is an
// info_player_start.
TEST_F(LoadFailures, SkippedPlayerStartDoesNotStopTheLoad) {
    const std::vector<Case> cases = {
        {"deathmatch start with four numbers",
         [](mapc::BspFile& f) {
             // The fourth number makes the whole origin unusable; it is not cut down to 1 2 3.
             f.SetEntities("{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"1 2 3 4\"\n}\n");
         },
         "\n[World::LoadEntities] error while loading an info_player_deathmatch"
         "\n[World::Load] map \"m.bsp\" successfully loaded"},
        {"player start without a known key",
         [](mapc::BspFile& f) { f.SetEntities("{\n\"classname\" \"info_player_start\"\n\"target\" \"t1\"\n}\n"); },
         "\n[World::LoadEntities] error while loading an info_player_deathmatch"
         "\n[World::Load] map \"m.bsp\" successfully loaded"},
    };
    // The load has to succeed even though an error entry comes before the success entry.
    RunCases(cases, true);
}

// Most edits go just one step past the last valid value, where an off-by-one in a check would
// show. With 7 vertices, a face of 8 starting at 0 is refused; with one plane, so is plane 1. The
// budget cases differ: each of their references is valid, and it is the total that is refused.
TEST_F(LoadFailures, ReferencesOutsideTheirArrays) {
    // A child of zero or more is a node index, and a negative child c stands for leaf -(c + 1).
    // The map has leafs 0 and 1, written -1 and -2, so -3 means leaf 2 and is out of range.
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation of it would overflow.
    auto node = [](int32_t i, std::function<void(bsp::Node&)> change) {
        return Change<bsp::Node>(bsp::kNodes, i, std::move(change));
    };
    // Leaf 0 and leaf 1 are both edited below, and the message has to name the one that was
    // changed.
    auto leaf = [](int32_t i, std::function<void(bsp::Leaf&)> change) {
        return Change<bsp::Leaf>(bsp::kLeafs, i, std::move(change));
    };
    // The record is fixed at 0, the brush that the expected messages name.
    auto brush = [](std::function<void(bsp::Brush&)> change) {
        return Change<bsp::Brush>(bsp::kBrushes, 0, std::move(change));
    };
    // Puts the prefix of the reference check before the message. That check runs after the tree
    // and brush lumps are read, so its messages carry the index of the offending record.
    auto check = [](const std::string& message) { return FailedLoad("[World::CheckReferences] " + message); };

    // Rows are grouped by the step that refuses them: first World::LoadFaces, then
    // World::CheckReferences.
    const std::vector<Case> cases = {
        // Faces: ranges checked by World::LoadFaces.
        {"face vertices run past the array", ChangeFace(0, [](bsp::FaceRecord& r) { r.vertexCount = 8; }),
         FailedLoad("[World::LoadFaces] Invalid vertex range")},
        {"negative first vertex", ChangeFace(0, [](bsp::FaceRecord& r) { r.vertex = -1; }),
         FailedLoad("[World::LoadFaces] Invalid vertex range")},
        {"negative vertex count", ChangeFace(0, [](bsp::FaceRecord& r) { r.vertexCount = -4; }),
         FailedLoad("[World::LoadFaces] Invalid vertex range")},
        {"billboard far outside", [](mapc::BspFile& f) { f.AddFace(FaceRec(4, 1 << 30, 1)); },
         FailedLoad("[World::LoadFaces] Invalid vertex range")},
        {"mesh indices run past the index array", ChangeFace(1, [](bsp::FaceRecord& r) { r.meshVertCount = 4; }),
         FailedLoad("[World::LoadFaces] Invalid mesh index range")},
        {"negative first mesh index", ChangeFace(1, [](bsp::FaceRecord& r) { r.meshVert = -1; }),
         FailedLoad("[World::LoadFaces] Invalid mesh index range")},
        {"mesh index beyond the vertices",
         [](mapc::BspFile& f) { f.Set<int32_t>(bsp::kMeshVerts, 2, 3); },  // first vertex 4 + 3 = 7
         FailedLoad("[World::LoadFaces] Invalid mesh vertex index")},
        {"mesh index before the vertices", [](mapc::BspFile& f) { f.Set<int32_t>(bsp::kMeshVerts, 0, -5); },
         FailedLoad("[World::LoadFaces] Invalid mesh vertex index")},
        {"fans over shared vertices beyond the file's budget",
         [](mapc::BspFile& f) {
             // 300 faces, each a fan over the same 300 vertices: 90000
             // vertices drawn from a file of about 95 KB.
             const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
             // The positions do not matter here; what counts is that all 300 vertices exist, so
             // every face passes its own range check.
             for (int k = 0; k < 300; ++k) f.AddVertex(maptest::Vert(static_cast<float>(k), 0, 0));
             // 300 faces x 300 vertices = 90000 drawn, although the file stores each vertex once.
             for (int k = 0; k < 300; ++k) f.AddFace(FaceRec(1, first, 300));
         },
         FailedLoad("[World::LoadFaces] faces draw more vertices and indices than the file allows")},
        {"meshes sharing one index run beyond the file's budget",
         [](mapc::BspFile& f) {
             // 100 meshes naming one run of 3000 indices: 300000 drawn from
             // a file of about 72 KB.
             const int32_t run = f.Count<int32_t>(bsp::kMeshVerts);
             // k % 3 keeps every index within the three vertices of the mesh, so the index check
             // passes and the total alone can end the load.
             for (int k = 0; k < 3000; ++k) f.AddMeshVert(k % 3);
             // Copies the map's mesh, which keeps its valid vertex range, texture and light map,
             // and then points it at the long run.
             bsp::FaceRecord mesh = f.Get<bsp::FaceRecord>(bsp::kFaces, maptest::kMeshFace);
             mesh.meshVert = run;
             mesh.meshVertCount = 3000;
             // 100 faces x 3000 indices = 300000, from a run that is stored once.
             for (int k = 0; k < 100; ++k) f.AddFace(mesh);
         },
         FailedLoad("[World::LoadFaces] faces draw more vertices and indices than the file allows")},
        {"patch claims more control points than it has", [](mapc::BspFile& f) { maptest::AddPatch(f, 3, 3, 0, 8); },
         FailedLoad("[World::LoadFaces] Invalid patch control points")},

        // Tree and brushes: checked once all their lumps are in.
        {"node plane past the planes", node(0, [](bsp::Node& n) { n.plane = 1; }),
         check("Invalid plane index in node 0")},
        {"negative node plane", node(0, [](bsp::Node& n) { n.plane = -1; }), check("Invalid plane index in node 0")},
        {"child node past the nodes", node(0, [](bsp::Node& n) { n.children[0] = 1; }),
         check("Invalid node child in node 0")},
        {"child leaf past the leafs", node(0, [](bsp::Node& n) { n.children[1] = -3; }),
         check("Invalid leaf child in node 0")},
        {"child leaf at the lowest integer", node(0, [](bsp::Node& n) { n.children[1] = INT32_MIN; }),
         check("Invalid leaf child in node 0")},
        {"leafs sharing one face list beyond the file's budget",
         [](mapc::BspFile& f) {
             // 100 leafs listing the same 1000 entries: 100000 entries from
             // a file of about 59 KB.
             const int32_t first = f.Count<int32_t>(bsp::kLeafFaces);
             // Alternates between faces 0 and 1, which both exist.
             for (int k = 0; k < 1000; ++k) f.AddLeafFace(k % 2);
             // The added leafs start at index 2, so leaf 60 is the 59th of them, and the running
             // total passes the budget at about 59 x 1000 entries. The budget depends on the file,
             // so a change to SmallMap's contents can move the leaf number in the expected
             // message.
             for (int k = 0; k < 100; ++k) f.AddLeaf(maptest::LeafRec(0, first, 1000, 0, 0));
         },
         check("leafs list more faces than the file allows in leaf 60")},
        {"leaf faces run past the array", leaf(0, [](bsp::Leaf& l) { l.leafFaceCount = 3; }),
         check("Invalid leaf face range in leaf 0")},
        {"negative leaf face count", leaf(1, [](bsp::Leaf& l) { l.leafFaceCount = -1; }),
         check("Invalid leaf face range in leaf 1")},
        {"leaf brushes run past the array", leaf(0, [](bsp::Leaf& l) { l.leafBrush = 1; }),
         check("Invalid leaf brush range in leaf 0")},
        {"leaf brush past the brushes", [](mapc::BspFile& f) { f.Set<int32_t>(bsp::kLeafBrushes, 0, 1); },
         check("Invalid brush index in leaf brush 0")},
        {"brush sides run past the array", brush([](bsp::Brush& b) { b.brushSideCount = 2; }),
         check("Invalid brush side range in brush 0")},
        {"brush texture past the materials", brush([](bsp::Brush& b) { b.texture = 1; }),
         check("Invalid material ID in brush 0")},
        {"brush side plane past the planes",
         [](mapc::BspFile& f) {
             // Plane 7 is past the single plane of the map, while the second field, 0, stays
             // valid, so the plane is what gets reported.
             f.Set(bsp::kBrushSides, 0, bsp::BrushSide{7, 0});
         },
         check("Invalid plane index in brush side 0")},
    };
    // Each row must be refused at load, before a walk or a trace could follow the reference.
    RunCases(cases, false);
}

// Records other compilers write, which the walk and the trace take as they
// come: nodes in any order, a node or leaf with several parents (even a
// node that is its own child: a walk meets each record once), a brush
// without texture (never solid), a billboard without vertices, faces that
// share vertex ranges and index runs within the file's budget, a node chain
// of any depth.
TEST_F(LoadFailures, SharedAndUnorderedRecordsLoad) {
    // The index is looked up when the edit runs, not when it is built, so it may name a node that
    // an earlier edit has yet to add.
    auto node = [](int32_t i, std::function<void(bsp::Node&)> change) {
        return Change<bsp::Node>(bsp::kNodes, i, std::move(change));
    };
    // Two nodes: node 0 splits into node 1 and leaf 1; node 1 into leaf 0 and leaf 1.
    auto twoNodes = [](mapc::BspFile& f) {
        // Node 0 names node 1 before that node exists, which is fine here because references are
        // checked at load and not while the map is put together.
        f.Set(bsp::kNodes, 0, NodeRec(0, 1, -2));
        // Children -1 and -2 are leaf 0 and leaf 1. Leaf 1 now has two parents, which is a case of
        // its own below.
        f.AddNode(NodeRec(0, -1, -2));
    };
    // The success entry is the whole log: these records must load without a warning.
    const std::string loaded = "\n[World::Load] map \"m.bsp\" successfully loaded";
    const std::vector<Case> cases = {
        {"node that is its own child", node(0, [](bsp::Node& n) { n.children[0] = 0; }), loaded},
        {"child before its parent",
         [=](mapc::BspFile& f) {
             // Has to come first, since the next edit reads node 1, which is added here.
             twoNodes(f);
             // Closes a loop, node 0 to node 1 and back to node 0. It has to load, so a walk over
             // the nodes cannot rely on children having higher indices than their parents.
             node(1, [](bsp::Node& n) { n.children[0] = 0; })(f);
         },
         loaded},
        {"root's child stored first",
         [](mapc::BspFile& f) {
             // Node 0 is the root; its child, node 2, comes after node 1,
             // which is a child of node 2.
             f.Set(bsp::kNodes, 0, NodeRec(0, 2, -2));
             // Becomes node 1, with leafs 0 and 1 below it.
             f.AddNode(NodeRec(0, -1, -2));
             // Becomes node 2, with node 1 and leaf 1 below it, so the way down from the root is
             // 0, 2, 1. Swapping the two calls would swap the indices and make node 2 its own
             // child's child no longer.
             f.AddNode(NodeRec(0, 1, -2));
         },
         loaded},
        {"node reached twice",
         [=](mapc::BspFile& f) {
             twoNodes(f);
             // Both children of node 0 are now node 1, so a walk comes to it twice from the same
             // parent.
             node(0, [](bsp::Node& n) { n.children[1] = 1; })(f);
         },
         loaded},
        {"leaf reached from two nodes", twoNodes, loaded},
        {"node chain of 3000 nodes",
         [](mapc::BspFile& f) {
             // Drops the map's own node, so that the loop's counter is also the index of the node
             // it adds.
             f.lumps[bsp::kNodes].clear();
             for (int32_t i = 0; i < 3000; ++i) {
                 // Node i leads to node i + 1 and to leaf i + 2, the leaf added in the same round,
                 // since the map already has leafs 0 and 1. For i = 0 the child is -3, which is
                 // leaf 2.
                 f.AddNode(NodeRec(0, i + 1, -(i + 3)));
                 f.AddLeaf(maptest::LeafRec(-1, 0, 0, 0, 0));
             }
             // Node 3000 ends the chain in leafs 0 and 1. Without it node 2999 would name a child
             // past the nodes and the load would be refused.
             f.AddNode(NodeRec(0, -1, -2));
         },
         loaded},
        {"brush without texture", Change<bsp::Brush>(bsp::kBrushes, 0, [](bsp::Brush& b) { b.texture = -1; }), loaded},
        {"billboard without vertices naming any first vertex",
         [](mapc::BspFile& f) {
             // With no vertices the range is empty and the first vertex is not looked at; the same
             // first vertex with a count of 1 is refused in ReferencesOutsideTheirArrays.
             f.AddFace(FaceRec(4, 1 << 30, 0));
             // A negative first vertex is accepted as well, as long as the count is 0.
             f.AddFace(FaceRec(4, -7, 0));
         },
         loaded},
        {"quads sharing one vertex range and one index run",
         [](mapc::BspFile& f) {
             // The map's quad (vertices 0-3) drawn by 40 faces through one
             // run 0 1 2 0 2 3 stored once.
             const int32_t run = f.Count<int32_t>(bsp::kMeshVerts);
             // Two triangles, 0 1 2 and 0 2 3, counted from the first vertex of the face that uses
             // them.
             for (int32_t v : {0, 1, 2, 0, 2, 3}) f.AddMeshVert(v);
             bsp::FaceRecord quad = FaceRec(1, 0, 4);
             quad.meshVert = run;
             quad.meshVertCount = 6;
             // 40 faces draw 160 vertices and 240 indices, far below the totals refused above:
             // sharing is allowed and only its amount is limited.
             for (int k = 0; k < 40; ++k) f.AddFace(quad);
         },
         loaded},
    };
    // Every one of these maps must load.
    RunCases(cases, true);
}

// What is left to the walk: a leaf face index outside the face table (the
// walk logs and skips it) and a cluster beyond the rows (seen as visible).
TEST_F(LoadFailures, ValuesCheckedWhenMetStillLoad) {
    const std::vector<Case> cases = {
        {"leaf face naming no face", [](mapc::BspFile& f) { f.Set<int32_t>(bsp::kLeafFaces, 1, 99); },
         "\n[World::Load] map \"m.bsp\" successfully loaded"},
        {"leaf cluster beyond the rows",
         [](mapc::BspFile& f) {
             // One cluster with a row of one byte, in which the bit of cluster 0 is set and the
             // others are clear.
             f.SetVisData(1, 1, {0x01});
             // Cluster 5 has neither a row of its own nor a set bit in the row of cluster 0.
             Change<bsp::Leaf>(bsp::kLeafs, 0, [](bsp::Leaf& l) { l.cluster = 5; })(f);
         },
         "\n[World::Load] map \"m.bsp\" successfully loaded"},
    };
    // The checks below read the world left by the last case of the table, so the cluster case has
    // to stay last.
    RunCases(cases, true);
    // The cluster beyond the rows is passed once in each position. Bit 5 of the only row is clear,
    // so the answer has to come from the range of the cluster and not from the row's bits.
    EXPECT_TRUE(world.IsClusterVisible(world.level().leafs[0].cluster, 0));
    EXPECT_TRUE(world.IsClusterVisible(0, world.level().leafs[0].cluster));
}

}  // namespace
