// The pictures a definition names, as a load decodes them ahead: tokens with
// a picture extension, and the six images of each box of a skyParms line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shader/definition_pictures.h"

namespace {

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
