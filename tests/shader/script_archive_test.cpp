// The shader scripts of the game data: every scripts/*.shader of the loose
// folders and the archives, in search-path order (and by name within each),
// a script hidden by one of the same name in front, the first definition in
// that order winning, and the parser reading it from the bytes the search
// read (an archived script has no path on disk).
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "files/deflate_bytes.h"
#include "image/zip_writer.h"
#include "shader/script_index.h"
#include "shader/shader.h"
#include "support/game_files.h"
#include "support/temp_dir.h"
#include "materials/material.h"
#include "world/world.h"

using namespace ziptest;

namespace {

Item Deflated(std::string name, std::string data) {
    Item it = DosFile(std::move(name), std::move(data));
    it.method = 8;
    it.payload = RawDeflate(it.data);
    return it;
}

std::string Definition(const std::string& name, const char* cull) { return name + "\n{\n\tcull " + cull + "\n}\n"; }

TEST(ScriptArchives, TheFirstDefinitionInSearchOrderWinsAndIsParsedFromItsBytes) {
    TempDir dir;
    // The game: a loose script and an archive; the data folder behind it.
    dir.Write("game/scripts/z.shader", Definition("y", "front"));
    dir.Write("game/pak0.zip", Build({Deflated("scripts/a.shader", "// archived\n" + Definition("x", "none")),
                                      Deflated("scripts/sub/deep.shader", Definition("h", "none")),
                                      Deflated("scripts/readme.txt", Definition("t", "none"))}));
    dir.Write("data/scripts/a.shader", Definition("x", "back") + Definition("w", "back"));
    dir.Write("data/scripts/b.shader", Definition("x", "back") + Definition("y", "back") + Definition("w", "front"));
    GameFiles files({dir.Path() + "/game", dir.Path() + "/data"});

    struct Case {
        const char* name;
        const char* path;  // null: not found
        int line;
        GLenum cull;
    };
    const Case cases[] = {
        {"x", "scripts/a.shader", 2, 0},         // the archive's a.shader hides the data folder's
        {"y", "scripts/z.shader", 1, GL_FRONT},  // the game's folder comes before the data folder
        {"w", "scripts/b.shader", 9, GL_FRONT},  // the data folder's a.shader is hidden with its "w"
        {"h", nullptr, 0, 0},                    // only scripts/*.shader, not its sub-folders
        {"t", nullptr, 0, 0},
    };
    LogCapture log;
    ScriptIndex index;
    World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptIndex::Hit hit = index.Find(c.name);
        if (!c.path) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_STREQ(hit.path, c.path);
        EXPECT_EQ(hit.line, c.line);
        Material material;
        world.LoadShader(material, c.name);
        ASSERT_NE(material.GetShader(), nullptr);
        EXPECT_EQ(material.GetShader()->cullMode, c.cull);
    }
    EXPECT_EQ(log.Text(), "");
}

TEST(ScriptArchives, AnArchivedScriptThatCannotBeReadIsLoggedAndPassedOver) {
    TempDir dir;
    Layout lay;
    std::string pak = Build({Deflated("scripts/a.shader", Definition("x", "none"))}, "", &lay);
    Set32(pak, lay.central[0] + 16, 1);  // a wrong CRC-32
    dir.Write("game/pak0.zip", pak);
    dir.Write("data/scripts/b.shader", Definition("x", "back"));
    GameFiles files({dir.Path() + "/game", dir.Path() + "/data"});
    LogCapture log;
    World world;
    Material material;
    world.LoadShader(material, "x");
    ASSERT_NE(material.GetShader(), nullptr);
    EXPECT_EQ(material.GetShader()->cullMode, static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(log.Text(), "\n[Archive::Extract] entry \"scripts/a.shader\" of \"" + dir.Path() +
                              "/game/pak0.zip\" : CRC-32 mismatch"
                              "\n[World::Grep] shader file : \"scripts/a.shader\" cannot be opened");
}

}  // namespace
