// Scripts built to break the reader: lines far beyond the buffers, braces
// without names, long names and paths, stray bytes. Each must end in a log
// entry and a defined result, never a read or write outside a buffer (this
// suite also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_fixture.h"

namespace {

// A failed parse leaves two entries in this order: the parser's, with line and reason, then the
// loader's, with definition and file. Pass the bare file name, as "scripts/" is added here.
std::string Fatal(int line, const std::string& message, const std::string& name, const char* file) {
    return "\n[World::Shader::Parse] error at line " + std::to_string(line) + " : " + message +
           "\n[World::LoadShader] error while parsing \"" + name + "\" in file \"scripts/" + file + "\"";
}

struct HostileCase {
    const char* label;
    // A std::string can hold a NUL byte, but it must then be built with an explicit length, as in
    // the "bin" case with its 24 bytes.
    std::string script;
    std::string name;
    // Read together with the log: false with an empty log means not found, false with a Fatal text
    // means found but not parsed, and true with warnings means that bad lines did not stop the
    // load.
    bool bound;
    std::string log;  // the whole log of the look-up
};

TEST(HostileScripts, EndInALogEntryAndADefinedResult) {
    const std::string huge(100000, 'x');
    const std::string longName(300, 'n');
    const std::string longKeyword(4094, 'k');
    std::string deepBraces = "deep\n{\n";
    for (int i = 0; i < 20; ++i) deepBraces += "{\n";

    const HostileCase cases[] = {
        {"a very long line inside the definition", "long\n{\n\tcull back\n" + huge + "\n}\n", "long", false,
         Fatal(4, "Error while loading shading file", "long", "h.shader")},
        {"a very long line before the definition hides it", huge + "\nlong\n{\n}\n", "long", false, ""},
        {"a very long header line", huge + " long\n{\n}\n", "long", false, ""},
        {"a header line of 4095 characters is found but cannot be parsed", "edge" + std::string(4090, ' ') + "{\n}\n",
         "edge", false, Fatal(1, "Error while loading shading file", "edge", "h.shader")},
        // A brace names no definition.
        {"a file holding only \"{\"", "{\n", "{", false, ""},
        {"a file holding only \"{\" without a line feed", "{", "{", false, ""},
        {"\"{\" after \"{\" without end", deepBraces, "deep", false,
         Fatal(11, "Max level is reached ! (Max is 8)", "deep", "h.shader")},
        {"\"}\" as the name", "}\n{\n}\n", "}", false, ""},
        {"a header whose \"{\" never comes", "open\n", "open", false, ""},
        {"a block comment that never ends", "/* x\nhidden\n{\n}\n", "hidden", false, ""},
        {"a header at the end of the file", "end {", "end", false,
         Fatal(2, "Error while loading shading file", "end", "h.shader")},
        {"a header longer than the name buffer", longName + "\n{\n}\n", longName, true, ""},
        {"a keyword as long as a line can be", "k\n{\n\t{\n" + longKeyword + "\n\t}\n}\n", "k", true,
         "\n- WARNING - error at line 4 : unknown STAGE token : " + longKeyword},
        {"NUL and high bytes", std::string("bin\n{\n\tcull \0back\n\t\xff\xfe\n}\n", 24), "bin", true,
         "\n- WARNING - error at line 3 : too few parameters for function cull"
         "\n- WARNING - error at line 4 : unknown SHADER token : \xff\xfe"},
        {"only blank and comment lines", "\n\n// bin\n  \t\n", "bin", false, ""},
    };
    for (const HostileCase& c : cases) {
        ScriptFixture f;
        f.Script("h.shader", c.script);
        const Shader* shader = f.Load(c.name.c_str());
        EXPECT_EQ(shader != nullptr, c.bound) << c.label;
        // The whole log is compared, so an extra or repeated entry fails the case too.
        EXPECT_EQ(f.log, c.log) << c.label;
        if (shader) {
            // A length below kNameSize means that the terminator lies inside the buffer, even for
            // the name of 300 characters.
            EXPECT_LT(std::strlen(shader->name), Shader::kNameSize) << c.label;
            // The look-up uses the full name while the stored copy is cut to kNameSize - 1
            // characters; for short names substr returns the name unchanged.
            EXPECT_EQ(std::string(shader->name), c.name.substr(0, Shader::kNameSize - 1)) << c.label;
        }
    }
}

}  // namespace
