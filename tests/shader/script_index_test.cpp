// The script index against the one-file-at-a-time search it replaces: for
// every look-up of a table of awkward scripts, the same file, the same
// header line and the same log entries as walking the listing with
// World::Grep, whether the index reads the files as the look-ups go or
// reads and scans them ahead on a pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/job_queue.h"
#include "core/log.h"
#include "core/worker_pool.h"
#include "platform/platform.h"
#include "shader/script_index.h"
#include "shader/shader.h"
#include "support/temp_dir.h"
#include "world/world.h"

namespace {

struct Result {
    std::string path;  // empty: not found
    int line = 0;
    int64_t offset = -1;
    std::string log;
};

// The search as each look-up used to run it: every file of the listing in
// turn, skipping paths that do not fit, until World::Grep finds the name.
Result PlainSearch(const std::vector<std::string>& listing, const char* name) {
    Result r;
    LogCapture cap;
    for (const std::string& file : listing) {
        char path[ScriptIndex::kPathSize];
        const int n = std::snprintf(path, sizeof path, "scripts/%s", file.c_str());
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
            LogFail("World::LoadShader", "shader file path too long, skipped : \"scripts/" + file + "\"");
            continue;
        }
        const int line = World::Grep(path, name);
        if (line > 0) {
            r.path = path;
            r.line = line;
            break;
        }
    }
    r.log = cap.Text();
    return r;
}

// The tokens of the next line the parser reads, and its line number.
std::pair<std::vector<std::string>, int> NextLine(Shader::FileParser& parser) {
    std::vector<std::string> tokens;
    for (const char* t = parser.ReadLine(); t; t = parser.NextToken()) tokens.emplace_back(t);
    return {tokens, parser.Line()};
}

Result Indexed(ScriptIndex& index, const char* name) {
    Result r;
    LogCapture cap;
    const ScriptIndex::Hit hit = index.Find(name);
    if (hit) {
        r.path = hit.path;
        r.line = hit.line;
        r.offset = hit.offset;
    }
    r.log = cap.Text();
    return r;
}

struct Lookup {
    std::string name;
    std::string file;  // expected defining file, empty when none
    int line;          // expected line; 0: only compared with the plain search
};

struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // written to scripts/
    std::vector<std::string> listing;                        // order searched; may name missing files
    std::vector<Lookup> lookups;                             // in this order, on one index
};

std::string Filler(size_t bytes) {
    // Short one-line definitions of names that no look-up asks for.
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "filler/" + std::to_string(i) + " { }\n";
    return text.substr(0, bytes);
}

// Text of exactly `bytes` bytes, ending in a line feed, in short lines.
std::string FillerLines(size_t bytes) {
    std::string text;
    while (text.size() + 40 < bytes) text += "\tmap textures/filler/stone.tga\n";
    text += std::string(bytes - text.size() - 1, 'f') + "\n";
    return text;
}

// A header line of exactly `length` characters: the name, blanks, "{".
std::string HeaderLine(const std::string& name, size_t length) {
    return name + std::string(length - name.size() - 1, ' ') + "{";
}

std::vector<Case> Cases() {
    using namespace std::string_literals;
    const std::string longName(5000, 'n');
    std::vector<Case> cases = {
        {"the name as an argument on an earlier line than its definition",
         {{"a.shader", "x\n{\n\teditor_hint textures/b\n}\ntextures/b\n{\n}\n"}},
         {"a.shader"},
         {{"textures/b", "a.shader", 5}, {"x", "a.shader", 1}, {"editor_hint", "", 0}}},
        {"headers of every shape; first tokens inside braces are no headers",
         {{"a.shader", "one {\n\ttwo\n\t{\n\t}\n}\nthree{\n}\nfour x\n\n// c\n{ }\nfive\nsix\n{\n}\n"}},
         {"a.shader"},
         {{"one", "a.shader", 1},
          {"two", "", 0},
          {"three", "a.shader", 6},
          {"four", "a.shader", 8},
          {"five", "", 0},
          {"six", "a.shader", 13},
          {"{", "", 0}}},
        {"letters compared without regard to case, only A to Z",
         {{"a.shader", "Textures/Wall\n{\n}\nNAME@[ {\n}\n\xc3\x84rger{\n}\n"}},
         {"a.shader"},
         {{"textures/wall", "a.shader", 1},
          {"TEXTURES/WALL", "a.shader", 1},
          {"tEXTURES/wALL", "a.shader", 1},
          {"name@[", "a.shader", 4},
          {"name`{", "", 0},  // the characters next to the letters are not letters
          {"\xc3\xa4rger", "", 0},
          {"\xc3\x84RGER", "a.shader", 6}}},
        {"the same name in two files: the first of the listing wins",
         {{"a.shader", "one\n{\n}\n\n\ndup\n{\n}\n"}, {"b.shader", "dup\n{\n}\n"}},
         {"a.shader", "b.shader"},
         {{"dup", "a.shader", 6}}},
        {"the same name in two files, listed the other way round",
         {{"a.shader", "one\n{\n}\n\n\ndup\n{\n}\n"}, {"b.shader", "dup\n{\n}\n"}},
         {"b.shader", "a.shader"},
         {{"dup", "b.shader", 1}, {"one", "a.shader", 1}}},
        {"files that cannot be opened are logged at every look-up that passes them",
         {{"a.shader", "x\n{\n}\n"}, {"c.shader", "z {\n}\n"}},
         {"gone.shader", "a.shader", "lost.shader", "c.shader"},
         {{"x", "a.shader", 1}, {"z", "c.shader", 1}, {"absent", "", 0}, {"x", "a.shader", 1}, {"absent", "", 0}}},
        {"a name longer than any line",
         {{"a.shader", "n{\n}\nnn\n{\n}\n" + longName.substr(10) + "\n{\n}\n"}},
         {"a.shader"},
         {{longName, "", 0}, {"nn", "a.shader", 3}}},
        {"comments hide names: \"//\" to the end of the line, \"/* */\" over lines",
         {{"a.shader",
           "//textures/c\n{\n}\n// textures/b\ntextures/b\n{\n}\n/* textures/d\n{\n}\n*/ textures/e\n{\n}\n"
           "x/*y {\n}\n"}},
         {"a.shader"},
         {{"textures/b", "a.shader", 5},
          {"textures/c", "", 0},
          {"//", "", 0},
          {"//textures/c", "", 0},
          {"textures/d", "", 0},
          {"textures/e", "a.shader", 11},
          {"x/*y", "a.shader", 14}}},
        {"space, tab and non-breaking spaces separate, a carriage return alone ends a line as CR LF does; other "
         "control bytes do not separate",
         {{"a.shader", "\ttextures/b\r\n{\r\n}\r\nkey\vvalue {\n}\n  \t last \r{\n}\n\xc2\xa0nb\xa0{\r}\rcr\r{\r}\r"}},
         {"a.shader"},
         {{"textures/b", "a.shader", 1},
          {"key", "", 0},
          {"key\vvalue", "a.shader", 4},
          {"last", "a.shader", 6},
          {"nb", "a.shader", 9},
          {"cr", "a.shader", 11}}},
        {"a byte-order mark starts the file",
         {{"a.shader",
           "\xef\xbb\xbf"
           "first\n{\n}\n"},
          {"b.shader", "x\n{\n}\n\xef\xbb\xbfsecond\n{\n}\n"}},
         {"a.shader", "b.shader"},
         {{"first", "a.shader", 1}, {"second", "", 0}, {"\xef\xbb\xbfsecond", "b.shader", 4}}},
        {"lines of up to 4095 characters are searched, a longer one ends its file",
         {{"a.shader",
           HeaderLine("textures/b", 4095) + "\n}\n" + HeaderLine("textures/c", 4096) + "\n}\nafter\n{\n}\n"},
          {"b.shader", "textures/c\n{\n}\nafter\n{\n}\n"}},
         {"a.shader", "b.shader"},
         {{"textures/b", "a.shader", 1}, {"textures/c", "b.shader", 1}, {"after", "b.shader", 4}}},
        {"a last line of 4095 characters without a line feed, and one of 4096",
         {{"a.shader", "first\n{\n}\n" + HeaderLine("textures/b", 4095)},
          {"b.shader", "first\n{\n}\n" + HeaderLine("textures/c", 4096)}},
         {"a.shader", "b.shader"},
         {{"textures/b", "a.shader", 4}, {"textures/c", "", 0}, {"first", "a.shader", 1}}},
        {"a zero byte hides the rest of its line",
         {{"a.shader", "abc\0 textures/b\n{\n}\nde\0f {\n{\n}\ntextures/b\n{\n}\n"s}},
         {"a.shader"},
         {{"textures/b", "a.shader", 7}, {"abc", "a.shader", 1}, {"de", "a.shader", 4}, {"f", "", 0}}},
        {"empty names and names with separators never match",
         {{"a.shader", "a b\n{\n}\n\n \n"}},
         {"missing.shader", "a.shader"},
         {{"", "", 0}, {"a b", "", 0}, {"b", "", 0}, {"a", "a.shader", 1}}},
        {"empty files and a file of line feeds",
         {{"a.shader", ""}, {"b.shader", "\n\n\n"}, {"c.shader", "\n\nlate\n{"}},
         {"a.shader", "b.shader", "c.shader"},
         {{"late", "c.shader", 3}}},
        {"paths that do not fit the buffer are skipped, and logged at every look-up",
         {{std::string(127 - 8 - 6, 'l') + ".shader", "edge\n{\n}\n"},
          {std::string(127 - 8 - 7, 'f') + ".shader", "edge\n{\n}\n"}},
         {std::string(127 - 8 - 6, 'l') + ".shader", std::string(127 - 8 - 7, 'f') + ".shader"},
         {{"edge", std::string(127 - 8 - 7, 'f') + ".shader", 1},
          {"edge", std::string(127 - 8 - 7, 'f') + ".shader", 1}}},
        {"names found in a file read earlier, later and not at all",
         {{"a.shader", "alpha\n{\n}\n"},
          {"b.shader", "beta\n{\n}\n"},
          {"c.shader", "gamma\n{\n}\nalpha\n{\n}\n"},
          {"d.shader", "delta\n{\n}\n"}},
         {"a.shader", "b.shader", "c.shader", "d.shader"},
         {{"gamma", "c.shader", 1},
          {"beta", "b.shader", 1},
          {"alpha", "a.shader", 1},
          {"delta", "d.shader", 1},
          {"omega", "", 0},
          {"gamma", "c.shader", 1}}},
        {"a name waiting for its \"{\" in one file does not carry over to the next",
         {{"a.shader", "early\n"}, {"b.shader", "{\n}\nearly\n{\n}\n"}},
         {"a.shader", "b.shader"},
         {{"early", "b.shader", 3}}},
        {"braces left open at the end of one file do not carry over to the next",
         {{"a.shader", "open\n{\n{\n"}, {"b.shader", "next\n{\n}\n"}},
         {"a.shader", "b.shader"},
         {{"open", "a.shader", 1}, {"next", "b.shader", 1}}},
    };

    // Lines that cross the boundaries of the reads: a name split between two
    // reads, a long line that crosses one, and a line of exactly 4095
    // characters that does.
    const size_t chunk = 64 * 1024;
    {
        std::string text = Filler(chunk - 5);
        text = text.substr(0, text.rfind('\n') + 1);
        text += std::string(chunk - 5 - text.size(), ' ') + "textures/split\n{\n}\n";
        std::string ok = FillerLines(2 * chunk - 2000);
        ok += HeaderLine("textures/near", 4095) + "\n}\n";
        std::string bad = FillerLines(chunk - 100) + std::string(4100, 'v') + "\ntextures/hidden\n{\n}\n";
        // A CR LF whose halves fall in two reads is one line end.
        std::string crlf = FillerLines(chunk);
        const int crlfLine = static_cast<int>(std::count(crlf.begin(), crlf.end(), '\n')) + 1;
        crlf.back() = '\r';
        crlf += "\ntextures/crlf\r\n{\r\n}\r\n";
        cases.push_back({"lines across the reads",
                         {{"a.shader", text}, {"b.shader", ok}, {"c.shader", bad}, {"d.shader", crlf}},
                         {"a.shader", "b.shader", "c.shader", "d.shader"},
                         {{"textures/split", "a.shader", 0},
                          {"textures/near", "b.shader", 0},
                          {"textures/hidden", "", 0},
                          {"textures/crlf", "d.shader", crlfLine},
                          {"filler/1", "a.shader", 2}}});
    }
    // Enough distinct names to make the table grow several times.
    {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "t" + std::to_string(i) + "\n{\n}\n";
        cases.push_back({"many distinct names",
                         {{"a.shader", text}, {"b.shader", text + "extra\n{\n}\n"}},
                         {"a.shader", "b.shader"},
                         {{"t0", "a.shader", 1},
                          {"t19999", "a.shader", 59998},
                          {"T12345", "a.shader", 37036},
                          {"extra", "b.shader", 60001},
                          {"t20000", "", 0}}});
    }
    return cases;
}

TEST(ScriptIndex, SameAnswersAsTheSearchOfEachFile) {
    WorkerPool pool(4);
    JobQueue queue(3);
    // Read as the look-ups go, read and scanned ahead on a pool, and the
    // same handed to a queue's threads while the caller goes on.
    const char* const modes[] = {"", " (prepared)", " (prepared beside)"};
    for (int mode = 0; mode < 3; ++mode)
        for (const Case& c : Cases()) {
            TempDir dir;
            for (const auto& [name, text] : c.files) dir.Write("scripts/" + name, text);
            ScriptIndex index("scripts", c.listing);
            if (mode == 1) index.Prepare(pool);
            if (mode == 2) index.PrepareBeside(queue);
            for (const Lookup& l : c.lookups) {
                const std::string where =
                    std::string(c.label) + modes[mode] + ", looking up \"" + l.name.substr(0, 40) + "\"";
                const Result plain = PlainSearch(c.listing, l.name.c_str());
                const Result got = Indexed(index, l.name.c_str());
                EXPECT_EQ(got.path, plain.path) << where;
                EXPECT_EQ(got.line, plain.line) << where;
                EXPECT_EQ(got.log, plain.log) << where;
                // The table's own expectation, so that the comparison is not
                // between two equally wrong searches.
                EXPECT_EQ(got.path, l.file.empty() ? std::string() : "scripts/" + l.file) << where;
                if (l.line > 0) {
                    EXPECT_EQ(got.line, l.line) << where;
                }
                // The parser opened at the line's offset reads what it reads
                // after skipping the lines before it.
                if (!got.path.empty()) {
                    Shader::FileParser seek, skip;
                    ASSERT_TRUE(seek.Open(got.path.c_str(), got.line, got.offset)) << where;
                    ASSERT_TRUE(skip.Open(got.path.c_str(), got.line)) << where;
                    EXPECT_EQ(NextLine(seek), NextLine(skip)) << where;
                }
            }
        }
}

TEST(ScriptIndex, ListsTheScriptFolderInItsOrder) {
    TempDir dir;
    dir.Write("scripts/a.shader", "x\n{\n}\n");
    dir.Write("scripts/b.shader", "y\n{\n}\nx\n{\n}\n");
    dir.Write("scripts/notes.txt", "z\n{\n}\n");
    ScriptIndex index;
    const Result plain = PlainSearch(plat::ListDirectory("scripts", "*.shader"), "x");
    const Result got = Indexed(index, "x");
    EXPECT_EQ(got.path, plain.path);
    EXPECT_EQ(got.line, plain.line);
    EXPECT_FALSE(index.Find("z"));
}

TEST(ScriptIndex, ReadsFilesOnlyAsFarAsTheNamesNeed) {
    TempDir dir;
    dir.Write("scripts/a.shader", "first\n{\n}\n");
    dir.Write("scripts/b.shader", "second\n{\n}\n");
    dir.Write("scripts/c.shader", "third\n{\n}\n");
    ScriptIndex index("scripts", {"a.shader", "b.shader", "c.shader"});
    EXPECT_EQ(index.FilesRead(), 0u);
    ASSERT_TRUE(index.Find("first"));
    EXPECT_EQ(index.FilesRead(), 1u);
    ASSERT_TRUE(index.Find("second"));
    EXPECT_EQ(index.FilesRead(), 2u);
    ASSERT_TRUE(index.Find("first"));
    EXPECT_EQ(index.FilesRead(), 2u);
    EXPECT_FALSE(index.Find("fourth"));
    EXPECT_EQ(index.FilesRead(), 3u);
    // Files read once: later changes are not seen by this index.
    dir.Write("scripts/a.shader", "fourth\n{\n}\n");
    EXPECT_FALSE(index.Find("fourth"));
}

}  // namespace
