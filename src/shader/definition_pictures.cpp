// DefinitionPictures: the definition's lines split as the parser splits
// them, braces counted, picture names kept.
#include "shader/definition_pictures.h"

#include <algorithm>

#include "core/text.h"
#include "image/image.h"
#include "shader/script_lexer.h"
#include "shader/shader.h"

namespace script {

bool DefinitionPictures(std::string_view text, int64_t offset, std::vector<std::string>& names, size_t maxNames) {
    if (offset < 0 || static_cast<uint64_t>(offset) >= text.size()) return false;
    LineLexer lexer(true);
    int depth = 0;
    bool opened = false, closed = false, animated = false;
    size_t at = static_cast<size_t>(offset);
    std::string token;
    while (at < text.size() && !closed && names.size() < maxNames) {
        const size_t end = std::min(text.find('\n', at), text.size());
        int skyArg = 0;  // the argument of a skyParms line the token is, from 1
        lexer.Split(text.data() + at, end - at, [&](const char* t, size_t length) {
            if (closed || names.size() >= maxNames) return;
            if (length == 1 && t[0] == '{') {
                ++depth;
                opened = true;
            } else if (length == 1 && t[0] == '}') {
                if (--depth <= 0 && opened) closed = true;
            } else if (opened) {
                if (EqualNoCase(t, length, "animMap")) animated = true;
                token.assign(t, length);
                if (skyArg > 0) ++skyArg;
                if (skyArg == 0 && EqualNoCase(t, length, "skyParms")) skyArg = 1;
                // The boxes of skyParms: six images each, named after the base.
                if ((skyArg == 2 || skyArg == 4) && token != "-" && token.find('\0') == std::string::npos) {
                    for (const char* side : Shader::FileParser::kSkyBoxSuffixes)
                        if (names.size() < maxNames) names.push_back(token + "_" + side + ".tga");
                    return;
                }
                if (token.find('\0') == std::string::npos && Image::HasPictureExtension(token.c_str()))
                    names.push_back(token);
            }
        });
        at = end + 1;
    }
    return animated;
}

}  // namespace script
