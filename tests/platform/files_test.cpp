// Directory listing with wildcards, existence test and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// Checks plat's file helpers against a scratch directory that each test sets up by declaring a
// TempDir first. The paths used after that, such as "scripts" or "f.txt", are relative, so the
// tests count on TempDir to make its directory the working one. Listings are compared as sets:
// both the result and the expected names go through Sorted, because the order in which a directory
// yields its entries is not part of the contract.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ListDirectory, MatchesWildcardsWithoutRegardToCase) {
    TempDir dir;
    for (const char* name : {"base.shader", "Sky.SHADER", "sky.shader.bak", "a.shadr", "x.tga", ".shader", "ab"})
        dir.Write(std::string("scripts/") + name, "x");
    std::filesystem::create_directories("scripts/dir.shader");  // a directory never matches

    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // A pattern has to cover the whole name, which keeps "sky.shader.bak" out of "*.shader". A
    // star may stand for nothing, so ".shader" matches too, while '?' takes exactly one character:
    // "?b" finds "ab" and "?" finds nothing here.
    const Case cases[] = {
        {"*.shader", {".shader", "Sky.SHADER", "base.shader"}},
        {"*.SHADER", {".shader", "Sky.SHADER", "base.shader"}},
        {"*", {".shader", "Sky.SHADER", "a.shadr", "ab", "base.shader", "sky.shader.bak", "x.tga"}},
        {"sky*", {"Sky.SHADER", "sky.shader.bak"}},
        {"?b", {"ab"}},
        {"??", {"ab"}},
        {"?", {}},
        {"*.sh*r", {".shader", "Sky.SHADER", "a.shadr", "base.shader"}},
        {"*.shader*", {".shader", "Sky.SHADER", "base.shader", "sky.shader.bak"}},
        {"x.tga", {"x.tga"}},
        {"X.TGA", {"x.tga"}},
        {"", {}},
        {"**a*b**", {"ab", "sky.shader.bak"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(plat::ListDirectory("scripts", c.pattern)), Sorted(c.expected)) << c.pattern;
    // A trailing slash on the directory must not change the result.
    EXPECT_EQ(Sorted(plat::ListDirectory("scripts/", "*.tga")), std::vector<std::string>{"x.tga"});
}

TEST(ListDirectory, MissingDirectoryIsEmpty) {
    TempDir dir;
    EXPECT_TRUE(plat::ListDirectory("nowhere", "*").empty());
    EXPECT_TRUE(plat::ListDirectory(nullptr, "*").empty());
    EXPECT_TRUE(plat::ListDirectory(".", nullptr).empty());
}

TEST(ListDirectory, LongNamesAgainstManyStarsStayFast) {
    TempDir dir;
    // The name holds no 'b', so the match has to fail after the stars have had 200 letters to
    // share out.
    dir.Write(std::string(200, 'a'), "x");
    // A naive recursive matcher takes exponential time on this pattern.
    EXPECT_TRUE(plat::ListDirectory(".", "*a*a*a*a*a*a*a*a*a*a*a*a*a*b").empty());
}

TEST(Files, ExistsAndDelete) {
    TempDir dir;
    dir.Write("f.txt", "x");
    std::filesystem::create_directories("d");
    EXPECT_TRUE(plat::FileExists("f.txt"));
    EXPECT_FALSE(plat::FileExists("d"));
    EXPECT_FALSE(plat::FileExists("missing"));
    EXPECT_FALSE(plat::FileExists(""));
    EXPECT_FALSE(plat::FileExists(nullptr));
    EXPECT_TRUE(plat::DeleteFile("f.txt"));
    EXPECT_FALSE(plat::FileExists("f.txt"));
    // The file is already gone, so a second deletion reports failure.
    EXPECT_FALSE(plat::DeleteFile("f.txt"));
    EXPECT_FALSE(plat::DeleteFile(nullptr));
}

}  // namespace
