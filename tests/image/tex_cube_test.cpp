// TexCube: the face-target check, the six-file loader (common size, rescale
// of smaller files, faces of several formats made one), the upload of the six
// faces on the driver,
// and the archive loader.
#include <algorithm>
#include <cmath>

#include "image/tex_cube.h"
#include "image/zip_writer.h"
#include "tex_multi_support.h"

using namespace multitex;

namespace {

// Takes a cube texture through loading from six files or from one archive and compares its pixel
// block byte for byte with pictures made in memory. The tests write TGA files or a zip into the
// fixture's directory, call Load, then cut single faces out of the block with Slot. Some go on to
// Enable, Bind and Apply, and read each face back through its own target while the cube is still
// bound. SetNpot has to come before Load, because the side of the cube depends on that flag.
constexpr uint32_t kFaceTargets[6] = {0x8515, 0x8516, 0x8517, 0x8518, 0x8519, 0x851A};

class TexCubeTest : public MultiTexTest {
protected:
    // Writes face i as "face<i>.tga" and loads the six.
    bool LoadFaces(TexCube& cube, const std::vector<Picture>& faces) {
        return LoadNames(cube, PutNumbered("face", faces));
    }
    // Passing other targets lets a test reach Load's target check with names of files that need
    // not exist.
    static bool LoadNames(TexCube& cube, const std::vector<std::string>& names,
                          const uint32_t* targets = kFaceTargets) {
        // Load takes a pointer to rows of kNameSize characters, so the names are packed at exactly
        // that stride and the flat buffer is cast to rows. A name longer than kNameSize - 1 would
        // be cut by NameSlots.
        std::vector<char> buf = NameSlots(names, TexCube::kNameSize);
        return cube.Load(reinterpret_cast<const char(*)[TexCube::kNameSize]>(buf.data()), targets);
    }
};

TEST_F(TexCubeTest, CheckPosRefusesRepeatsAndStrangers) {
    // Order is free, as the reversed list passes. A repeat is logged under the usual target of the
    // position where it turns up, not under the repeated value: 0x8515 again at index 3 is
    // reported as NEGATIVE_Y, the usual 0x8518. Targets outside 0x8515 to 0x851A are refused
    // without a log line, even when the stranger itself occurs twice, as 0x0DE1 does.
    struct Case {
        uint32_t targets[6];
        bool ok;
        const char* log;
    } cases[] = {
        {{0x8515, 0x8516, 0x8517, 0x8518, 0x8519, 0x851A}, true, ""},
        {{0x851A, 0x8519, 0x8518, 0x8517, 0x8516, 0x8515}, true, ""},
        {{0x8515, 0x8516, 0x8517, 0x8515, 0x8519, 0x851A},
         false,
         "\n[TexCube::CheckPos] GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB already defined"},
        {{0x8515, 0x8516, 0x8516, 0x8518, 0x8519, 0x851A},
         false,
         "\n[TexCube::CheckPos] GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB already defined"},
        {{0x8515, 0x8516, 0x8517, 0x8518, 0x8519, 0x8519},
         false,
         "\n[TexCube::CheckPos] GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB already defined"},
        {{0x8514, 0x8516, 0x8517, 0x8518, 0x8519, 0x851A}, false, ""},
        {{0x8515, 0x8516, 0x8517, 0x8518, 0x8519, 0x851B}, false, ""},
        {{0x0DE1, 0x0DE1, 0x8517, 0x8518, 0x8519, 0x851A}, false, ""},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        EXPECT_EQ(TexCube::CheckPos(c.targets), c.ok);
        EXPECT_EQ(cap.Text(), c.log);
        // The loader stops before opening any file (none of these exists).
        TexCube cube;
        // A non-zero marker: a refused Load has to return before it resets or fills any member.
        cube.format = GL_RGB;
        if (!c.ok) {
            // Drops the text of the direct CheckPos call, so the next comparison sees only what
            // Load logs. It must be the same text, with nothing added by Load itself.
            cap.Clear();
            EXPECT_FALSE(LoadNames(cube, {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga", "f.tga"}, c.targets));
            EXPECT_EQ(cap.Text(), c.log);
            EXPECT_EQ(cube.format, static_cast<uint32_t>(GL_RGB));  // untouched
        }
    }
}

TEST_F(TexCubeTest, SixFacesInFileOrderUploadedToTheirTargets) {
    SetNpot(true);
    std::vector<Picture> faces;
    // The face number is the seed, which shifts every byte by 37 per face, so two exchanged faces
    // cannot compare equal.
    for (int i = 0; i < 6; ++i) faces.push_back(Picture::Pattern(32, 32, 3, i));
    TexCube cube;
    ASSERT_TRUE(LoadFaces(cube, faces));
    EXPECT_EQ(cube.width, 32u);
    EXPECT_EQ(cube.height, 32u);
    EXPECT_EQ(cube.format, static_cast<uint32_t>(GL_RGB));
    // 0x8513 is the cube map target used for binding; the six face targets serve only for the
    // images.
    EXPECT_EQ(cube.GetTarget(), 0x8513u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Slot(cube, i), faces[i].block) << "face " << i;

    cube.Enable();
    cube.Bind();
    ASSERT_TRUE(cube.Apply());
    // The exact comparison holds because the fixture's SetUp switches the compression flags off; a
    // compressed upload would lose detail.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadBack(kFaceTargets[i], GL_RGB, 32 * 32 * 3), faces[i].block) << "face " << i;
    GLint levels = 0;
    // Level 5 of a 32-pixel side is 32 >> 5 = 1 pixel wide. The variable receives that width, and
    // a level that was never defined would report 0.
    glGetTexLevelParameteriv(kFaceTargets[5], 5, GL_TEXTURE_WIDTH, &levels);
    EXPECT_EQ(levels, 1) << "mipmap chain down to 1 x 1";
    cube.Unbind();
    cube.Disable();
}

// The common size: the largest width and height, made square, and rounded up
// to a power of two (kept when already one) without the NPOT extension.
TEST_F(TexCubeTest, CommonSizeAndRescaleIntoSlot) {
    // The last size in the list serves all remaining faces, so {16,16}, {8,4} means one large face
    // and five small ones. Width and height are maximised separately: {60,10} and {10,60} give 60
    // x 60, which becomes 64 without NPOT, while no single face is that large.
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> sizes;
        bool npot;
        uint32_t side;
    } cases[] = {
        {{{300, 200}}, true, 300},         {{{300, 200}}, false, 512},        {{{16, 16}, {8, 4}}, true, 16},
        {{{16, 16}, {8, 4}}, false, 16},   {{{60, 10}, {10, 60}}, false, 64}, {{{24, 24}, {12, 24}}, true, 24},
        {{{24, 24}, {12, 24}}, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizes[0].first << "x" << c.sizes[0].second << " npot " << c.npot);
        SetNpot(c.npot);
        std::vector<Picture> faces;
        for (int i = 0; i < 6; ++i) {
            auto [w, h] = c.sizes[std::min<size_t>(i, c.sizes.size() - 1)];
            // Solid faces stay solid through any rescale: face i is grey level 40 * i.
            faces.push_back(Picture::Solid(w, h, 3, std::string(3, static_cast<char>(40 * i + 10))));
        }
        TexCube cube;
        ASSERT_TRUE(LoadFaces(cube, faces));
        EXPECT_EQ(cube.width, c.side);
        EXPECT_EQ(cube.height, c.side);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Slot(cube, i), std::string(size_t{c.side} * c.side * 3, static_cast<char>(40 * i + 10)))
                << "face " << i;
        }
        EXPECT_TRUE(cube.IsValid());
    }
}

// Solid faces cannot show whether a rescale picks the right source pixels, so this test uses a
// pattern for the one small face.
TEST_F(TexCubeTest, SmallerPatternFaceIsScaledNotCopied) {
    SetNpot(true);
    std::vector<Picture> faces;
    for (int i = 0; i < 6; ++i) faces.push_back(Picture::Pattern(16, 16, 4, i));
    faces[3] = Picture::Pattern(8, 8, 4, 3);
    TexCube cube;
    ASSERT_TRUE(LoadFaces(cube, faces));
    EXPECT_EQ(cube.width, 16u);
    // The neighbours of the scaled face must be intact; a face written at the wrong offset or past
    // its slot would damage one of them.
    EXPECT_EQ(Slot(cube, 2), faces[2].block);
    EXPECT_EQ(Slot(cube, 4), faces[4].block);
    // Each 2 x 2 block of the scaled face is close to its source pixel.
    const std::string f3 = Slot(cube, 3);
    // Counts bytes that are off by more than 40. Some are expected, because the pattern wraps at
    // 256 and a filter that blends across the wrap, say 253 with 2, lands far from both. Fewer
    // than 128 of the 1024 bytes may differ that much.
    int far = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) {
                int got = static_cast<uint8_t>(f3[(y * 16 + x) * 4 + c]);
                // Doubling maps target pixel (5, 3) to source pixel (2, 1) by integer division,
                // which is pixel 1 * 8 + 2 = 10 of the small face.
                int want = static_cast<uint8_t>(faces[3].block[((y / 2) * 8 + x / 2) * 4 + c]);
                if (std::abs(got - want) > 40) ++far;
            }
    EXPECT_LT(far, 16 * 16 * 4 / 8);
}

// Faces of several formats are widened to the widest of them: grey copied to
// the colours, a missing alpha opaque; a smaller face is widened, then
// rescaled.
TEST_F(TexCubeTest, FacesOfSeveralFormatsAreMadeOne) {
    SetNpot(true);
    // Computes the expected block independently of the loader. One or two components count as
    // grey, two or four as having alpha. A grey texel of 100 widened to four components becomes
    // 100, 100, 100, 255; a picture that already has the wanted components comes out unchanged.
    auto widened = [](const Picture& p, int components) {
        std::string out;
        for (size_t px = 0; px < size_t{p.w} * p.h; ++px) {
            const char* in = p.block.data() + px * p.components;
            const bool grey = p.components < 3, alpha = p.components == 2 || p.components == 4;
            const char a = alpha ? in[p.components - 1] : static_cast<char>(255);
            if (components >= 3)
                out += grey ? std::string(3, in[0]) : std::string(in, 3);
            else
                out += in[0];
            if (components == 2 || components == 4) out += a;
        }
        return out;
    };
    // Both directions are covered: in the first three cases the odd face is widened to match the
    // others, in the last the five others are widened to match the odd one.
    struct Case {
        const char* label;
        int odd;            // the face of another format
        int oddComponents;  // its components
        int components;     // of the five others
        int common;         // of the cube
        GLenum format;
    } cases[] = {
        {"one RGB among RGBA", 2, 3, 4, 4, GL_RGBA},
        {"one grey among RGB", 0, 1, 3, 3, GL_RGB},
        {"one grey among RGBA", 5, 1, 4, 4, GL_RGBA},
        {"one RGBA among RGB", 3, 4, 3, 4, GL_RGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Picture> faces;
        for (int i = 0; i < 6; ++i)
            faces.push_back(Picture::Pattern(8, 8, i == c.odd ? c.oddComponents : c.components, i));
        LogCapture cap;
        TexCube cube;
        ASSERT_TRUE(LoadFaces(cube, faces)) << cap.Text();
        // Mixing formats is ordinary input, so it must not leave a log entry.
        EXPECT_EQ(cap.Text(), "");
        EXPECT_EQ(cube.format, static_cast<uint32_t>(c.format));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Slot(cube, i), widened(faces[i], c.common)) << "face " << i;
        cube.Enable();
        cube.Bind();
        ASSERT_TRUE(cube.Apply());
        EXPECT_TRUE(cube.IsReady());
        // Only the odd face is read back; its size in bytes follows the common format, not the
        // format of its file.
        EXPECT_EQ(ReadBack(kFaceTargets[c.odd], c.format, 8 * 8 * c.common), widened(faces[c.odd], c.common));
        cube.Unbind();
        cube.Disable();
    }
    // A small RGB face among larger RGBA ones: widened, then rescaled.
    std::vector<Picture> faces;
    // The pixel is built from a C string, which ends at the first zero byte, so none of its
    // components may be 0.
    for (int i = 0; i < 6; ++i) faces.push_back(Picture::Solid(16, 16, 4, std::string("\x10\x20\x30\x40")));
    faces[1] = Picture::Solid(4, 4, 3, std::string("\x50\x60\x70"));
    TexCube cube;
    ASSERT_TRUE(LoadFaces(cube, faces));
    EXPECT_EQ(cube.width, 16u);
    // A solid face keeps its colour through the rescale, so the whole slot can be compared
    // exactly, with the added alpha at 255.
    EXPECT_EQ(Slot(cube, 1), Picture::Solid(16, 16, 4, std::string("\x50\x60\x70\xff")).block);
}

TEST_F(TexCubeTest, LoadFailuresLeaveTheCubeEmpty) {
    SetNpot(true);
    // The cases fail at different stages, which the expected entry tells apart: a missing file and
    // an impossible size are refused while the image information is read, a plausible header
    // without pixels only when the pixels are.
    struct Case {
        const char* label;
        int bad;              // face that is replaced
        std::string content;  // its file ("" = missing)
        std::string entry;
    } cases[] = {
        {"missing face", 4, "", "[TexCube::Load] cannot retrieve infomation from image file \"face4.tga\""},
        {"header only", 1,
         [] {
             TgaHeader t;
             t.width = 8;
             t.height = 8;
             return t.Bytes();
         }(),
         "[TexCube::Load] Failed to read image face1.tga"},
        {"huge header on a tiny file", 0,
         [] {
             // The header promises 900 million pixels and four bytes follow, so the size has to be
             // refused before a block for it is needed.
             TgaHeader t;
             t.width = 30000;
             t.height = 30000;
             return t.Bytes() + "abcd";
         }(),
         "[TexCube::Load] cannot retrieve infomation from image file \"face0.tga\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The helper removes each old file first, so a face left by an earlier case cannot stand
        // in for the missing one.
        const std::vector<std::string> names = PutWithOneBad("face", 6, c.bad, c.content);
        LogCapture cap;
        TexCube cube;
        EXPECT_FALSE(LoadNames(cube, names));
        EXPECT_TRUE(cap.HasEntry(c.entry)) << cap.Text();
        // The good faces before the bad one must leave no trace either: pixels, size and format
        // are all back at their empty values.
        EXPECT_EQ(cube.pixels, nullptr);
        EXPECT_EQ(cube.width, 0u);
        EXPECT_EQ(cube.format, 0u);
    }
}

TEST_F(TexCubeTest, ApplyRefusesInvalidCube) {
    LogCapture cap;
    TexCube empty;
    EXPECT_FALSE(empty.Apply());
    TexCube oblong;
    // Format, size and a block for six faces (6 * 4 * 2 * 3 = 144 bytes) are all set, which leaves
    // the unequal sides as the reason for the refusal.
    oblong.format = GL_RGB;
    oblong.width = 4;
    oblong.height = 2;
    oblong.pixels = static_cast<uint8_t*>(std::malloc(6 * 4 * 2 * 3));
    EXPECT_FALSE(oblong.Apply());
    EXPECT_EQ(cap.Text(), "\n[TexCube::Apply] invalid CUBE MAP Texture !\n[TexCube::Apply] invalid CUBE MAP Texture !");
}

// Archives: face i is the i-th usable entry; nothing extracted is left.
TEST_F(TexCubeTest, ArchiveOfSixFaces) {
    SetNpot(true);
    std::vector<ziptest::Item> items;
    std::vector<Picture> faces;
    for (int i = 0; i < 6; ++i) {
        faces.push_back(Picture::Pattern(16, 16, 3, 10 + i));
        // Names whose sorted order differs from the archive order.
        items.push_back(
            ziptest::UnixFile("sky/" + std::string(1, static_cast<char>('f' - i)) + ".tga", faces[i].File()));
        // A directory entry between the third and fourth face must not use up a face number: face
        // 3 is the fifth entry of the archive.
        if (i == 2) items.push_back(ziptest::UnixDir("sky/extra/"));
    }
    dir.Write("sky.zip", ziptest::Build(items, "six faces"));
    TexCube cube;
    ASSERT_TRUE(cube.Load("sky.zip"));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Slot(cube, i), faces[i].block) << "face " << i;
    EXPECT_TRUE(RootIsEmpty());
    cube.Enable();
    cube.Bind();
    EXPECT_TRUE(cube.Apply());
    // No targets were passed to this Load, so the read-back shows that the archive path assigns
    // them in the same order as kFaceTargets.
    EXPECT_EQ(ReadBack(kFaceTargets[4], GL_RGB, 16 * 16 * 3), faces[4].block);
    cube.Unbind();
}

TEST_F(TexCubeTest, ArchiveFailures) {
    SetNpot(true);
    auto faceItems = [](int n) {
        std::vector<ziptest::Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back(ziptest::DosFile("f" + std::to_string(i) + ".tga", Picture::Pattern(8, 8, 3, i).File()));
        return items;
    };
    std::vector<ziptest::Item> deflatedOnly = faceItems(6);
    // Method 8 is deflate in the zip format. Such entries do not count as usable, so this archive
    // gets the same message as one holding only directories.
    for (auto& it : deflatedOnly) it.method = 8;
    std::vector<ziptest::Item> mixed = faceItems(6);
    mixed[3].data = Picture::Pattern(8, 8, 1, 3).File();
    dir.Write("seven.zip", ziptest::Build(faceItems(7)));
    dir.Write("five.zip", ziptest::Build(faceItems(5)));
    dir.Write("dirs.zip", ziptest::Build({ziptest::UnixDir("a/"), ziptest::UnixDir("b/")}));
    dir.Write("deflated.zip", ziptest::Build(deflatedOnly));
    dir.Write("mixed.zip", ziptest::Build(mixed));
    // Exactly six usable entries are required: seven, five and none each have their own message,
    // and an archive that cannot be opened and a null name have theirs.
    struct Case {
        const char* name;
        const char* entry;
    } cases[] = {
        {"seven.zip", "[TexCube::Load] \"seven.zip\" is containing too many files"},
        {"five.zip", "[TexCube::Load] \"five.zip\" is not containing enough files"},
        {"dirs.zip", "[TexCube::Load] \"dirs.zip\" is not containing any files"},
        {"deflated.zip", "[TexCube::Load] \"deflated.zip\" is not containing any files"},
        {"missing.zip", "[TexCube::Load] cannot open texture TexCube file \"missing.zip\""},
        {nullptr, "[TexCube::Load] fname is NULL"},
    };
    for (const Case& c : cases) {
        // A null name is one of the cases, and the trace label needs a real string.
        SCOPED_TRACE(c.name ? c.name : "null");
        LogCapture cap;
        TexCube cube;
        EXPECT_FALSE(cube.Load(c.name));
        EXPECT_TRUE(cap.HasEntry(c.entry)) << cap.Text();
        EXPECT_EQ(cube.pixels, nullptr);
        // Refused archives are held to the same rule as loaded ones: nothing extracted may stay
        // behind, even where faces were present.
        EXPECT_TRUE(RootIsEmpty());
    }
    // A grey face among RGB ones is widened like one read from files.
    {
        TexCube mixedCube;
        ASSERT_TRUE(mixedCube.Load("mixed.zip"));
        EXPECT_EQ(mixedCube.format, static_cast<uint32_t>(GL_RGB));
    }
    LogCapture cap;
    TexCube cube;
    EXPECT_FALSE(cube.Load("missing.zip"));
    // The full text fixes the order too: the zip layer reports first, then the cube loader adds
    // its own line.
    EXPECT_EQ(cap.Text(),
              "\n[IZipFile::Open] file \"missing.zip\" : cannot open file"
              "\n[TexCube::Load] cannot open texture TexCube file \"missing.zip\"");
}

}  // namespace
