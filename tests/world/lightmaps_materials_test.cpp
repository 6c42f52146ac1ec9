// Light maps and materials: what reaches the driver (light maps brightened
// with their hue kept while the map loads, textures as stored), and how each
// texture entry binds to an image file, a shader or nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "render/face.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "small_map.h"
#include "world/world.h"

namespace {

using maptest::MapTest;

// Uploads stay uncompressed while it lives, so that texels read back exactly.
class NoCompression {
public:
    // The flags belong to the one GlExtensions object that uploads consult, so the guard has to be
    // created before Load. Changing them afterwards would not affect textures already sent.
    NoCompression()
        : ext_(GlExtensions::Get()),
          arb_(ext_.gl_arb_texture_compression),
          s3tc_(ext_.gl_ext_texture_compression_s3tc) {
        ext_.gl_arb_texture_compression = false;
        ext_.gl_ext_texture_compression_s3tc = false;
    }
    // Puts back the values found, not simply true, and does so even when a failed ASSERT leaves
    // the test early.
    ~NoCompression() {
        ext_.gl_arb_texture_compression = arb_;
        ext_.gl_ext_texture_compression_s3tc = s3tc_;
    }

private:
    // Members are initialised in the order they are declared, so ext_ must stay ahead of the two
    // flags that are read through it.
    GlExtensions& ext_;
    bool arb_, s3tc_;
};

std::vector<uint8_t> ReadTexture(uint32_t name, uint32_t width, uint32_t height) {
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 3);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    // Rows are packed without padding to match the size of `texels`. With an alignment of 4, each
    // 6-byte row of a 2 x 2 image would start on a multiple of 4, so the second would end at byte
    // 14 of a 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

void ExpectScalesReset() {
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) {
        // Pixel-transfer scales are global OpenGL state. One left above 1 would brighten later
        // uploads, and also what glGetTexImage reads back.
        GLfloat v = 0;
        glGetFloatv(scale, &v);
        EXPECT_EQ(v, 1.0f) << "pixel-transfer scale " << scale;
    }
}

// Counts the texels of an RGB block that differ from (r, g, b).
size_t Mismatches(const std::vector<uint8_t>& texels, uint8_t r, uint8_t g, uint8_t b) {
    size_t bad = 0;
    for (size_t i = 0; i + 2 < texels.size(); i += 3)
        if (texels[i] != r || texels[i + 1] != g || texels[i + 2] != b) ++bad;
    return bad;
}

using LightmapTest = MapTest;

TEST_F(LightmapTest, TexelsAreBrightenedOnTheWayToTheDriver) {
    NoCompression raw;
    mapc::BspFile f = maptest::SmallMap();
    f.lumps[bsp::kLightmaps].clear();
    f.AddLightmapFilled(100, 200, 30);
    f.AddLightmapFilled(10, 20, 127);
    f.lumps[bsp::kLightmaps].resize(f.lumps[bsp::kLightmaps].size() + 100, 0xFF);  // a partial page is ignored
    // A vertex of the polygon serves the mesh of the second page: both faces
    // stay on their pages, which are uploaded.
    bsp::FaceRecord mesh = f.Get<bsp::FaceRecord>(bsp::kFaces, maptest::kMeshFace);
    mesh.lightmap = 1;
    mesh.vertex = 1;
    f.Set(bsp::kFaces, maptest::kMeshFace, mesh);
    ASSERT_TRUE(Load(f));
    ASSERT_EQ(world.materials().lightmapCount, 2);
    struct Case {
        uint8_t stored[3];
        uint8_t uploaded[3];
    };
    // Doubled; a texel whose largest component would pass 255 is scaled as
    // a whole (by 255 / 200), its components keeping their ratios.
    const Case cases[] = {{{100, 200, 30}, {128, 255, 38}}, {{10, 20, 127}, {20, 40, 254}}};
    for (int i = 0; i < 2; ++i) {
        const Tex2D& map = world.materials().lightmaps[i];
        ASSERT_NE(map.name, 0u) << i;
        EXPECT_EQ(map.width, 128u);
        EXPECT_EQ(map.height, 128u);
        EXPECT_EQ(map.format, static_cast<uint32_t>(GL_RGB));
        // The object keeps the texels as stored; the driver holds them scaled.
        ASSERT_NE(map.pixels, nullptr);
        EXPECT_EQ(map.pixels[0], cases[i].stored[0]);
        EXPECT_EQ(map.pixels[49151], cases[i].stored[2]);
        const std::vector<uint8_t> texels = ReadTexture(map.name, 128, 128);
        EXPECT_EQ(Mismatches(texels, cases[i].uploaded[0], cases[i].uploaded[1], cases[i].uploaded[2]), 0u) << i;

        glBindTexture(GL_TEXTURE_2D, map.name);
        GLint wrapS = 0, wrapT = 0, minF = 0, magF = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(wrapS, GL_CLAMP);
        EXPECT_EQ(wrapT, GL_CLAMP);
        EXPECT_EQ(minF, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(magF, GL_LINEAR);
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    ExpectScalesReset();
}

// Three pages tiled into one atlas of 2 x 2 cells: each cell holds its
// page's texels, each face draws from the atlas with its coordinates moved
// into its page's cell; unless one vertex serves faces of two pages, when
// every face stays on its page with its coordinates as stored. Only the
// pages a face draws from are uploaded; the others are released.
TEST_F(LightmapTest, PagesAreTiledIntoAnAtlasAndFacesMovedIntoTheirCells) {
    NoCompression raw;
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a vertex of two pages" : "vertices of one page each");
        mapc::BspFile f = maptest::SmallMap();
        f.lumps[bsp::kLightmaps].clear();
        f.AddLightmapFilled(100, 0, 0);
        f.AddLightmapFilled(0, 100, 0);
        f.AddLightmapFilled(0, 0, 100);
        std::vector<bsp::Vertex> vertices = f.Array<bsp::Vertex>(bsp::kVertices);
        for (bsp::Vertex& v : vertices) {
            v.lightmapCoord[0] = 0.25f;
            v.lightmapCoord[1] = 0.75f;
        }
        f.SetArray(bsp::kVertices, vertices);
        bsp::FaceRecord mesh = f.Get<bsp::FaceRecord>(bsp::kFaces, maptest::kMeshFace);
        mesh.lightmap = 2;
        if (shared) mesh.vertex = 1;  // vertices 1 to 3, the polygon's
        f.Set(bsp::kFaces, maptest::kMeshFace, mesh);
        ASSERT_TRUE(Load(f));
        ASSERT_EQ(world.materials().atlasCount, 1);
        EXPECT_EQ(world.materials().atlasColumns, 2);
        EXPECT_EQ(world.materials().atlasRows, 2);
        const Tex2D& atlas = world.materials().lightmapAtlases[0];
        ASSERT_NE(atlas.name, 0u);
        const std::vector<uint8_t> texels = ReadTexture(atlas.name, 256, 256);
        // Cell (x, y) of the atlas, bottom row first: page y * 2 + x, doubled.
        const uint8_t expected[4][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {0, 0, 0}};
        for (int cell = 0; cell < 4; ++cell) {
            size_t bad = 0;
            for (uint32_t y = 0; y < 128; ++y)
                for (uint32_t x = 0; x < 128; ++x) {
                    const size_t at = ((y + (cell / 2) * 128u) * 256u + x + (cell % 2) * 128u) * 3;
                    for (int c = 0; c < 3; ++c) bad += texels[at + c] != expected[cell][c];
                }
            EXPECT_EQ(bad, 0u) << "cell " << cell;
        }

        const Face& polygon = *world.renderer().faces[maptest::kPolygonFace];
        const Face& meshFace = *world.renderer().faces[maptest::kMeshFace];
        const float* p = world.level().vertices[0].lightmapCoord;
        const float* m = world.level().vertices[4].lightmapCoord;
        const bool uploaded[3] = {shared, false, shared};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(world.materials().lightmaps[i].name != 0, uploaded[i]) << "page " << i;
            EXPECT_EQ(world.materials().lightmaps[i].pixels != nullptr, uploaded[i]) << "page " << i;
        }
        if (shared) {
            EXPECT_EQ(polygon.lightmap, &world.materials().lightmaps[0]);
            EXPECT_EQ(meshFace.lightmap, &world.materials().lightmaps[2]);
            EXPECT_EQ(p[0], 0.25f);
            EXPECT_EQ(p[1], 0.75f);
        } else {
            EXPECT_EQ(polygon.lightmap, &atlas);
            EXPECT_EQ(meshFace.lightmap, &atlas);
            EXPECT_EQ(p[0], 0.125f);  // cell (0, 0)
            EXPECT_EQ(p[1], 0.375f);
            EXPECT_EQ(m[0], 0.125f);  // cell (0, 1)
            EXPECT_EQ(m[1], 0.875f);
        }
        GLint maxLevel = 0, minF = 0, magF = 0;
        glBindTexture(GL_TEXTURE_2D, atlas.name);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(maxLevel, 0);  // the pages' first level, without mipmaps
        EXPECT_EQ(minF, GL_LINEAR);
        EXPECT_EQ(magF, GL_LINEAR);
    }
}

// A 2 x 2 uncompressed 24-bit TGA of one colour.
std::string Tga(uint8_t r, uint8_t g, uint8_t b) {
    // A TGA header is 18 bytes. Width and height are 16-bit little-endian fields, so setting their
    // low bytes at 12 and 14 is enough for sizes below 256.
    std::string t(18, '\0');
    t[2] = 2;   // uncompressed true colour
    t[12] = 2;  // width
    t[14] = 2;  // height
    t[16] = 24;
    // TGA stores each pixel as blue, green, red, hence the reversed order.
    for (int i = 0; i < 4; ++i) t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    return t;
}

const char* kScript =
    "textures/both\n{\n\t{\n\t\tmap $whiteimage\n\t}\n}\n"
    "textures/shaderonly\n{\n\t{\n\t\tmap $whiteimage\n\t}\n}\n"
    "textures/badshape extra\n{\n}\n";

using MaterialTest = MapTest;

TEST_F(MaterialTest, EachEntryBindsToAnImageAShaderOrNothing) {
    NoCompression raw;
    dir.Write("textures/imageonly.tga", Tga(100, 200, 30));
    dir.Write("textures/both.tga", Tga(10, 20, 30));
    dir.Write("textures/badshape.tga", Tga(10, 20, 30));
    dir.Write("textures/broken.tga", "not an image");
    dir.Write("scripts/test.shader", kScript);
    mapc::BspFile f = maptest::SmallMap();
    f.lumps[bsp::kTextures].clear();
    struct Case {
        const char* name;
        int32_t type;
    };
    const Case cases[] = {
        {"textures/imageonly", Material::kTexture},
        {"textures/shaderonly", Material::kShader},
        {"textures/none", Material::kUnbound},
        {"textures/broken", Material::kUnbound},     // an unreadable image leaves the entry unbound
        {"textures/imageonly", Material::kTexture},  // a second entry gets an object of its own
        {"textures/shaderonly", Material::kShader},
        {"textures/both", Material::kShader},       // a script's definition wins over an image of the same name
        {"textures/badshape", Material::kTexture},  // a definition that fails to parse leaves it to the image
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        f.AddTexture(cases[i].name, static_cast<int32_t>(0x100 + i), static_cast<int32_t>(i));
    f.lumps[bsp::kTextures].resize(f.lumps[bsp::kTextures].size() + 71, 'x');  // a partial entry is ignored
    std::string log;
    ASSERT_TRUE(Load(f, &log)) << log;
    ASSERT_EQ(world.materials().materialCount, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Material& m = world.materials().materials[i];
        EXPECT_EQ(m.Type(), cases[i].type) << cases[i].name << " (entry " << i << ")";
        EXPECT_EQ(m.flags, static_cast<int32_t>(0x100 + i));
        EXPECT_EQ(m.contents, static_cast<int32_t>(i));
        EXPECT_EQ(m.GetShader() != nullptr || m.GetTexture() != nullptr, cases[i].type != Material::kUnbound)
            << cases[i].name;
    }
    EXPECT_NE(world.materials().materials[0].GetTexture(), world.materials().materials[4].GetTexture());
    EXPECT_NE(world.materials().materials[1].GetShader(), world.materials().materials[5].GetShader());
    ASSERT_NE(world.materials().materials[1].GetShader(), nullptr);
    EXPECT_STREQ(world.materials().materials[1].GetShader()->name, "textures/shaderonly");

    // The image reached the driver as stored, and the scales are back.
    const Tex2D* image = world.materials().materials[0].GetTexture();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Mismatches(ReadTexture(image->name, 2, 2), 100, 200, 30), 0u);
    ExpectScalesReset();
}

// The type follows the variant's active alternative, so a setter must both delete the old object
// and switch the alternative.
TEST(MaterialRecord, ReleaseDeletesTheObjectAndUnbinds) {
    Material m;
    m.SetTexture(std::make_unique<Tex2D>());
    EXPECT_EQ(m.Type(), Material::kTexture);
    EXPECT_NE(m.GetTexture(), nullptr);
    EXPECT_EQ(m.GetShader(), nullptr);
    m.SetShader(std::make_unique<Shader>());  // the texture goes first
    EXPECT_EQ(m.Type(), Material::kShader);
    EXPECT_EQ(m.GetTexture(), nullptr);
    m.Release();
    EXPECT_EQ(m.Type(), Material::kUnbound);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m.object));
    // Releasing an unbound material must change nothing, and setting a null texture must leave it
    // unbound instead of a texture type that holds no object.
    m.Release();
    m.SetTexture(nullptr);
    EXPECT_EQ(m.Type(), Material::kUnbound);
}

}  // namespace
