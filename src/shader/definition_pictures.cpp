// DefinitionPictures: the definition's lines split as the parser splits
// them, braces counted, the image arguments of the stage directives kept.
#include "shader/definition_pictures.h"

#include "core/text.h"
#include "image/image.h"
#include "shader/script_lexer.h"
#include "shader/script_lines.h"
#include "shader/shader.h"

namespace script {

namespace {

// The frames an animMap line may name.
constexpr int kAnimFrames = 8;

}  // namespace

bool DefinitionPictures(std::string_view text, int64_t offset, std::vector<std::string>& names, size_t maxNames) {
    if (offset < 0 || static_cast<uint64_t>(offset) >= text.size()) return false;
    LineLexer lexer(true);
    int depth = 0;
    bool opened = false, closed = false, animated = false;
    // The image arguments still to come on the line: one after map and
    // clampMap, the frames after animMap's rate (skip: the rate). A name
    // without a picture extension is looked up as ".tga" is.
    int images = 0;
    bool skip = false;
    // The argument of a skyParms line the token is, from 1 (0: none): the
    // second and fourth name the far and the near box.
    int skyArg = 0;
    const char* at = text.data() + offset;
    const char* const end = text.data() + text.size();
    std::string token;
    while (at < end && !closed && names.size() < maxNames) {
        const char* const ends = LineEnd(at, end);
        const char* const stop = ends ? ends : end;
        images = 0;
        skyArg = 0;
        lexer.Split(at, static_cast<size_t>(stop - at), [&](const char* t, size_t length) {
            if (closed || names.size() >= maxNames) return;
            if (length == 1 && (t[0] == '{' || t[0] == '}')) {
                images = 0;
                if (t[0] == '{') {
                    ++depth;
                    opened = true;
                } else if (--depth <= 0 && opened) {
                    closed = true;
                }
                return;
            }
            if (!opened) {
                // The header's own "{" ("name{").
                if (t[length - 1] == '{') {
                    ++depth;
                    opened = true;
                }
                return;
            }
            if (skyArg > 0) {
                ++skyArg;
                token.assign(t, length);
                // The boxes of skyParms: six images each, named after the base.
                if ((skyArg == 2 || skyArg == 4) && token != "-" && token.find('\0') == std::string::npos)
                    for (const char* side : Shader::FileParser::kSkyBoxSuffixes)
                        if (names.size() < maxNames) names.push_back(token + "_" + side + ".tga");
                return;
            }
            if (EqualNoCase(t, length, "skyParms")) {
                skyArg = 1;
                images = 0;
                return;
            }
            if (EqualNoCase(t, length, "map") || EqualNoCase(t, length, "clampMap")) {
                images = 1;
                skip = false;
                return;
            }
            if (EqualNoCase(t, length, "animMap")) {
                animated = true;
                images = kAnimFrames;
                skip = true;
                return;
            }
            if (images == 0) return;
            if (skip) {
                skip = false;
                return;
            }
            --images;
            token.assign(t, length);
            if (token.find('\0') != std::string::npos || token[0] == '$') return;
            names.push_back(Image::HasPictureExtension(token.c_str()) ? token : token + ".tga");
        });
        at = ends ? ends + LineEndWidth(ends, end) : end;
    }
    return animated;
}

}  // namespace script
