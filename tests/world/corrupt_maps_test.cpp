// Damaged map files: a valid map with bytes overwritten at random (a fixed
// sequence) either loads or fails with the load's log entry; it never
// crashes, hangs or reads outside an array (the sanitizer build checks the
// last). Display lists are compiled at load, so every listable face's
// vertices are read during the load itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "small_map.h"
#include "render/face.h"
#include "world/world.h"

namespace {

using maptest::MapTest;

// Small linear congruential sequence, the same on every run.
struct Sequence {
    uint32_t state;
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

using CorruptMap = MapTest;

TEST_F(CorruptMap, OverwrittenBytesLoadOrFailCleanly) {
    mapc::BspFile f = maptest::SmallMap();
    maptest::AddPatch(f, 3, 5);
    f.AddEffect("fx/one", 0, 0);
    f.SetVisData(2, 1, {0x03, 0x03});
    // The light-map page is most of the file; leave it out of the damage so
    // that the records and the directory take the hits.
    const mapc::BspFile::Bytes clean = f.Serialize();
    bsp::Header header;
    std::memcpy(&header, clean.data(), sizeof header);
    const size_t pageStart = static_cast<size_t>(header.lumps[bsp::kLightmaps].offset);
    const size_t pageEnd = pageStart + bsp::kLampInfoBytes;

    Sequence seq{2024};
    int loaded = 0, failed = 0;
    for (int round = 0; round < 400; ++round) {
        mapc::BspFile::Bytes bytes = clean;
        const int hits = 1 + static_cast<int>(seq.Next() % 4);
        for (int h = 0; h < hits; ++h) {
            size_t at = seq.Next() % (bytes.size() - bsp::kLampInfoBytes);
            if (at >= pageStart) at += pageEnd - pageStart;
            const uint32_t kind = seq.Next() % 4;
            if (kind == 0)
                bytes[at] = static_cast<uint8_t>(seq.Next());
            else if (kind == 1)
                bytes[at] = 0xFF;  // makes small numbers negative
            else if (kind == 2)
                bytes[at] ^= 0x80;
            else
                bytes[at] = static_cast<uint8_t>(bytes[at] + 1);
        }
        std::string log;
        const bool ok = LoadBytes(std::string(bytes.begin(), bytes.end()), &log);
        if (ok) {
            ++loaded;
            EXPECT_NE(log.find("[World::Load] map \"m.bsp\" successfully loaded"), std::string::npos) << round;
            // Whatever loaded can be drawn: every face's geometry is inside.
            for (int32_t i = 0; i < world.renderer().faceCount; ++i) ASSERT_NE(world.renderer().faces[i], nullptr);
        } else {
            ++failed;
            EXPECT_NE(log.find("\n[World::Load] map \"m.bsp\" : "), std::string::npos) << round << log;
            EXPECT_EQ(world.renderer().faceCount, 0);
        }
    }
    // Both outcomes occur; the sequence is fixed, so this holds on every run.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
