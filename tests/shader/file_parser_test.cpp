// The script line reader, the tokenizer and the definition search of one
// file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "shader/shader.h"
#include "world/world.h"
#include "support/temp_dir.h"

namespace {

using FileParser = Shader::FileParser;

// ReadLine once, then NextToken until it gives nothing; "-" stands for null.
std::vector<std::string> ReadTokens(FileParser& parser) {
    // ReadLine hands back the first token of the line it read, and NextToken carries on through
    // the same line, so a result such as {"cull", "none", "-"} mixes both calls. A line without
    // tokens and the end of the file both give {"-"}; tests that must tell them apart call
    // ReadLine themselves.
    std::vector<std::string> out;
    const char* t = parser.ReadLine();
    out.push_back(t ? t : "-");
    // Returning here keeps a tokenless line at one "-"; falling through would add a second one.
    if (!t) return out;
    while ((t = parser.NextToken()) != nullptr) out.push_back(t);
    out.push_back("-");
    return out;
}

TEST(FileParser, SplitsOneLineIntoTokens) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"cull none // both sides", {"cull", "none", "-"}},
        {"   \t// only a comment", {"-"}},
        {"", {"-"}},
        {" \t ", {"-"}},
        {"//cull none", {"-"}},
        {"map textures/a//b.tga", {"map", "textures/a//b.tga", "-"}},  // "//" inside a token is no comment
        {"blendfunc\tGL_ONE   GL_ZERO", {"blendfunc", "GL_ONE", "GL_ZERO", "-"}},
        {"tcMod scroll 1 2\r", {"tcMod", "scroll", "1", "2", "-"}},  // CR LF line end
        {"a\rb c", {"a", "-"}},                                      // a CR alone ends the line too
        {"{ // stage", {"{", "-"}},
        {"x //", {"x", "-"}},
        {"cull /* both sides */ none", {"cull", "none", "-"}},
        {"/* a */ map /* b */", {"map", "-"}},
        {"map a/*b*/c", {"map", "a/*b*/c", "-"}},  // "/*" inside a token opens no comment
        {"/* only a comment */", {"-"}},
        {"\xef\xbb\xbfsurfaceParm sky", {"surfaceParm", "sky", "-"}},  // byte-order mark
        {"cull\xc2\xa0none\xa0//x", {"cull", "none", "-"}},            // non-breaking spaces
        {"map t\xc3\xa0.tga", {"map", "t\xc3\xa0.tga", "-"}},          // U+00E0 is a letter
    };
    // Each case gets its own directory and parser, so neither file content nor comment state
    // passes from one case to the next.
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("s.shader", std::string(c.line) + "\n");
        FileParser parser;
        ASSERT_TRUE(parser.Open("s.shader", 1));
        EXPECT_EQ(ReadTokens(parser), c.tokens) << c.line;
        // One ReadLine call moves the counter by one, even when the line is blank or holds just a
        // comment. Such lines are reported as null and not skipped, which keeps Line() in step
        // with the file.
        EXPECT_EQ(parser.Line(), 1) << c.line;
    }
}

TEST(FileParser, LinesEndAtALineFeedACarriageReturnOrBoth) {
    TempDir dir;
    dir.Write("s.shader", "one\rtwo\r\nthree\n\rfive a\r\r\nseven");
    const std::vector<std::vector<std::string>> lines = {{"one", "-"},       {"two", "-"}, {"three", "-"}, {"-"},
                                                         {"five", "a", "-"}, {"-"},        {"seven", "-"}};
    FileParser parser;
    ASSERT_TRUE(parser.Open("s.shader", 1));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(ReadTokens(parser), lines[i]) << "line " << i + 1;
        EXPECT_EQ(parser.Line(), static_cast<int32_t>(i + 1));
    }
    // "seven" has no line end and is still delivered whole. The first read after it gives null; it
    // does not throw yet.
    EXPECT_EQ(parser.ReadLine(), nullptr);
    // Open counts the lines it skips the same way.
    for (int line : {2, 5, 7}) {
        // Starting at 5 lands on "five a" and at 7 on "seven", so the lone CR, CR LF and LF CR
        // before them must be counted in Open just as ReadLine counts them.
        FileParser at;
        ASSERT_TRUE(at.Open("s.shader", line));
        EXPECT_EQ(ReadTokens(at), lines[static_cast<size_t>(line - 1)]) << line;
    }
}

TEST(FileParser, BlockCommentsSpanLines) {
    TempDir dir;
    dir.Write("s.shader",
              "a /* one\n"
              "two { } // three\n"
              "four */ b\n"
              "/**/ c /*/ d\n"
              "*/ e\n");
    FileParser parser;
    ASSERT_TRUE(parser.Open("s.shader", 1));
    const std::vector<std::vector<std::string>> lines = {{"a", "-"}, {"-"}, {"b", "-"}, {"c", "-"}, {"e", "-"}};
    for (const auto& expected : lines) EXPECT_EQ(ReadTokens(parser), expected) << "line " << parser.Line();
    // Opening again starts outside every comment.
    dir.Write("s.shader", "/* open\nx\n");
    ASSERT_TRUE(parser.Open("s.shader", 2));
    EXPECT_EQ(ReadTokens(parser), (std::vector<std::string>{"x", "-"}));
}

// The end of the file is reported in two stages: the first read past the last line returns null,
// and the next one throws. A caller's loop can therefore stop on null, but must not keep reading
// after it.
TEST(FileParser, EndOfFileGivesNothingThenThrows) {
    // A final line feed does not begin a third line, so both texts must behave alike.
    for (const char* text : {"a\nb\n", "a\nb"}) {  // with and without a final line feed
        TempDir dir;
        dir.Write("s.shader", text);
        FileParser parser;
        ASSERT_TRUE(parser.Open("s.shader", 2));
        EXPECT_STREQ(parser.ReadLine(), "b");
        EXPECT_EQ(parser.ReadLine(), nullptr);
        // The read that finds the end is counted too, which gives 3 in a file of two lines.
        EXPECT_EQ(parser.Line(), 3);
        try {
            // The throw must come from this call; if it returns, the next statement records the
            // failure.
            parser.ReadLine();
            ADD_FAILURE() << "no throw at the end of the file";
        } catch (const ErrMsg& e) {
            EXPECT_EQ(e.Message(), "Error while loading shading file");
        }
        EXPECT_EQ(parser.NextToken(), nullptr);  // the queue was cleared
    }
}

// A parser that was never opened throws at the first read, with a message different from the one
// for the end of the file. NextToken does not throw in that state; it finds an empty queue and
// returns null.
TEST(FileParser, ReadWithoutFileThrows) {
    FileParser parser;
    try {
        parser.ReadLine();
        ADD_FAILURE() << "no throw";
    } catch (const ErrMsg& e) {
        EXPECT_EQ(e.Message(), "shader file not opened to be parsed");
    }
    EXPECT_EQ(parser.NextToken(), nullptr);
}

TEST(FileParser, OpenPositionsAtTheLine) {
    TempDir dir;
    dir.Write("s.shader", "one\ntwo\nthree\n");
    struct Case {
        int line;
        bool ok;
        const char* first;  // first token read after Open, when ok
        int counter;        // Line() after that read
        const char* log;
    } cases[] = {
        {0, true, "one", 1, ""},
        {1, true, "one", 1, ""},
        {3, true, "three", 3, ""},
        {4, true, nullptr, 4, ""},  // just past the last line: the read finds the end
        {5, false, nullptr, 0,
         "\n[World::Shader::FileParser::Open] Error while reading string at line 4 in file : s.shader"},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        FileParser parser;
        EXPECT_EQ(parser.Open("s.shader", c.line), c.ok) << c.line;
        EXPECT_EQ(cap.Text(), c.log) << c.line;
        // A failed Open leaves nothing to read, so first and counter are not used in that case.
        if (!c.ok) continue;
        const char* t = parser.ReadLine();
        // Null on either side becomes "(null)", so the case that expects the end of the file is
        // compared like the others.
        EXPECT_STREQ(t ? t : "(null)", c.first ? c.first : "(null)") << c.line;
        EXPECT_EQ(parser.Line(), c.counter) << c.line;
    }
}

TEST(FileParser, OpenFailuresAreLogged) {
    TempDir dir;
    dir.Write("long.shader", std::string(4096, 'x') + "\nname\n");
    struct Case {
        const char* path;
        int line;
        const char* log;
    } cases[] = {
        {"missing.shader", 1, "\n[World::Shader::FileParser::Open] failed to open file missing.shader"},
        // The lines skipped on the way hold at most 4095 characters.
        {"long.shader", 2,
         "\n[World::Shader::FileParser::Open] Error while reading string at line 1 in file : long.shader"},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        FileParser parser;
        EXPECT_FALSE(parser.Open(c.path, c.line));
        EXPECT_EQ(cap.Text(), c.log);
    }
    // A parser that could not open stays unusable but safe.
    FileParser parser;
    LogCapture cap;
    EXPECT_FALSE(parser.Open("missing.shader", 1));
    // After a failed Open, reading throws ErrMsg, as it does for a parser that was never opened.
    EXPECT_THROW(parser.ReadLine(), ErrMsg);
}

TEST(FileParser, LineLengthLimits) {
    // The tokenizer takes lines of up to 4094 characters; a longer line ends
    // the readable part of the file without reading past the buffer.
    struct Case {
        size_t length;
        bool read;
    } cases[] = {{4093, true}, {4094, true}, {4095, false}, {100000, false}};
    for (const Case& c : cases) {
        TempDir dir;
        // The line is a single token without spaces, so the length of what ReadLine returns equals
        // the length of the line.
        dir.Write("s.shader", std::string(c.length, 'q') + "\nnext\n");
        FileParser parser;
        ASSERT_TRUE(parser.Open("s.shader", 1));
        const char* t = parser.ReadLine();
        if (c.read) {
            ASSERT_NE(t, nullptr) << c.length;
            EXPECT_EQ(std::string(t).size(), c.length);
            // A line of the greatest length must be consumed together with its line feed, or the
            // next read would return a leftover piece and not "next".
            EXPECT_STREQ(parser.ReadLine(), "next");
        } else {
            EXPECT_EQ(t, nullptr) << c.length;
            // An overlong line acts like the end of the file: null first, then a throw. "next" is
            // never delivered.
            EXPECT_THROW(parser.ReadLine(), ErrMsg) << c.length;
        }
    }
}

TEST(FileParser, CubeFaceNames) {
    char names[6][FileParser::kCubeNameSize];
    ASSERT_TRUE(FileParser::ComputeTexCubeFilenames("env/space", names));
    // The position in the array is part of the contract: index 0 is "_lt" and index 5 is "_bk".
    const char* expected[6] = {"env/space_lt", "env/space_rt", "env/space_up",
                               "env/space_dn", "env/space_ft", "env/space_bk"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(names[i], expected[i]);

    // A base that just fits (4092 + "_xx" + terminator = 4096), one that does
    // not, and missing arguments.
    const std::string fits(4092, 'b'), tooLong(4093, 'b');
    EXPECT_TRUE(FileParser::ComputeTexCubeFilenames(fits.c_str(), names));
    // The last name is checked because it shows that the buffers are filled to the end. With 4093
    // characters the sum would be 4093 + 3 + 1 = 4097, one more than a buffer holds.
    EXPECT_EQ(std::string(names[5]), fits + "_bk");
    const char* kInvalid = "\n[World::Shader::FileParser::ComputeTexCubeFilenames] invalid parameter";
    {
        LogCapture cap;
        EXPECT_FALSE(FileParser::ComputeTexCubeFilenames(tooLong.c_str(), names));
        EXPECT_EQ(cap.Text(), kInvalid);
    }
    {
        LogCapture cap;
        EXPECT_FALSE(FileParser::ComputeTexCubeFilenames(nullptr, names));
        EXPECT_FALSE(FileParser::ComputeTexCubeFilenames("env/space", nullptr));
        // Each of the two rejected calls logs the message once, hence the text twice.
        EXPECT_EQ(cap.Text(), std::string(kInvalid) + kInvalid);
    }
}

TEST(Grep, FirstLineThatHeadsADefinitionOfTheName) {
    const std::string nbsp = "\xc2\xa0";
    struct Case {
        const char* label;
        std::string text;
        const char* name;
        int line;
    } cases[] = {
        {"header, \"{\" on the next line", "a\n{\n}\ntextures/b\n{\n}\n", "textures/b", 4},
        {"\"{\" on the header's line", "a {\n}\ntextures/b {\n}\n", "textures/b", 3},
        {"\"{\" glued to the name", "textures/b{\n}\n", "textures/b", 1},
        {"\"{\" after more tokens on the header's line", "textures/b x {\n}\n", "textures/b", 1},
        {"more tokens, \"{\" on the next line", "textures/b x\n{\n}\n", "textures/b", 1},
        {"blank and comment lines before the \"{\"", "textures/b\n\n// c\n/* c */\n{\n}\n", "textures/b", 1},
        {"no \"{\" after the name", "textures/b\nother\n{\n}\n", "textures/b", 0},
        {"argument on an earlier line", "x\n{\n editor_hint textures/b\n}\ntextures/b\n{\n}\n", "textures/b", 5},
        {"first token inside braces", "x\n{\ntextures/b\n{\n}\n}\ntextures/b\n{\n}\n", "textures/b", 7},
        {"braces on one line", "x { { map y } }\ntextures/b\n{\n}\n", "textures/b", 2},
        {"a stray \"}\" outside every brace", "}\ntextures/b\n{\n}\n", "textures/b", 2},
        {"the \"{\" itself is no name", "{\n}\n", "{", 0},
        {"inside a line comment", "// textures/b\n{\n}\ntextures/b\n{\n}\n", "textures/b", 4},
        {"inside a block comment over lines", "/* textures/b\n{\n}\n*/ textures/c\n{\n}\ntextures/b\n{\n}\n",
         "textures/b", 7},
        {"after a block comment on its line", "/* old */ textures/b\n{\n}\n", "textures/b", 1},
        {"case ignored", "Textures/B\n{\n}\n", "textures/b", 1},
        {"part of a token is no match", "textures/bb\n{\n}\ntextures/b.tga\n{\n}\n", "textures/b", 0},
        {"tab, CR and spaces separate", "\ttextures/b\r\n\r\n{\r\n}\r\n", "textures/b", 1},
        {"byte-order mark", "\xef\xbb\xbftextures/b\n{\n}\n", "textures/b", 1},
        {"non-breaking spaces", nbsp + "textures/b" + nbsp + "{\n}\n\xa0textures/c\xa0{\n}\n", "textures/c", 3},
        {"a lone A0 after a non-ASCII byte is part of the name", "textures/\xc3\xa0\n{\n}\n", "textures/\xc3\xa0", 1},
        {"absent", "a\n{\n}\n", "textures/b", 0},
        {"empty file", "", "textures/b", 0},
        {"last line without line feed", "a\n{\n}\ntextures/b {", "textures/b", 4},
        // Lines of up to 4095 characters are searched; a longer one ends the search.
        {"4095 characters", "textures/b" + std::string(4084, ' ') + "{\n}\n", "textures/b", 1},
        {"4096 characters", "textures/b" + std::string(4085, ' ') + "{\n}\n", "textures/b", 0},
        {"long line hides later lines", std::string(5000, 'z') + "\ntextures/b\n{\n}\n", "textures/b", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("s.shader", c.text);
        LogCapture cap;
        EXPECT_EQ(World::Grep("s.shader", c.name), c.line) << c.label;
        // Finding nothing is an ordinary result and must not be logged, nor must a search cut
        // short by a long line.
        EXPECT_EQ(cap.Text(), "") << c.label;
    }
}

TEST(Grep, MissingFile) {
    TempDir dir;
    LogCapture cap;
    // -1 keeps a file that cannot be opened apart from 0, a file without the definition.
    EXPECT_EQ(World::Grep("scripts/none.shader", "a"), -1);
    EXPECT_EQ(cap.Text(), "\n[World::Grep] shader file : \"scripts/none.shader\" cannot be opened");
}

}  // namespace
