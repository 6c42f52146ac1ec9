// The picture names a shader definition mentions, read without parsing it:
// every token with a picture extension (Image::HasPictureExtension) from the
// definition's header line to the brace that closes it, and the six images
// of each box a skyParms line names (as ComputeSkyBoxFilenames names them). A loader uses them
// to decode ahead what the parse of the definition will load
// (image/decode_ahead.h); a name that the parse does not load costs only
// that work.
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
