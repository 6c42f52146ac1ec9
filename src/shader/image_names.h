// Image names of the scripts are compared without regard to case: a stage
// that names "textures/Base/Wall.TGA" loads "textures/base/wall.tga" when
// only that file exists, as scripts written on systems that ignore case
// expect.
#pragma once

#include <string>

namespace script {

// The path of an existing file whose name equals path, folder by folder,
// without regard to ASCII case; the path exactly as given when that file
// exists or when no file matches (the loader then reports it missing).
// Reads folder listings only when the exact path does not exist.
std::string FindImage(const char* path);

// The file of a picture a script names: through the game data under its own
// and the other picture extensions (Image::FindFile), else, for a loose
// file, under a name that differs from it only by case. A name without a
// picture extension names its file as it is or, as a texture name does, a
// ".tga", ".jpg" or ".png". False, with found = path, when none has it.
bool FindPicture(const char* path, std::string& found);

}  // namespace script
