// TexAnim: the choice between a volume and a frame array, the rate, the
// frame chosen by Bind from the clock and the shell's frame time, Create,
// failures, and the archive loader.
#include <cmath>
#include <limits>

#include "image/tex_anim.h"
#include "image/zip_writer.h"
#include "tex_multi_support.h"

using namespace multitex;

namespace {

// Checks animated textures against a live GL context, reading back bindings, parameters and
// pixels. The fixture writes numbered frames of different solid greys, so a pixel tells which
// frame it came from, and the frames are loaded either as one volume or as an array of 2D
// textures. SetNpot decides between the two for frame counts that are not powers of two, so each
// test sets it before loading. The tests then bind at a given clock and look at the bound texture
// or at the texture matrix, where a volume keeps its position in time.
constexpr int32_t kStride = 64;

class TexAnimTest : public MultiTexTest {
protected:
    // Binding a volume moves the texture matrix, which is GL state and not part of any object
    // here. It is reset, and the matrix mode put back, before the base class cleans up.
    void TearDown() override {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        MultiTexTest::TearDown();
    }
    // Writes n frames "frame<i>.tga" (frame i is solid grey level 50 i + 5)
    // and returns the name slots.
    std::vector<char> Frames(int n, uint16_t w = 8, uint16_t h = 8) {
        std::vector<Picture> frames;
        // The level is cut to eight bits: frame 6 would be 305 and is stored as 49. The levels
        // still differ for the 16 frames used at most, and the checks apply the same cut.
        for (int i = 0; i < n; ++i)
            frames.push_back(Picture::Solid(w, h, 3, std::string(3, static_cast<char>(50 * i + 5))));
        // The names lie in slots kStride bytes apart, and the loader gets only a pointer, a count
        // and that stride. The caller must therefore keep the returned vector alive during the
        // load.
        return NameSlots(PutNumbered("frame", frames), kStride);
    }
    static GLint Bound2D() {
        GLint n = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &n);
        return n;
    }
    static float TextureMatrixZ() {
        float m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        // GL stores matrices by column, so element 14 is the translation along the third axis, the
        // one added to the R coordinate.
        return m[14];
    }
};

// A volume is used when the frame count is a power of two or when other sizes are supported. So 3
// frames give a volume with npot and an array without it, while 1, 2, 4 and 16 give a volume in
// either case.
TEST_F(TexAnimTest, VolumeOrFrameArray) {
    struct Case {
        int count;
        bool npot;
        bool volume;
    } cases[] = {
        {4, false, true}, {4, true, true},   {2, false, true},  {1, false, true},
        {3, true, true},  {3, false, false}, {5, false, false}, {16, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " frames, npot " << c.npot);
        // Must come before Load, which is where the choice is made.
        SetNpot(c.npot);
        std::vector<char> names = Frames(c.count);
        TexAnim anim;
        ASSERT_TRUE(anim.Load(names.data(), c.count, kStride));
        EXPECT_EQ(anim.frameCount, c.count);
        EXPECT_EQ(anim.GetKind(), 5u);
        // Exactly one of Volume and Frames is not null, and the target follows it; the kind is 5
        // either way.
        if (c.volume) {
            ASSERT_NE(anim.Volume(), nullptr);
            EXPECT_EQ(anim.Frames(), nullptr);
            EXPECT_EQ(anim.GetTarget(), static_cast<uint32_t>(GL_TEXTURE_3D));
            // The depth is the true frame count, not rounded up to a power of two.
            EXPECT_EQ(anim.Volume()->depth, static_cast<uint32_t>(c.count));
        } else {
            ASSERT_NE(anim.Frames(), nullptr);
            EXPECT_EQ(anim.Volume(), nullptr);
            EXPECT_EQ(anim.GetTarget(), static_cast<uint32_t>(GL_TEXTURE_2D));
            for (int i = 0; i < c.count; ++i)
                EXPECT_EQ(anim.Frames()[i].pixels[0], static_cast<uint8_t>(50 * i + 5)) << "frame " << i;
        }
        EXPECT_EQ(anim.GetPixelFormat(), static_cast<uint32_t>(GL_RGB));
        EXPECT_TRUE(anim.IsValid());
    }
}

// SetRate turns frames per second into frames per millisecond and keeps the result between 0 and
// 100: 10 gives 0.01, while 200000 would give 200 and is held at 100. Negative values and NaN end
// at 0, so the rate is a finite number whatever is passed.
TEST_F(TexAnimTest, RateIsClamped) {
    const std::pair<float, float> cases[] = {
        {10.0f, 0.01f},
        {0.0f, 0.0f},
        {-5.0f, 0.0f},
        {200000.0f, 100.0f},
        {100000.0f, 100.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 100.0f},
    };
    for (auto [frequency, rate] : cases) {
        TexAnim anim;
        EXPECT_FLOAT_EQ(anim.rate, 12.0f);
        anim.SetRate(frequency);
        EXPECT_FLOAT_EQ(anim.rate, rate) << frequency;
    }
}

// Bound by the stage renderer at the clock it hands down: the product with
// the rate picks the frame.
TEST_F(TexAnimTest, FrameArrayBindsTheFrameOfTheClock) {
    // Needed for a frame array, since all the counts below are not powers of two.
    SetNpot(false);
    // The frame is clock times rate, cut to a whole number and taken modulo the count. At 99 ms
    // and 0.01 that is 0.99, still frame 0; with 7 frames, 1 ms at the highest rate is 100 frames,
    // and 100 - 14 x 7 = 2.
    struct Case {
        int frames;
        uint32_t clock;
        float frequency;
        int frame;
    } cases[] = {
        {3, 250, 10.0f, 2},  // 2.5 frames
        {3, 300, 10.0f, 0},  // 3 frames: around again
        {5, 400, 10.0f, 4},   {5, 250, 10.0f, 2},    {3, 0, 10.0f, 0},
        {3, 99, 10.0f, 0},    {3, 123456, -5.0f, 0},  // rate 0: the first frame forever
        {7, 1, 200000.0f, 2},                         // 100 frames per ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.clock << " ms");
        std::vector<char> names = Frames(c.frames);
        TexAnim anim;
        ASSERT_TRUE(
            anim.Create(names.data(), c.frames, kStride, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
        ASSERT_NE(anim.Frames(), nullptr);
        // Set after Create and still effective, because the rate is used at each bind.
        anim.SetRate(c.frequency);
        anim.BindAt(c.clock);
        EXPECT_EQ(Bound2D(), static_cast<GLint>(anim.Frames()[c.frame].name));
        anim.UnbindFrames();
        EXPECT_EQ(Bound2D(), 0);
    }
}

// The R coordinate is clock times rate divided by the frame count: 250 x 0.01 / 4 = 0.625. At 400
// ms it is 1.0 and not 0, so going around again is left to the GL_REPEAT wrap mode.
TEST_F(TexAnimTest, VolumeMovesTheRCoordinate) {
    SetNpot(true);
    struct Case {
        uint32_t clock;
        float r;
    } cases[] = {
        {250, 0.625f},
        {0, 0.0f},
        {400, 1.0f},
        {100, 0.25f},
    };
    std::vector<char> names = Frames(4);
    // One animation serves all the cases, so each also depends on the previous UnbindFrames having
    // cleared the matrix.
    TexAnim anim;
    ASSERT_TRUE(anim.Create(names.data(), 4, kStride, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
    ASSERT_NE(anim.Volume(), nullptr);
    anim.SetRate(10.0f);
    for (const Case& c : cases) {
        anim.BindAt(c.clock);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(anim.Volume()->name));
        EXPECT_FLOAT_EQ(TextureMatrixZ(), c.r) << c.clock;
        // The bind has to work on the texture matrix, and must switch back so that later matrix
        // calls do not hit the wrong one.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        anim.UnbindFrames();
        EXPECT_FLOAT_EQ(TextureMatrixZ(), 0.0f);
    }
}

// Create binds the first frame, gives it the filters and wrap modes,
// uploads every frame and leaves nothing bound or enabled.
TEST_F(TexAnimTest, CreateUploadsAndLeavesNothingBound) {
    SetNpot(true);
    std::vector<char> names = Frames(4, 8, 4);
    TexAnim anim;
    // The three wrap modes differ, as do the two filters, so arguments passed on in the wrong
    // order would show.
    ASSERT_TRUE(anim.Create(names.data(), 4, kStride, GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
    // Starts at -1 so that a query that writes nothing cannot pass for an unbound target.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(bound, 0);
    Tex3D* vol = anim.Volume();
    // Bound by hand, because Create left nothing bound and the queries below read the bound
    // texture.
    glBindTexture(GL_TEXTURE_3D, vol->name);
    GLint wrapS = 0, wrapR = 0, minF = 0, depth = 0;
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrapR);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapR, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(minF, GL_NEAREST);
    EXPECT_EQ(depth, 4);
    // The slices follow one another in frame order, 8 x 4 x 3 = 96 bytes each and 384 in all.
    std::string all;
    for (int i = 0; i < 4; ++i) all += std::string(8 * 4 * 3, static_cast<char>(50 * i + 5));
    EXPECT_EQ(ReadBack(GL_TEXTURE_3D, GL_RGB, all.size()), all);
    glBindTexture(GL_TEXTURE_3D, 0);

    // A frame array: only the frame bound during Create gets the parameters.
    SetNpot(false);
    std::vector<char> three = Frames(3);
    TexAnim arr;
    arr.SetRate(10.0f);
    ASSERT_TRUE(arr.Create(three.data(), 3, kStride, GL_CLAMP, GL_CLAMP, GL_CLAMP, GL_NEAREST, GL_NEAREST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Bound2D(), 0);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, arr.Frames()[i].name);
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        // GL_REPEAT is the GL default, so it shows that Create did not touch the parameters of
        // frames 1 and 2, though their pixels are uploaded.
        EXPECT_EQ(wrap, i == 0 ? GL_CLAMP : GL_REPEAT) << "frame " << i;
        EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_RGB, 8 * 8 * 3), std::string(8 * 8 * 3, static_cast<char>(50 * i + 5)));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// With npot off, 3 frames take the array path and 2 the volume path. Removing frame1.tga breaks
// both at the second frame, after the first has been read, so the test also shows that a
// half-finished load is dropped.
TEST_F(TexAnimTest, FailuresLeaveTheAnimationEmpty) {
    SetNpot(false);
    std::vector<char> names = Frames(3);
    std::filesystem::remove("frame1.tga");
    struct Case {
        const char* label;
        int32_t count, stride;
        std::vector<std::string> entries;
    } cases[] = {
        {"missing frame of an array",
         3,
         kStride,
         {"[Tex2D::Load] cannot read image file \"frame1.tga\"", "[TexAnim::Load] cannot load Tex2D frame1.tga"}},
        {"missing slice of a volume",
         2,
         kStride,
         {"[Tex3D::Load] cannot gather info from image file \"frame1.tga\"",
          "[TexAnim::Load] Failed to read the 3D texture"}},
        {"stride 0", 3, 0, {"[TexAnim::Load] invalid string length"}},
        {"no frames", 0, kStride, {"[TexAnim::Load] invalid number of files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        TexAnim anim;
        anim.SetRate(10.0f);
        EXPECT_FALSE(
            anim.Create(names.data(), c.count, c.stride, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR));
        // Looks for single entries instead of the whole text, so other entries in the log do not
        // matter.
        for (const std::string& e : c.entries) EXPECT_TRUE(cap.HasEntry(e)) << e << "\n" << cap.Text();
        EXPECT_EQ(anim.Inner(), nullptr);
        EXPECT_EQ(anim.frameCount, 0);
        EXPECT_EQ(anim.GetTarget(), 0u);
        EXPECT_EQ(anim.GetPixels(), nullptr);
        // Binding an empty animation, at any clock, binds nothing.
        anim.BindAt(160);
        anim.Bind();
        EXPECT_EQ(Bound2D(), 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        // The rate set before the failed Create is kept; only the frames are dropped.
        EXPECT_FLOAT_EQ(anim.rate, 0.01f);
    }
    LogCapture cap;
    TexAnim empty;
    EXPECT_FALSE(empty.Apply());
    EXPECT_EQ(cap.Text(), "\n[TexAnim::Apply] invalid texture");
}

TEST_F(TexAnimTest, ArchiveOfFourFramesAndOfThree) {
    SetNpot(false);
    std::vector<ziptest::Item> four, three;
    // The entry names count down, from anim/3.tga to anim/0.tga, while the grey levels rise. The
    // expected frames thus follow the order in the archive, not the order of the names.
    for (int i = 0; i < 4; ++i) {
        auto item = ziptest::UnixFile("anim/" + std::to_string(3 - i) + ".tga",
                                      Picture::Solid(8, 8, 3, std::string(3, static_cast<char>(60 * i + 1))).File());
        four.push_back(item);
        if (i < 3) three.push_back(item);
    }
    // Placed among the files, the directory entry must be skipped without using up a frame: the
    // count below is still 4.
    four.insert(four.begin() + 1, ziptest::UnixDir("anim/"));
    dir.Write("four.zip", ziptest::Build(four));
    dir.Write("three.zip", ziptest::Build(three));

    TexAnim anim;
    ASSERT_TRUE(anim.Load("four.zip"));
    ASSERT_NE(anim.Volume(), nullptr);
    EXPECT_EQ(anim.frameCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(anim.Volume()->pixels[i * 8 * 8 * 3], static_cast<uint8_t>(60 * i + 1)) << "frame " << i;
    EXPECT_TRUE(RootIsEmpty());
    // The texture is bound before Apply because GL uploads into whichever texture is bound.
    anim.Enable();
    anim.Bind();
    EXPECT_TRUE(anim.Apply());
    anim.UnbindFrames();

    TexAnim arr;
    ASSERT_TRUE(arr.Load("three.zip"));
    ASSERT_NE(arr.Frames(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(arr.Frames()[i].pixels[0], static_cast<uint8_t>(60 * i + 1)) << i;
    EXPECT_TRUE(RootIsEmpty());

    LogCapture cap;
    TexAnim none;
    // The archive does not exist yet, so the open fails. The same name is then written with only a
    // directory in it, which opens but gives no frames.
    EXPECT_FALSE(none.Load("dirs.zip"));
    EXPECT_EQ(cap.Text(),
              "\n[IZipFile::Open] file \"dirs.zip\" : cannot open file"
              "\n[TexAnim::Load] cannot open texture 3D file \"dirs.zip\"");
    dir.Write("dirs.zip", ziptest::Build({ziptest::UnixDir("a/")}));
    // Drops the two entries of the first failure, since the next check compares the whole text.
    cap.Clear();
    EXPECT_FALSE(none.Load("dirs.zip"));
    EXPECT_EQ(cap.Text(), "\n[TexAnim::Load] \"dirs.zip\" does not contain any files");
}

}  // namespace
