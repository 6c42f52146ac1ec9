// The texture lump bound through the game data: a name tries ".tga", then
// ".jpg", then ".png", the folder or archive in front holding any of them
// winning; stage images and sky faces are found under their other
// extensions; names the file system refuses stay unbound with a log entry;
// and the lump ends with one entry per name left unbound and a count of
// what the entries got.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "gfx/own_contexts.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/tex2d.h"
#include "image/tex3d.h"
#include "image/tex_anim.h"
#include "image/tex_cube.h"
#include "image/zip_writer.h"
#include "platform/headless.h"
#include "shader/shader.h"
#include "small_map.h"
#include "support/game_files.h"
#include "support/tga_bytes.h"
#include "materials/material.h"

using namespace ziptest;

namespace {

Item Deflated(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.method = 8;
    it.payload = RawDeflate(it.data);
    return it;
}

// 2 x 2 pictures of one colour each, told apart by their pixels.
std::string Solid(uint8_t r, uint8_t g, uint8_t b) {
    std::string p;
    for (int i = 0; i < 4; ++i) p += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    return p;
}
std::string Jpeg(uint8_t r, uint8_t g, uint8_t b) { return jpegtest::WriteJpeg(2, 2, 3, Solid(r, g, b), 95); }
std::string Png(uint8_t r, uint8_t g, uint8_t b) {
    pngtest::PngImageDesc desc;
    desc.width = desc.height = 2;
    desc.rows = Solid(r, g, b);
    return pngtest::WritePng(desc);
}
std::string Tga(uint8_t r, uint8_t g, uint8_t b) {
    TgaHeader h;
    h.type = 2;
    h.depth = 24;
    h.width = h.height = 2;
    return ::Tga(h, Solid(b, g, r));
}

// The first pixel of a material's image, "r g b", or what it is bound to.
std::string FirstPixel(const Material& m) {
    const Tex2D* t = m.GetTexture();
    if (!t) return m.Type() == Material::kShader ? "shader" : "unbound";
    const uint8_t* p = t->pixels;
    return std::to_string(p[0] / 10) + " " + std::to_string(p[1] / 10) + " " + std::to_string(p[2] / 10);
}

// The first texel of level 0 as the driver holds it.
std::string FirstTexel(const Tex2D& t) {
    if (t.name == 0) return "no name";
    const auto* volume = dynamic_cast<const Tex3D*>(&t);
    std::vector<uint8_t> texels(size_t{t.width} * t.height * (volume ? volume->depth : 1) * 4);
    glBindTexture(t.GetTarget(), t.name);
    glGetTexImage(t.GetTarget(), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(t.GetTarget(), 0);
    return std::to_string(texels[0]) + " " + std::to_string(texels[1]) + " " + std::to_string(texels[2]);
}

class TextureFiles : public maptest::MapTest {
protected:
    void SetUp() override {
        maptest::MapTest::SetUp();
        world.SetKeepTexturePixels(true);  // FirstPixel reads the pixel copies
    }
};

TEST_F(TextureFiles, NamesFindTheirPicturesInTheGameDataInFrontFirst) {
    dir.Write("data/t/c.tga", Tga(10, 10, 10));
    dir.Write("data/t/d.tga", Tga(20, 20, 20));
    dir.Write("game/t/b.png", Png(30, 30, 30));
    dir.Write("game/t/e.tga", Tga(40, 40, 40));
    dir.Write("game/t/e.png", Png(50, 50, 50));
    dir.Write(
        "game/pak.zip",
        Build({Deflated("t/a.jpg", Jpeg(60, 60, 60)), Deflated("t/c.jpg", Jpeg(70, 70, 70)),
               Deflated("t/st.png", Png(80, 80, 80)),
               Deflated("scripts/s.shader", "t/s\n{\n\tskyParms env/sky 512 -\n\t{\n\t\tmap t/st.tga\n\t}\n}\n")}));
    for (const char* side : {"lf", "rt", "up", "dn", "ft", "bk"})
        dir.Write(std::string("game/env/sky_") + side + ".jpg", Jpeg(90, 90, 90));
    mapc::BspFile f = maptest::SmallMap();
    for (const char* name : {"t/a", "t/b", "t/c", "t/d", "t/e", "t/none", "../evil", "t/none", "t/s"})
        f.AddTexture(name, 0, 1);

    GameFiles files({dir.Path() + "/game", dir.Path() + "/data"});
    std::string log;
    ASSERT_TRUE(Load(f, &log));
    ASSERT_EQ(world.materials().materialCount, 10);
    const std::vector<std::string> bound = {
        "unbound",  // test/plain
        "6 6 6",    // t/a.jpg of the game's archive
        "3 3 3",    // t/b.png of the game's folder
        "7 7 7",    // t/c.jpg of the game's archive, in front of the data folder's t/c.tga
        "2 2 2",    // t/d.tga of the data folder
        "4 4 4",    // t/e.tga before t/e.png
        "unbound", "unbound", "unbound", "shader",
    };
    for (int32_t i = 0; i < world.materials().materialCount; ++i)
        EXPECT_EQ(FirstPixel(world.materials().materials[i]), bound[i]) << i;
    // The script in the archive names its stage image ".tga" and its sky
    // faces without an extension; the game data ship ".png" and ".jpg".
    const Shader* s = world.materials().materials[9].GetShader();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->stages.size(), 1u);
    ASSERT_NE(s->stages[0]->map, nullptr);
    EXPECT_TRUE(s->stages[0]->map->IsValid());
    ASSERT_NE(s->farBox, nullptr);
    EXPECT_TRUE(s->farBox->IsValid());

    EXPECT_EQ(log,
              "\n[FileSystem::FindFirst] name \"../evil.tga\" refused : it has a \"..\" component"
              "\n[World::LoadTextures] no image or shader for \"test/plain\""
              "\n[World::LoadTextures] no image or shader for \"t/none\""
              "\n[World::LoadTextures] no image or shader for \"../evil\""
              "\n[World::LoadTextures] 10 textures : 5 images, 1 shaders, 4 unbound"
              "\n[World::Load] map \"m.bsp\" successfully loaded");
}

TEST_F(TextureFiles, TheLoadThreadsChangeNothingALoadGets) {
    // Images decoded ahead on the load threads, a picture that fails to
    // decode (its JPEG cut after the header), and a shader whose stages
    // load a picture and two frames.
    const std::string jpeg = Jpeg(60, 60, 60);
    dir.Write("game/t/a.jpg", jpeg);
    dir.Write("game/t/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    dir.Write("game/t/b.png", Png(30, 30, 30));
    dir.Write("game/t/c.tga", Tga(40, 40, 40));
    dir.Write("game/t/st.png", Png(80, 80, 80));
    dir.Write("game/t/f1.tga", Tga(10, 10, 10));
    dir.Write("game/t/f2.jpg", Jpeg(20, 20, 20));
    dir.Write("game/scripts/s.shader",
              "t/s\n{\n\t{\n\t\tmap t/st.tga\n\t}\n\t{\n\t\tanimMap 2 t/f1.tga t/f2.tga\n\t}\n}\n");
    mapc::BspFile f = maptest::SmallMap();
    for (const char* name : {"t/a", "t/cut", "t/b", "t/s", "t/c"}) f.AddTexture(name, 0, 1);
    GameFiles files({dir.Path() + "/game"});

    // A run whose upload thread cannot make its context: the load uploads
    // its textures itself. With ten load threads the volume's slices are
    // compressed in contexts of their own, unless none can be made.
    const struct {
        unsigned workers;
        bool uploadContext, ownContexts;
    } runs[] = {{1, true, true}, {4, true, true}, {4, false, true}, {10, true, true}, {10, true, false}};
    constexpr int kRuns = 5;
    std::string logs[kRuns];
    std::vector<std::string> pixels[kRuns];
    for (int k = 0; k < kRuns; ++k) {
        SCOPED_TRACE(std::to_string(runs[k].workers) + " load threads" +
                     (runs[k].uploadContext ? "" : ", no upload context") +
                     (runs[k].ownContexts ? "" : ", no contexts of their own"));
        world.SetLoadWorkers(runs[k].workers);
        if (!runs[k].uploadContext) plat::headless::FailNext(plat::headless::Step::SharedContext);
        if (!runs[k].ownContexts) {
            world.Scheduler().DropVolumeContexts();  // made anew, and refused
            plat::headless::FailNext(plat::headless::Step::OwnContext);
        }
        ASSERT_TRUE(Load(f, &logs[k]));
        for (int32_t i = 0; i < world.materials().materialCount; ++i)
            pixels[k].push_back(FirstPixel(world.materials().materials[i]));
        const Shader* s = world.materials().materials[4].GetShader();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->stages.size(), 2u);
        ASSERT_NE(s->stages[0]->map, nullptr);
        EXPECT_TRUE(s->stages[0]->map->IsValid());
        ASSERT_NE(s->stages[1]->map, nullptr);
        EXPECT_TRUE(s->stages[1]->map->IsValid());
        // What the driver holds: the images, the stage's picture and the
        // frames' volume.
        for (int32_t i : {1, 3, 5}) pixels[k].push_back(FirstTexel(*world.materials().materials[i].GetTexture()));
        const auto* stage = dynamic_cast<const Tex2D*>(s->stages[0]->map.get());
        const auto* frames = dynamic_cast<const TexAnim*>(s->stages[1]->map.get());
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(frames, nullptr);
        ASSERT_NE(frames->Volume(), nullptr);
        pixels[k].push_back(FirstTexel(*stage));
        pixels[k].push_back(FirstTexel(*frames->Volume()));
    }
    const std::vector<std::string> expected = {"unbound", "6 6 6", "unbound", "3 3 3", "shader", "4 4 4"};
    ASSERT_EQ(pixels[0].size(), expected.size() + 5);
    EXPECT_EQ(std::vector<std::string>(pixels[0].begin(), pixels[0].begin() + 6), expected);
    for (size_t i = expected.size(); i < pixels[0].size(); ++i) EXPECT_NE(pixels[0][i], "no name") << i;
    EXPECT_NE(logs[0].find("t/cut.jpg"), std::string::npos) << logs[0];
    for (int k = 1; k < kRuns; ++k) {
        EXPECT_EQ(pixels[k], pixels[0]) << k;
        EXPECT_EQ(logs[k], logs[0]) << k;
    }
}

// The entries whose shaders animate frames are loaded ahead of the others,
// for their volumes' uploads: what they log still comes in the lump's
// order, with every number of load threads.
TEST_F(TextureFiles, AnimatedShadersLoadedAheadLogInTheirTurn) {
    dir.Write("game/t/f1.tga", Tga(10, 10, 10));
    dir.Write("game/t/f2.tga", Tga(20, 20, 20));
    dir.Write("game/scripts/s.shader",
              "t/first\n{\n\t{\n\t\tmap t/gone1.tga\n\t}\n}\n"
              "t/anim\n{\n\t{\n\t\tanimMap 2 t/f1.tga t/gone2.tga\n\t}\n\t{\n\t\tanimMap 2 t/f1.tga t/f2.tga\n\t}\n}\n"
              "t/last\n{\n\t{\n\t\tmap t/gone3.tga\n\t}\n}\n");
    mapc::BspFile f = maptest::SmallMap();
    for (const char* name : {"t/first", "t/anim", "t/last"}) f.AddTexture(name, 0, 1);
    GameFiles files({dir.Path() + "/game"});
    std::string logs[2];
    for (int k : {0, 1}) {
        world.SetLoadWorkers(k == 0 ? 1 : 4);
        ASSERT_TRUE(Load(f, &logs[k]));
        const Shader* anim = world.materials().materials[2].GetShader();
        ASSERT_NE(anim, nullptr);
        ASSERT_FALSE(anim->stages.empty());
        EXPECT_TRUE(anim->stages.back()->map->IsValid());
    }
    const size_t first = logs[0].find("gone1"), anim = logs[0].find("gone2"), last = logs[0].find("gone3");
    ASSERT_NE(first, std::string::npos) << logs[0];
    ASSERT_NE(anim, std::string::npos) << logs[0];
    ASSERT_NE(last, std::string::npos) << logs[0];
    EXPECT_LT(first, anim) << logs[0];
    EXPECT_LT(anim, last) << logs[0];
    EXPECT_EQ(logs[1], logs[0]);
}

// With load threads the textures go up beside the load, until its end: a
// load that fails after the texture lump waits for them before it lets the
// materials go, and the next load starts afresh.
TEST_F(TextureFiles, ALoadThatFailsAfterItsTexturesLetsThemGoAfterTheirUploads) {
    dir.Write("game/t/a.tga", Tga(60, 60, 60));
    dir.Write("game/t/f1.tga", Tga(10, 10, 10));
    dir.Write("game/t/f2.jpg", Jpeg(20, 20, 20));
    dir.Write("game/scripts/s.shader", "t/s\n{\n\t{\n\t\tanimMap 2 t/f1.tga t/f2.tga\n\t}\n}\n");
    mapc::BspFile f = maptest::SmallMap();
    for (const char* name : {"t/a", "t/s"}) f.AddTexture(name, 0, 1);
    GameFiles files({dir.Path() + "/game"});
    world.SetLoadWorkers(4);
    mapc::BspFile broken = f;
    broken.lumps[bsp::kLightmaps].clear();
    std::string log;
    EXPECT_FALSE(Load(broken, &log));
    const std::string failure =
        maptest::FailedLoad("[World::LoadLightmaps] Invalid number of Lightmaps / Lightmap data");
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), failure.size())), failure) << log;
    EXPECT_EQ(world.materials().materials, nullptr);
    ASSERT_TRUE(Load(f));
    const Shader* s = world.materials().materials[2].GetShader();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->stages.size(), 1u);
    EXPECT_TRUE(s->stages[0]->map->IsValid());
    EXPECT_EQ(FirstPixel(world.materials().materials[1]), "6 6 6");
}

TEST_F(TextureFiles, TheSmallMapReportsItsOneUnboundTexture) {
    LogCapture cap;
    mapc::BspFile f = maptest::SmallMap();
    ASSERT_TRUE(f.WriteFile("m.bsp"));
    ASSERT_TRUE(world.Load("m.bsp"));
    EXPECT_EQ(cap.Text(), maptest::kTextureReport + "\n[World::Load] map \"m.bsp\" successfully loaded");
}

}  // namespace
