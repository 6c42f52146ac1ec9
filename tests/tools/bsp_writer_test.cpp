// The low-level map writer: directory consistency, round trip, and the
// overrides that broken-map tests rely on.
#include "mapc/bsp_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the header out with memcpy, so the byte vector needs no alignment. It reads
// sizeof(Header) bytes without looking at the size, so pass it whole headers: the truncate case
// below, cut to 100 bytes, checks the size alone.
bsp::Header HeaderOf(const std::vector<uint8_t>& bytes) {
    bsp::Header h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    return h;
}

// The tests count on these numbers: two planes, the second (index 1) at distance 64, one texture,
// and a single light map.
mapc::BspFile SmallFile() {
    mapc::BspFile f;
    f.SetEntities("{\n\"classname\" \"worldspawn\"\n}\n");
    f.AddTexture("textures/base/floor", 0, 1);
    f.AddPlane(0, 0, 1, 0);
    f.AddPlane(1, 0, 0, 64);
    f.AddLeafFace(0);
    f.AddLightmapFilled(10, 20, 30);
    f.SetVisData(1, 1, {0x01});
    return f;
}

TEST(BspWriter, DirectoryDescribesEveryLumpAndRoundTrips) {
    const mapc::BspFile f = SmallFile();
    const auto bytes = f.Serialize();
    const bsp::Header h = HeaderOf(bytes);
    EXPECT_EQ(0, std::memcmp(h.magic, "IBSP", 4));
    EXPECT_EQ(46, h.version);
    // A length is the exact size of the lump's data, while every offset is a multiple of four, so
    // padding between lumps must not be counted in the length.
    for (int i = 0; i < bsp::kLumpCount; ++i) {
        EXPECT_EQ(0, h.lumps[i].offset % 4) << i;
        EXPECT_EQ(static_cast<int32_t>(f.lumps[i].size()), h.lumps[i].length) << i;
        EXPECT_LE(static_cast<size_t>(h.lumps[i].offset + h.lumps[i].length), bytes.size()) << i;
    }
    EXPECT_EQ(bsp::kLampInfoBytes, h.lumps[bsp::kLightmaps].length);

    mapc::BspFile back;
    std::string error;
    ASSERT_TRUE(mapc::BspFile::Parse(bytes, &back, &error)) << error;
    // Compares the raw bytes of all lumps; the checks after it read the same data through the
    // typed accessors.
    EXPECT_EQ(f.lumps, back.lumps);
    EXPECT_EQ("{\n\"classname\" \"worldspawn\"\n}\n", back.Entities());
    EXPECT_EQ(2, back.Count<bsp::PlaneRecord>(bsp::kPlanes));
    EXPECT_EQ(64.0f, back.Get<bsp::PlaneRecord>(bsp::kPlanes, 1).distance);
    EXPECT_STREQ("textures/base/floor", back.Get<bsp::TexInfo>(bsp::kTextures, 0).name);
}

TEST(BspWriter, OverridesBreakTheFileAsAsked) {
    struct Case {
        const char* name;
        void (*edit)(mapc::BspFile&);
        void (*check)(const std::vector<uint8_t>&, const std::vector<uint8_t>& plain);
    };
    const Case cases[] = {
        {"magic",
         [](mapc::BspFile& f) {
             f.magic = {'X', 'B', 'S', 'P'};
         },
         [](const auto& b, const auto&) { EXPECT_EQ(0, std::memcmp(b.data(), "XBSP", 4)); }},
        {"version", [](mapc::BspFile& f) { f.version = 47; },
         [](const auto& b, const auto&) { EXPECT_EQ(47, HeaderOf(b).version); }},
        {"offset", [](mapc::BspFile& f) { f.offsetOverride[bsp::kNodes] = 1 << 30; },
         [](const auto& b, const auto& p) {
             // The override changes the directory entry alone: the planes still start where they
             // do in the plain file.
             EXPECT_EQ(1 << 30, HeaderOf(b).lumps[bsp::kNodes].offset);
             EXPECT_EQ(HeaderOf(p).lumps[bsp::kPlanes].offset, HeaderOf(b).lumps[bsp::kPlanes].offset);
         }},
        {"length", [](mapc::BspFile& f) { f.lengthOverride[bsp::kPlanes] = -16; },
         [](const auto& b, const auto&) { EXPECT_EQ(-16, HeaderOf(b).lumps[bsp::kPlanes].length); }},
        {"truncate", [](mapc::BspFile& f) { f.truncateTo = 100; },
         [](const auto& b, const auto&) { EXPECT_EQ(100u, b.size()); }},
        {"trailing",
         [](mapc::BspFile& f) {
             f.trailing = {1, 2, 3};
         },
         [](const auto& b, const auto& p) {
             // ASSERT leaves just this lambda, and it keeps back() from running on a vector of the
             // wrong size.
             ASSERT_EQ(p.size() + 3, b.size());
             EXPECT_EQ(3, b.back());
         }},
    };
    const auto plain = SmallFile().Serialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for each case, so that overrides do not add up.
        mapc::BspFile f = SmallFile();
        c.edit(f);
        c.check(f.Serialize(), plain);
    }
}

TEST(BspWriter, ParseRejectsLumpsOutsideTheBytes) {
    mapc::BspFile f = SmallFile();
    // 1 << 20 is 1048576 bytes, far more than this small file holds. The planes are lump 2, the
    // number in the message.
    f.lengthOverride[bsp::kPlanes] = 1 << 20;
    mapc::BspFile back;
    std::string error;
    EXPECT_FALSE(mapc::BspFile::Parse(f.Serialize(), &back, &error));
    EXPECT_EQ("lump 2 lies outside the file", error);
    // One byte less than the header's 144: magic and version, 4 bytes each, and 17 directory
    // entries of 8.
    EXPECT_FALSE(mapc::BspFile::Parse(std::vector<uint8_t>(143), &back, &error));
}

}  // namespace
