// Tex3D: the slice-list loader (depth rule, common size, rescale of smaller
// files, format check), the upload on the driver, and the archive loader.
#include "image/tex3d.h"
#include "image/zip_writer.h"
#include "tex_multi_support.h"

using namespace multitex;

namespace {

// Bytes from the start of one file name to the start of the next in the buffer given to Load, so a
// name with its final zero must fit in 64.
constexpr int32_t kStride = 64;

class Tex3DTest : public MultiTexTest {
protected:
    // Writes slice i as "slice<i>.tga" and loads them all.
    bool LoadSlices(Tex3D& vol, const std::vector<Picture>& slices) {
        // The names sit in one block at fixed distances, and Load finds name i at i times the
        // stride. The block has to live until Load returns.
        std::vector<char> buf = NameSlots(PutNumbered("slice", slices), kStride);
        return vol.Load(buf.data(), static_cast<int32_t>(slices.size()), kStride);
    }
};

TEST_F(Tex3DTest, SlicesInFileOrderUploadedOnTheDriver) {
    SetNpot(true);
    std::vector<Picture> slices;
    // The index goes into the pattern, so that slices loaded in the wrong order do not compare
    // equal.
    for (int i = 0; i < 4; ++i) slices.push_back(Picture::Pattern(64, 32, 3, i));
    Tex3D vol;
    ASSERT_TRUE(LoadSlices(vol, slices));
    EXPECT_EQ(vol.width, 64u);
    EXPECT_EQ(vol.height, 32u);
    EXPECT_EQ(vol.depth, 4u);
    EXPECT_EQ(vol.GetTarget(), 0x806Fu);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Slot(vol, i), slices[i].block) << "slice " << i;

    // Apply uploads to the texture bound at that moment, so Bind must come first, and the reads
    // below need it to stay bound until Unbind.
    vol.Enable();
    vol.Bind();
    ASSERT_TRUE(vol.Apply());
    // A 3D texture is read back as its slices one after another without gaps, here 4 times 64 x 32
    // x 3, or 24,576 bytes.
    std::string all;
    for (const Picture& p : slices) all += p.block;
    EXPECT_EQ(ReadBack(GL_TEXTURE_3D, GL_RGB, all.size()), all);
    GLint depth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    EXPECT_EQ(depth, 4);
    vol.Unbind();
    // Release must leave the object as if nothing had been loaded, with neither a depth nor a
    // texture name.
    vol.Release();
    EXPECT_EQ(vol.depth, 0u);
    EXPECT_EQ(vol.name, 0u);
}

// Depth, common size and rounding with and without the NPOT extension.
TEST_F(Tex3DTest, SizesWithAndWithoutNpot) {
    // Width and height take the largest value found in any slice, each on its own: 16x8, 4x4 and
    // 8x16 give 16x16. Without NPOT support they are then rounded up to powers of two, so 60x30
    // becomes 64x32 and 5x3 becomes 8x4. The depth is never rounded: three slices are refused
    // without the extension and accepted with it.
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> sizes;  // one per slice
        bool npot;
        bool ok;
        uint32_t w, h;
    } cases[] = {
        {{{8, 8}, {8, 8}, {8, 8}}, false, false, 0, 0},
        {{{8, 8}, {8, 8}, {8, 8}}, true, true, 8, 8},
        {{{60, 30}, {60, 30}}, false, true, 64, 32},
        {{{60, 30}, {60, 30}}, true, true, 60, 30},
        {{{16, 8}, {4, 4}, {16, 8}, {8, 16}}, false, true, 16, 16},
        {{{5, 3}}, false, true, 8, 4},
        {{{32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}}, false, true, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizes.size() << " slices, first " << c.sizes[0].first << "x"
                                        << c.sizes[0].second << ", npot " << c.npot);
        // Set before the load, since Load itself decides on rounding and on refusing the depth.
        SetNpot(c.npot);
        std::vector<Picture> slices;
        // A single colour survives rescaling unchanged whatever the filter, so resized slices can
        // be compared exactly. The value 30 * i + 7 runs from 7 to 217 over eight slices, which
        // fits a byte and tells them apart.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            slices.push_back(
                Picture::Solid(c.sizes[i].first, c.sizes[i].second, 3, std::string(3, static_cast<char>(30 * i + 7))));
        LogCapture cap;
        Tex3D vol;
        ASSERT_EQ(LoadSlices(vol, slices), c.ok);
        if (!c.ok) {
            EXPECT_EQ(cap.Text(), "\n[Tex3D::Load] depth is not a power of 2 (Video card does not support NPOT)");
            EXPECT_EQ(vol.pixels, nullptr);
            continue;
        }
        EXPECT_EQ(vol.width, c.w);
        EXPECT_EQ(vol.height, c.h);
        EXPECT_EQ(vol.depth, c.sizes.size());
        EXPECT_TRUE(vol.IsValid());
        // The expected length uses the common size and not the slice's own, so a smaller file that
        // was not enlarged fails here.
        for (uint32_t i = 0; i < vol.depth; ++i)
            EXPECT_EQ(Slot(vol, i), std::string(size_t{c.w} * c.h * 3, static_cast<char>(30 * i + 7))) << i;
        vol.Enable();
        vol.Bind();
        EXPECT_TRUE(vol.Apply());
        vol.Unbind();
    }
}

TEST_F(Tex3DTest, LoadFailures) {
    SetNpot(true);
    struct Case {
        const char* label;
        // Index of the slice whose file is replaced; -1 leaves all four good, for the case where
        // the stride alone is wrong.
        int bad;
        // The grey file is valid by itself and fails because slice 0 is RGB. The truncated one
        // keeps its 18-byte header and 82 of 192 pixel bytes, so its information can be read and
        // only reading the pixels fails.
        std::string content;  // file of slice `bad` ("" = missing)
        int32_t stride;
        const char* entry;
    } cases[] = {
        {"stride 0", -1, "", 0, "[Tex3D::Load] invalid string length"},
        {"missing slice", 2, "", kStride, "[Tex3D::Load] cannot gather info from image file \"slice2.tga\""},
        {"grey slice", 1, Picture::Pattern(8, 8, 1, 0).File(), kStride,
         "[Tex3D::Load] Image format must be identicals \"slice1.tga\""},
        {"truncated slice", 3, Picture::Pattern(8, 8, 3, 0).File().substr(0, 100), kStride,
         "[Tex3D::Load] cannot read image file \"slice3.tga\""},
        {"huge header on a tiny file", 0,
         [] {
             TgaHeader t;
             t.width = 30000;
             t.height = 30000;
             return t.Bytes();
         }(),
         kStride, "[Tex3D::Load] cannot gather info from image file \"slice0.tga\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The buffer is laid out with the normal stride even when Load is given 0, so the names
        // themselves are in order.
        std::vector<char> buf = NameSlots(PutWithOneBad("slice", 4, c.bad, c.content), kStride);
        LogCapture cap;
        Tex3D vol;
        EXPECT_FALSE(vol.Load(buf.data(), 4, c.stride));
        // Looks for one entry and not the whole text, because the image reader below may log its
        // own reason first.
        EXPECT_TRUE(cap.HasEntry(c.entry)) << cap.Text();
        // Even when the last slice fails after three good ones, no partly filled volume may
        // remain.
        EXPECT_EQ(vol.pixels, nullptr);
        EXPECT_EQ(vol.depth, 0u);
    }
}

TEST_F(Tex3DTest, ApplyNeedsValidVolumeAndEntryPoint) {
    LogCapture cap;
    Tex3D empty;
    EXPECT_FALSE(empty.Apply());
    EXPECT_EQ(cap.Text(), "\n[Tex3D::Apply] invalid texture");

    SetNpot(true);
    Tex3D vol;
    ASSERT_TRUE(LoadSlices(vol, {Picture::Pattern(4, 4, 3, 1), Picture::Pattern(4, 4, 3, 2)}));
    // Cleared only after a good load, so the volume is valid and the missing function is the one
    // reason left for Apply to fail.
    glx::TexImage3D = nullptr;  // an OpenGL 1.1 driver
    cap.Clear();
    EXPECT_FALSE(vol.Apply());
    EXPECT_EQ(cap.Text(), "\n[Tex3D::Apply] glTexImage3D is not available (OpenGL 1.2)");
}

// A pending OpenGL error is reported after the load's own result.
TEST_F(Tex3DTest, PendingGlErrorIsLogged) {
    SetNpot(true);
    // OpenGL keeps this error until someone asks for it, so Load meets it although its own calls
    // did not cause it. The load still succeeds, and 1280 is the decimal value of GL_INVALID_ENUM.
    glEnable(0x1234);  // GL_INVALID_ENUM
    LogCapture cap;
    Tex3D vol;
    EXPECT_TRUE(LoadSlices(vol, {Picture::Pattern(4, 4, 3, 1)}));
    EXPECT_EQ(cap.Text(), "\n[Tex3D::Load] invalid enumerant (ErrNo 1280)");
}

TEST_F(Tex3DTest, ArchiveOfFourSlices) {
    SetNpot(true);
    std::vector<ziptest::Item> items;
    std::vector<Picture> slices;
    // The names run backwards from z9.tga to z6.tga, so slices match only if they follow the order
    // in the archive and not the alphabet. DOS and Unix entries alternate so that both kinds are
    // read.
    for (int i = 0; i < 4; ++i) {
        slices.push_back(Picture::Pattern(64, 64, 3, 20 + i));
        items.push_back(i % 2 ? ziptest::DosFile("z" + std::to_string(9 - i) + ".tga", slices[i].File())
                              : ziptest::UnixFile("z" + std::to_string(9 - i) + ".tga", slices[i].File()));
    }
    dir.Write("vol.zip", ziptest::Build(items));
    Tex3D vol;
    ASSERT_TRUE(vol.Load("vol.zip"));
    EXPECT_EQ(vol.width, 64u);
    EXPECT_EQ(vol.height, 64u);
    EXPECT_EQ(vol.depth, 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Slot(vol, i), slices[i].block) << "slice " << i;
    // The slices are extracted to files on the way, and none may be left once Load returns.
    EXPECT_TRUE(RootIsEmpty());
    vol.Enable();
    vol.Bind();
    EXPECT_TRUE(vol.Apply());
    vol.Unbind();
}

TEST_F(Tex3DTest, ArchiveFailures) {
    // Makes the archive with three slices fail on its depth, as the slice-list loader does.
    SetNpot(false);
    std::vector<ziptest::Item> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(ziptest::DosFile("s" + std::to_string(i) + ".tga", Picture::Pattern(8, 8, 3, i).File()));
    ziptest::Item deflated = ziptest::DosFile("d.tga", Picture::Pattern(8, 8, 3, 0).File());
    // Method 8 is deflate in the ZIP format. Such an entry is not counted as a file, so an archive
    // holding nothing else is reported as having none.
    deflated.method = 8;
    dir.Write("three.zip", ziptest::Build(three));
    dir.Write("deflated.zip", ziptest::Build({deflated}));
    dir.Write("escape.zip", ziptest::Build({ziptest::DosFile("../s.tga", Picture::Pattern(8, 8, 3, 0).File())}));
    dir.Write("notzip.zip", "GIF89a");
    struct Case {
        const char* name;
        std::vector<std::string> entries;
    } cases[] = {
        {"three.zip", {"[Tex3D::Load] depth is not a power of 2 (Video card does not support NPOT)"}},
        {"deflated.zip", {"[Tex3D::Load] \"deflated.zip\" does not contain any files"}},
        {"escape.zip",
         {"[IZipFile::UncompressFile] file \"../s.tga\" refused : its name leaves the extraction directory",
          "[Tex3D::Load] cannot uncompress ../s.tga from \"escape.zip\""}},
        {"notzip.zip",
         {"[IZipFile::Open] file \"notzip.zip\" : it does not seem to be a valid zip file",
          "[Tex3D::Load] cannot open texture 3D file \"notzip.zip\""}},
        {nullptr, {"[Tex3D::Load] fname is NULL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        LogCapture cap;
        Tex3D vol;
        EXPECT_FALSE(vol.Load(c.name));
        // The archive reader and Tex3D each log their own entry, and both must be present where
        // two are listed.
        for (const std::string& e : c.entries) EXPECT_TRUE(cap.HasEntry(e)) << e << "\n" << cap.Text();
        EXPECT_TRUE(RootIsEmpty());
    }
    // A name with ../ climbs one level, so from a folder directly under the test directory the
    // file would land here.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/s.tga"));
}

}  // namespace
