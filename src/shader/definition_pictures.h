// The picture names a shader definition's stages load, read without parsing
// it: the argument of every map and clampMap and the frames of every animMap
// (light map and white image aside), from the definition's header line to
// the brace that closes it; a name written without a picture extension
// (Image::HasPictureExtension) as the ".tga" the parse looks up first. A
// loader uses them to decode ahead what the parse of the definition will
// load (image/decode_ahead.h); a name that the parse does not load costs
// only that work. The six images of each box a skyParms line names are
// kept too (as ComputeSkyBoxFilenames names them). Other picture names of the definition (an editor's image,
// most often the picture of the shader's own name) are left out: the parse
// never loads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// The names in the definition whose header line starts at offset in text,
// in their order, each as written. At most maxNames; a definition that
// does not close ends at the end of text. True when the definition, up to
// there, has an animMap directive: a stage whose frames make a volume.
bool DefinitionPictures(std::string_view text, int64_t offset, std::vector<std::string>& names, size_t maxNames = 64);

}  // namespace script
