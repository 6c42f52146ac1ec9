// The pictures a definition names, as the look ahead of a load reads them
// to decode them before the parse loads them: in every layout of the
// script, and under the name the parse will look up; the six images of
// each box of a skyParms line.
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

std::vector<std::string> Box(const std::string& base) {
    std::vector<std::string> names;
    for (const char* side : {"rt", "lf", "dn", "up", "bk", "ft"}) names.push_back(base + "_" + side + ".tga");
    return names;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DefinitionPictures, SkyBoxesAreNamedAsTheirLoaderNamesThem) {
    struct Case {
        const char* label;
        std::string body;
        std::vector<std::string> names;
    } cases[] = {
        {"far box and a layer", "skyParms env/sky 512 -\n{\nmap env/clouds.tga\n}",
         Join(Box("env/sky"), {"env/clouds.tga"})},
        {"far and near boxes", "SKYPARMS env/far 128 env/near", Join(Box("env/far"), Box("env/near"))},
        {"no box", "skyParms - 256 -\n{\nmap a.jpg\n}", {"a.jpg"}},
        {"a height that is no box", "skyParms - env/tall -", {}},
        {"skyParms named as a stage image's argument", "{\nmap skyParms.tga\n}", {"skyParms.tga"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = "test/sky\n{\n" + c.body + "\n}\nother\n{\nmap b.tga\n}\n";
        std::vector<std::string> names;
        EXPECT_FALSE(script::DefinitionPictures(text, 0, names));
        EXPECT_EQ(names, c.names);
    }
    // The bound on the names holds for boxes too.
    std::vector<std::string> names;
    script::DefinitionPictures("s\n{\nskyParms env/far 128 env/near\n}\n", 0, names, 8);
    EXPECT_EQ(names.size(), 8u);
}

}  // namespace
