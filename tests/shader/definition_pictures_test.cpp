// The pictures a definition names, as the look ahead of a load reads them
// to decode them before the parse loads them: in every layout of the
// script, and under the name the parse will look up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shader/definition_pictures.h"

namespace {

TEST(DefinitionPictures, NamesTheImagesTheStagesLoad) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* label;
        std::string text;
        Names names;
        bool animated;
    } cases[] = {
        {"one stage a line",
         "t\n{\n\t{\n\t\tmap a/b.tga\n\t}\n\t{\n\t\tclampMap a/c.png\n\t}\n}\nnext\n{\n\tmap x.tga\n}\n",
         {"a/b.tga", "a/c.png"},
         false},
        {"carriage returns alone", "t\r{\r\t{\r\t\tmap a/b.tga\r\t}\r}\rnext\r{\r\tmap x.tga\r}\r", {"a/b.tga"}, false},
        {"whole stages on one line",
         "t { { map a/b.jpg blendfunc add } { animMap 4 f/1.tga f/2.tga } }\nnext { }",
         {"a/b.jpg", "f/1.tga", "f/2.tga"},
         true},
        // The parse looks these up as texture names are: ".tga" first.
        {"names without an extension",
         "t {\r\n{ map a/flare }\r\n{ clampMap $lightmap }\r\n{ animMap 2 f/1 f/2 }\r\n}",
         {"a/flare.tga", "f/1.tga", "f/2.tga"},
         true},
        {"the header's \"{\" glued to the name",
         "t{\n{ map a/b.tga }\n{ map a/c.tga }\n}\nnext{ map x.tga }",
         {"a/b.tga", "a/c.tga"},
         false},
        // An editor's picture, often the one of the shader's own name, is
        // never loaded by the parse.
        {"other picture names", "t\n{\n\teditor_image t.tga\n\t{\n\t\tmap $lightmap\n\t}\n}\n", {}, false},
    };
    for (const Case& c : cases) {
        Names names;
        EXPECT_EQ(script::DefinitionPictures(c.text, 0, names), c.animated) << c.label;
        EXPECT_EQ(names, c.names) << c.label;
    }
}

}  // namespace
