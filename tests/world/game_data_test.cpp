// The default map loaded from the test game folder the build packs
// (build/testgame: base.zip with the map, its script and its textures as
// JPEG and PNG; patch.arc with a recoloured crate that overrides base.zip's)
// in front of the run-time tree, as `orvanta --game build/testgame T8dm6`
// does: every texture is bound, from the archives, and the crate is the
// overriding one. A broken entry in the overriding archive leaves its one
// texture unbound with a log entry and the rest of the map as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "files/archive.h"
#include "files/deflate_bytes.h"
#include "image/decode_image.h"
#include "image/tex2d.h"
#include "image/zip_writer.h"
#include "shader/shader.h"
#include "support/game_files.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "level/bsp_format.h"
#include "materials/material.h"
#include "world/world.h"

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

const char* const kCrate = "textures/base/crate";

fs::path BuildDir() {
    const char* build = std::getenv("ORV_BUILD_DIR");
    return build ? fs::path(build) : fs::current_path();
}

// The decoded pixels of an archive entry.
std::string DecodedEntry(const fs::path& archive, const std::string& name) {
    Archive a;
    std::vector<uint8_t> bytes;
    if (!a.Open(archive.string()) || !a.Find(name) || !a.Extract(*a.Find(name), bytes)) return "";
    uint32_t w = 0, h = 0, f = 0;
    uint8_t* pixels = nullptr;
    const uint32_t n = DecodeImageAs(kJpegCodec, bytes.data(), bytes.size(), name.c_str(), w, h, f, pixels);
    std::string block(reinterpret_cast<const char*>(pixels), n);
    std::free(pixels);
    return block;
}

// The texture names of the map's texture lump, read through the file system.
std::vector<std::string> TextureNames(const char* map) {
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;
    if (!World::ReadMapFile(map, bytes) || bytes.size() < sizeof(bsp::Header)) return names;
    bsp::Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const bsp::LumpEntry& lump = header.lumps[bsp::kTextures];
    for (size_t i = 0; i < static_cast<uint32_t>(lump.length) / sizeof(bsp::TexInfo); ++i) {
        bsp::TexInfo info;
        std::memcpy(&info, bytes.data() + lump.offset + i * sizeof info, sizeof info);
        names.emplace_back(info.name, strnlen(info.name, sizeof info.name));
    }
    return names;
}

// Every file below a folder with its size.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() +
                      (e.is_regular_file() ? " " + std::to_string(e.file_size()) : ""));
    std::sort(out.begin(), out.end());
    return out;
}

class GameData : public ::testing::Test {
protected:
    void SetUp() override {
        game = BuildDir() / "testgame";
        data = BuildDir() / "data";
        if (!fs::exists(game / "base.zip") || !fs::exists(game / "patch.arc") || !fs::exists(data / "font"))
            GTEST_SKIP() << "no test game folder in " << BuildDir();
        ASSERT_TRUE(EnsureGlContext());
    }
    fs::path game, data;
    TempDir dir;  // the working directory, for log.txt
};

TEST_F(GameData, EveryTextureOfTheDefaultMapIsBoundFromTheArchives) {
    GameFiles files({game.string(), data.string()});
    World world;
    world.SetKeepTexturePixels(true);  // the crate's pixels are compared below
    LogCapture log;
    ASSERT_TRUE(world.Load("maps/T8dm6.bsp")) << log.Text();
    EXPECT_EQ(log.Text().find("no image or shader"), std::string::npos) << log.Text();
    const std::vector<std::string> names = TextureNames("maps/T8dm6.bsp");
    ASSERT_EQ(static_cast<int32_t>(names.size()), world.materials().materialCount);
    int images = 0, shaders = 0, crate = -1;
    for (int32_t i = 0; i < world.materials().materialCount; ++i) {
        EXPECT_NE(world.materials().materials[i].Type(), Material::kUnbound) << names[i];
        images += world.materials().materials[i].Type() == Material::kTexture;
        shaders += world.materials().materials[i].Type() == Material::kShader;
        if (names[i] == kCrate) crate = i;
    }
    EXPECT_TRUE(log.HasEntry("[World::LoadTextures] " + std::to_string(world.materials().materialCount) +
                             " textures : " + std::to_string(images) + " images, " + std::to_string(shaders) +
                             " shaders, 0 unbound"))
        << log.Text();
    // Every stage image of the shaders came too, though the script names
    // them ".tga" and the archives hold ".jpg" and ".png".
    for (int32_t i = 0; i < world.materials().materialCount; ++i) {
        const Shader* shader = world.materials().materials[i].GetShader();
        if (!shader) continue;
        for (const auto& stage : shader->stages) EXPECT_TRUE(stage->HasImage()) << names[i];
    }
    // The crate is patch.arc's, not base.zip's.
    ASSERT_GE(crate, 0);
    const Tex2D* texture = world.materials().materials[crate].GetTexture();
    ASSERT_NE(texture, nullptr);
    const std::string drawn(reinterpret_cast<const char*>(texture->pixels),
                            size_t{texture->width} * texture->height * texture->GetComponents());
    const std::string patched = DecodedEntry(game / "patch.arc", std::string(kCrate) + ".jpg");
    const std::string base = DecodedEntry(game / "base.zip", std::string(kCrate) + ".jpg");
    ASSERT_FALSE(patched.empty());
    EXPECT_TRUE(drawn == patched);
    EXPECT_FALSE(drawn == base);
}

struct BrokenEntry {
    const char* fault;
    std::function<std::string(const std::string& jpeg, Layout&)> archive;
    std::string message;
};

TEST_F(GameData, ABrokenOverridingEntryGivesWayToTheCopyBehindIt) {
    const std::string name = std::string(kCrate) + ".jpg";
    auto deflated = [&](const std::string& bytes) {
        Item it = DosFile(name, bytes);
        it.method = 8;
        it.payload = RawDeflate(bytes);
        return it;
    };
    const BrokenEntry cases[] = {
        {"CRC-32 wrong",
         [&](const std::string& jpeg, Layout& l) {
             std::string b = Build({deflated(jpeg)}, "", &l);
             Set32(b, l.central[0] + 16, 0xDEADBEEF);
             return b;
         },
         "CRC-32 mismatch"},
        {"data cut",
         [&](const std::string& jpeg, Layout& l) {
             Item it = deflated(jpeg);
             it.payload.resize(it.payload.size() / 2);
             return Build({it}, "", &l);
         },
         "its data end inside the deflate stream"},
        {"inflating beyond its declared size",
         [&](const std::string& jpeg, Layout& l) {
             Item it = deflated(jpeg);
             it.data = jpeg.substr(0, 1000);  // the sizes and CRC-32 of 1,000 bytes
             return Build({it}, "", &l);
         },
         "inflates past its declared size of 1000 bytes"},
    };
    std::vector<uint8_t> original;
    {
        Archive patch;
        ASSERT_TRUE(patch.Open((game / "patch.arc").string()));
        ASSERT_TRUE(patch.Extract(*patch.Find(name), original));
    }
    const std::string jpeg(original.begin(), original.end());
    for (const BrokenEntry& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path folder = fs::path(dir.Path()) / "game";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(game / "base.zip", folder / "base.zip");
        Layout lay;
        const std::string patch = c.archive(jpeg, lay);
        std::ofstream(folder / "patch.arc", std::ios::binary)
            .write(patch.data(), static_cast<std::streamsize>(patch.size()));
        const std::vector<std::string> before = Tree(folder);

        GameFiles files({folder.string(), data.string()});
        World world;
        LogCapture log;
        ASSERT_TRUE(world.Load("maps/T8dm6.bsp")) << log.Text();
        EXPECT_TRUE(log.HasEntry("[Archive::Extract] entry \"" + name + "\" of \"" + (folder / "patch.arc").string() +
                                 "\" : " + c.message))
            << log.Text();
        EXPECT_TRUE(log.HasEntry("[FileSystem::Read] \"" + name + "\" of \"" + (folder / "patch.arc").string() +
                                 "\" cannot be read : the copy of \"" + (folder / "base.zip").string() +
                                 "\" is read instead"))
            << log.Text();
        EXPECT_EQ(log.Text().find("no image or shader"), std::string::npos) << log.Text();
        int unbound = 0;
        for (int32_t i = 0; i < world.materials().materialCount; ++i)
            unbound += world.materials().materials[i].Type() == Material::kUnbound;
        EXPECT_EQ(unbound, 0);
        EXPECT_EQ(Tree(folder), before);  // nothing written beside the archives
    }
}

}  // namespace
