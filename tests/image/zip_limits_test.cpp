// IZipFile and the texture archives held to the size of the archive: 65,535
// entries are found by name through a table, the folders of a deep name are
// made once for every entry in them, and the archive loaders' name slots
// follow the names. (Entries whose data overlap: zip_records_test.cpp in
// tests/files.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "image/extract_root.h"
#include "image/tex3d.h"
#include "image/tex_multi_support.h"
#include "files/zip_file.h"
#include "image/zip_writer.h"
#include "support/alloc_counter.h"

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

// Room for the temporary names of the deepest entries.
constexpr int32_t kTempName = 8192;

class ZipLimits : public ExtractRootTest {};
class ArchiveSlots : public multitex::MultiTexTest {};

TEST_F(ZipLimits, EveryOneOf65535EntriesIsFoundByName) {
    std::vector<Item> items;
    items.reserve(65535);
    for (int i = 0; i < 65535; ++i) items.push_back(DosFile("n/" + std::to_string(100000 + i) + ".tga", "x"));
    dir.Write("many.zip", Build(items));
    IZipFile zip;
    ASSERT_TRUE(zip.Open("many.zip"));
    ASSERT_EQ(zip.GetFileCount(), 65535);
    // A pass over every name: one look-up each, as the texture archives make.
    const std::vector<IZipFile::Entry>& entries = zip.Entries();
    for (int32_t i = 0; i < 65535; ++i) {
        const char* name = zip.GetFilename(i);
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name, "n/" + std::to_string(100000 + i) + ".tga");
        ASSERT_EQ(zip.Find(name), &entries[static_cast<size_t>(65534 - i)]) << name;
    }
    EXPECT_EQ(zip.Find("n/099999.tga"), nullptr);
    EXPECT_EQ(zip.Find("N/100000.TGA"), nullptr);  // names are compared as stored
    // The first and the last, extracted, are then also found by their copies.
    for (const char* wanted : {"n/100000.tga", "n/165534.tga"}) {
        char name[kTempName];
        ASSERT_TRUE(zip.UncompressFile(wanted, name, kTempName));
        ASSERT_NE(zip.Find(name), nullptr);
        EXPECT_EQ(zip.Find(name)->name, wanted);
    }
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(ZipLimits, TheFoldersOfADeepNameAreMadeOnce) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "d/";
    dir.Write("deep.zip", Build({DosFile(deep + "x.tga", "xx"), DosFile(deep + "y.tga", "yyy"),
                                 DosFile(deep.substr(0, 1998) + "z.tga", "z")}));
    IZipFile zip;
    ASSERT_TRUE(zip.Open("deep.zip"));
    ASSERT_EQ(zip.GetFileCount(), 3);
    char name[kTempName];
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(zip.UncompressFile(zip.GetFilename(i), name, kTempName)) << i;
        EXPECT_TRUE(fs::is_regular_file(name));
    }
    // 1,000 folders for the three names, not 1,000 for each of them.
    EXPECT_EQ(zip.DirectoriesMade(), 1000u);
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
    // Made again after they were removed.
    ASSERT_TRUE(zip.UncompressFile(zip.GetFilename(0), name, kTempName));
    EXPECT_EQ(zip.DirectoriesMade(), 2000u);
    EXPECT_TRUE(zip.RemoveAllTempFile());
    EXPECT_TRUE(RootIsEmpty());
}

// 128 slices: fixed slots of 4 KiB for their names would be a block of
// 512 KiB; slots as long as the longest name are some 60 bytes each.
TEST_F(ArchiveSlots, FollowTheNames) {
    SetNpot(true);
    std::vector<Item> items;
    for (int i = 0; i < 128; ++i)
        items.push_back(DosFile("s" + std::to_string(100 + i) + ".tga", multitex::Picture::Pattern(2, 2, 3, i).File()));
    dir.Write("vol.zip", Build(items));
    Tex3D vol;
    ResetLargestAllocation();
    ASSERT_TRUE(vol.Load("vol.zip"));
    EXPECT_LT(LargestAllocation(), 64u * 1024);
    EXPECT_EQ(vol.depth, 128u);
    EXPECT_EQ(Slot(vol, 127), multitex::Picture::Pattern(2, 2, 3, 127).block);
    EXPECT_TRUE(RootIsEmpty());
}

}  // namespace
