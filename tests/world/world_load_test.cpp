// Loading a map file: the header checks, the lump reader's refusals, what a
// failed load leaves behind, and the default map of the run-time tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "mapc/bsp_writer.h"
#include "small_map.h"
#include "render/face.h"
#include "level/read_lump.h"
#include "world/world.h"

namespace {

using maptest::FailedLoad;
using maptest::MapTest;

// The serialized map as a string, so that a test can cut it short with substr before handing it to
// LoadBytes.
std::string Bytes(const mapc::BspFile& f) {
    const mapc::BspFile::Bytes b = f.Serialize();
    return std::string(b.begin(), b.end());
}

// A refused header is reported in this single entry naming the map, whereas the lump tests compare
// against FailedLoad.
std::string HeaderEntry(const std::string& message) { return "\n[World::Load] map \"m.bsp\" : " + message; }

using HeaderTest = MapTest;

TEST_F(HeaderTest, RefusedHeadersGiveOneEntry) {
    struct Case {
        const char* what;
        std::string bytes;  // written as m.bsp; empty: no file at all
        const char* message;
    };
    mapc::BspFile wrongVersion = maptest::SmallMap();
    wrongVersion.version = 47;
    mapc::BspFile wrongMagic = maptest::SmallMap();
    wrongMagic.magic = {'I', 'B', 'S', 'X'};
    // Copied from wrongMagic, so both fields are wrong and the message shows which check runs
    // first.
    mapc::BspFile wrongBoth = wrongMagic;
    wrongBoth.version = 47;
    const std::string full = Bytes(maptest::SmallMap());

    // The header takes 144 bytes: 4 of magic, 4 of version and 17 lump entries of 8 bytes each. A
    // file of 143 bytes therefore misses it by one.
    const Case cases[] = {
        {"missing file", "", "failed to open file"},
        {"one byte", "I", "failed to load header"},
        {"143 bytes", full.substr(0, 143), "failed to load header"},
        {"version 47", Bytes(wrongVersion), "Invalid file version (MUST BE 46)"},
        {"magic IBSX", Bytes(wrongMagic), "Invalid IBSP"},
        {"magic checked before the version", Bytes(wrongBoth), "Invalid IBSP"},
    };
    for (const Case& c : cases) {
        // The file of the previous case must not linger, or the missing file case could open it.
        std::filesystem::remove("m.bsp");
        std::string log;
        // With no bytes to write, the world is asked for the absent file directly, and the log is
        // captured here instead of by LoadBytes.
        if (c.bytes.empty()) {
            LogCapture cap;
            EXPECT_FALSE(world.Load("m.bsp")) << c.what;
            log = cap.Text();
        } else {
            EXPECT_FALSE(LoadBytes(c.bytes, &log)) << c.what;
        }
        EXPECT_EQ(log, HeaderEntry(c.message)) << c.what;
        // A refused header must leave no faces behind, whatever the reason for the refusal.
        EXPECT_EQ(world.renderer().faceCount, 0) << c.what;
    }
}

TEST_F(HeaderTest, MagicLettersIgnoreCase) {
    mapc::BspFile f = maptest::SmallMap();
    f.magic = {'i', 'b', 's', 'p'};
    std::string log;
    EXPECT_TRUE(Load(f, &log));
    EXPECT_EQ(log, "\n[World::Load] map \"m.bsp\" successfully loaded");
}

// Every lump that goes through the shared reader, with its operation name.
struct ReaderLump {
    bsp::Lump lump;
    // The name the reader puts in brackets at the front of its error message.
    const char* op;
    // Size in bytes of one record in the file, used to work out how many whole records a lump
    // holds.
    uint32_t recordSize;
};
// The order matters: PartialRecordsAreIgnored uses an entry's position here as the index into its
// own list of counts. An entry added or moved here needs the same change there.
constexpr ReaderLump kReaderLumps[] = {
    {bsp::kVertices, "World::LoadVerts", 44},
    {bsp::kMeshVerts, "World::LoadMeshVertIdx", 4},
    {bsp::kFaces, "World::LoadFaces", 104},
    {bsp::kPlanes, "World::LoadPlanes", 16},
    {bsp::kNodes, "World::LoadNodes", 36},
    {bsp::kLeafs, "World::LoadLeafs", 48},
    {bsp::kLeafFaces, "World::LoadLeafFaces", 4},
    {bsp::kBrushes, "World::LoadBrushes", 12},
    {bsp::kBrushSides, "World::LoadBrushSides", 8},
    {bsp::kLeafBrushes, "World::LoadLeafBrushes", 4},
    {bsp::kEffects, "LoadHShaders", 72},
};

using ReaderTest = MapTest;

TEST_F(ReaderTest, EmptyLumpIsAnInvalidNumber) {
    for (const ReaderLump& r : kReaderLumps) {
        if (r.lump == bsp::kEffects) continue;  // an empty effects lump is skipped (below)
        mapc::BspFile f = maptest::SmallMap();
        // No bytes means a record count of zero, which the reader refuses for these lumps, and the
        // refusal fails the whole load.
        f.lumps[r.lump].clear();
        std::string log;
        EXPECT_FALSE(Load(f, &log)) << r.op;
        EXPECT_EQ(log, FailedLoad(std::string("[") + r.op + "] Invalid number")) << r.op;
    }
}

TEST_F(ReaderTest, LumpOutsideTheFileFailsBeforeAllocating) {
    // Lengths that would ask for gigabytes must be refused from the file's
    // size alone; -4 reads as 4294967292 bytes.
    struct Shape {
        const char* what;
        bool offset;  // override the offset (else the length)
        int32_t value;
    };
    // Each shape spoils one header field and leaves the other as written. 1 << 24 is 16 MiB and 1
    // << 30 is 1 GiB, both far more than the small map's file holds.
    const Shape shapes[] = {
        {"offset past the end", true, 1 << 24},
        {"negative offset", true, -16},
        {"length past the end", false, 1 << 30},
        {"negative length", false, -4},
    };
    for (const ReaderLump& r : kReaderLumps) {
        for (const Shape& s : shapes) {
            mapc::BspFile f = maptest::SmallMap();
            // The small map has no effects, and an empty effects lump is skipped without reaching
            // the reader, so one record is added to get the bad entry examined.
            if (r.lump == bsp::kEffects) f.AddEffect("fx/one", 0, 0);
            if (s.offset)
                f.offsetOverride[r.lump] = s.value;
            else
                f.lengthOverride[r.lump] = s.value;
            std::string log;
            EXPECT_FALSE(Load(f, &log)) << r.op << ", " << s.what;
            // All four shapes end in the same message, so a caller cannot tell a bad offset from a
            // bad length by the log.
            EXPECT_EQ(log, FailedLoad(std::string("[") + r.op + "] Memory allocation failed"))
                << r.op << ", " << s.what;
        }
    }
}

TEST_F(ReaderTest, FileEndingInsideALump) {
    // The effects lump moved behind everything else, its last byte cut off.
    mapc::BspFile f = maptest::SmallMap();
    f.AddEffect("fx/one", 0, 0);
    f.AddEffect("fx/two", 0, 0);
    // The size has to be taken before trailing is filled, as it is the position at which the
    // trailing bytes will start.
    f.offsetOverride[bsp::kEffects] = static_cast<int32_t>(f.Serialize().size());
    f.trailing = f.lumps[bsp::kEffects];
    // Two effects of 72 bytes make 144, which is still the length in the header, but only 143
    // bytes follow the offset. The load is refused although the first record is complete.
    f.trailing.pop_back();
    std::string log;
    EXPECT_FALSE(Load(f, &log));
    EXPECT_EQ(log, FailedLoad("[LoadHShaders] Memory allocation failed"));
}

TEST_F(ReaderTest, PartialRecordsAreIgnored) {
    for (const ReaderLump& r : kReaderLumps) {
        mapc::BspFile f = maptest::SmallMap();
        if (r.lump == bsp::kEffects) f.AddEffect("fx/one", 0, 0);
        // Counted before the lump grows, because this is the number the load must still arrive at.
        const int32_t whole = static_cast<int32_t>(f.lumps[r.lump].size() / r.recordSize);
        // The padding is one byte short of another record. A single 16-byte plane grows to 31
        // bytes, and 31 / 16 still gives 1; the 0x7F bytes must never show up as a record.
        f.lumps[r.lump].resize(f.lumps[r.lump].size() + r.recordSize - 1, 0x7F);
        std::string log;
        EXPECT_TRUE(Load(f, &log)) << r.op << log;
        // Listed in the order of kReaderLumps, one count for each of its entries.
        const int32_t counts[] = {
            Count(world.level().vertices),    Count(world.level().meshVertIdx), world.renderer().faceCount,
            Count(world.level().planes),      Count(world.level().nodes),       Count(world.level().leafs),
            Count(world.level().leafFaces),   Count(world.level().brushes),     Count(world.level().brushSides),
            Count(world.level().leafBrushes), Count(world.level().hshaders)};
        // The subtraction gives the entry's index, which works only because r is a reference into
        // the table and not a copy.
        EXPECT_EQ(counts[&r - kReaderLumps], whole) << r.op;
    }
}

TEST(ReadLumpArray, RefusesAFilledTargetAndKeepsTheRecords) {
    // The length of 8 is needed: without it the string would end at the first zero byte and hold a
    // single character. The bytes are the little-endian integers 1 and 2.
    const std::string bytes = std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    std::istringstream in(bytes);
    std::vector<int32_t> target;
    ReadLumpArray(in, 8, 0, 2, target, "Op");
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[1], 2);
    // The target still holds the two records, so the second read must throw. The message is the
    // one an empty lump gets, with the operation name passed in.
    try {
        ReadLumpArray(in, 8, 0, 2, target, "Op");
        ADD_FAILURE() << "a filled target was accepted";
    } catch (const ErrMsg& e) {
        EXPECT_EQ(e.Message(), "[Op] Invalid number");
    }
}

using LoadTest = MapTest;

TEST_F(LoadTest, IgnoredLumpsMayHoldGarbage) {
    mapc::BspFile f = maptest::SmallMap();
    f.lumps[bsp::kModels].assign(37, 0xEE);
    f.lumps[bsp::kLightVolumes].assign(5, 0xAB);
    // Either override would fail the load on a lump that goes through the shared reader; here
    // neither the header entries nor the odd sizes may matter.
    f.offsetOverride[bsp::kModels] = -7;
    f.lengthOverride[bsp::kLightVolumes] = 1 << 30;
    std::string log;
    EXPECT_TRUE(Load(f, &log)) << log;
}

TEST_F(LoadTest, SuccessFillsEveryCount) {
    std::string log;
    ASSERT_TRUE(Load(maptest::SmallMap(), &log));
    EXPECT_EQ(log, "\n[World::Load] map \"m.bsp\" successfully loaded");
    EXPECT_EQ(world.materials().materialCount, 1);
    EXPECT_EQ(world.materials().lightmapCount, 1);
    EXPECT_EQ(Count(world.level().vertices), 7);
    EXPECT_EQ(Count(world.level().meshVertIdx), 3);
    // The face count is the sum of the four kinds below: one polygon, one mesh, no patch and no
    // billboard.
    EXPECT_EQ(world.renderer().faceCount, 2);
    EXPECT_EQ(world.renderer().polygonCount, 1);
    EXPECT_EQ(world.renderer().meshCount, 1);
    EXPECT_EQ(world.renderer().patchCount, 0);
    EXPECT_EQ(world.renderer().billboardCount, 0);
    EXPECT_EQ(Count(world.level().planes), 1);
    EXPECT_EQ(Count(world.level().nodes), 1);
    EXPECT_EQ(Count(world.level().leafs), 2);
    EXPECT_EQ(Count(world.level().leafFaces), 2);
    EXPECT_EQ(Count(world.level().brushes), 1);
    EXPECT_EQ(Count(world.level().brushSides), 1);
    EXPECT_EQ(Count(world.level().leafBrushes), 1);
    EXPECT_EQ(Count(world.level().hshaders), 0);
    EXPECT_EQ(world.level().visClusterCount, 0);
    // Frames draw from the static buffers, which need no display lists.
    EXPECT_TRUE(world.DrawsFromBuffers());
    EXPECT_EQ(world.renderer().displayListBase, 0u);
    EXPECT_EQ(world.renderer().drawnSet.Size(), 1);
    EXPECT_EQ(world.renderer().deferredSet.Size(), 1);
    // No patch faces: no patch array, no patch vertices; the face table is
    // always there.
    EXPECT_FALSE(world.renderer().patches);
    EXPECT_FALSE(world.renderer().patchVertices);
    ASSERT_TRUE(world.renderer().faces);
    // The types are the numbers of the file format: 1 is a polygon and 3 a triangle mesh.
    EXPECT_EQ(world.renderer().faces[0]->GetType(), 1);
    EXPECT_EQ(world.renderer().faces[1]->GetType(), 3);
}

TEST_F(LoadTest, FailedLoadLeavesNothingAndKeepsTheEntityValues) {
    ASSERT_TRUE(Load(maptest::SmallMap()));
    // Set to a value other than zero, so that the zero expected after the failed load proves a
    // reset.
    world.MutableRenderer().animationClock = 1234;
    const size_t spawns = world.level().spawnPoints.size();
    mapc::BspFile broken = maptest::SmallMap();
    // This lump is refused only after the entities have been read, which the doubled spawn points
    // below depend on.
    broken.lumps[bsp::kLeafBrushes].clear();
    std::string log;
    ASSERT_FALSE(Load(broken, &log));
    EXPECT_EQ(log, FailedLoad("[World::LoadLeafBrushes] Invalid number"));
    // Counts from the level, the materials and the renderer together: neither the first map's
    // values nor those of the half-loaded second one may remain.
    const int32_t counts[] = {
        Count(world.level().vertices),    world.renderer().patchVertexCount, Count(world.level().meshVertIdx),
        world.materials().materialCount,  world.materials().lightmapCount,   Count(world.level().leafs),
        Count(world.level().leafFaces),   Count(world.level().planes),       Count(world.level().nodes),
        Count(world.level().leafBrushes), Count(world.level().brushes),      Count(world.level().brushSides),
        Count(world.level().hshaders),    world.renderer().faceCount,        world.renderer().meshCount,
        world.renderer().polygonCount,    world.renderer().patchCount,       world.renderer().billboardCount,
        world.level().visClusterCount,    world.level().visBytesPerCluster};
    for (int32_t c : counts) EXPECT_EQ(c, 0);
    EXPECT_EQ(world.renderer().animationClock, 0u);
    EXPECT_EQ(world.renderer().displayListBase, 0u);
    EXPECT_FALSE(world.renderer().faces);
    EXPECT_FALSE(world.materials().materials);
    EXPECT_FALSE(world.materials().lightmaps);
    EXPECT_EQ(world.renderer().drawnSet.Size(), 0);
    // Entity values belong to the run, not to the load: the second load read
    // its entities again before failing.
    EXPECT_EQ(world.level().spawnPoints.size(), 2 * spawns);
    EXPECT_STREQ(world.level().worldspawn.message, "small map");
    world.Clear();  // a second clear is harmless
}

// The map the viewer opens by default, when the build made one.
TEST(DefaultMap, Loads) {
    // Without the variable, the data folder is looked for under the current directory. If the map
    // is not there the test is skipped, not failed.
    const char* build = std::getenv("ORV_BUILD_DIR");
    const std::filesystem::path data =
        (build ? std::filesystem::path(build) : std::filesystem::current_path()) / "data";
    if (!std::filesystem::exists(data / "map/T8dm6.bsp")) GTEST_SKIP() << "no default map in " << data;
    // This test does not use the MapTest fixture, so it asks for the GL context itself before a
    // World exists.
    ASSERT_TRUE(EnsureGlContext());
    // The map is opened by a path relative to the data folder, and the log entry repeats that
    // path, so the working directory is switched for the load and put back afterwards.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data);
    // The results outlive the inner scope and are checked at the end, once the world is gone and
    // the directory restored. Inside the scope only EXPECT is used, because a failing ASSERT would
    // return early and leave later tests in the wrong directory.
    bool ok = false;
    bool entry = false;
    std::string log;
    {
        World world;
        LogCapture cap;
        ok = world.Load("map/T8dm6.bsp");
        log = cap.Text();
        // Looks for the one entry instead of comparing the whole log, so other entries made during
        // the load do not fail the test.
        entry = cap.HasEntry("[World::Load] map \"map/T8dm6.bsp\" successfully loaded");
        EXPECT_GT(world.renderer().faceCount, 0);
        EXPECT_FALSE(world.level().spawnPoints.empty());
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(ok) << log;
    EXPECT_TRUE(entry) << log;
}

}  // namespace
