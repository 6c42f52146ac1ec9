// The binding of a parsed shader: the images its stages and sky boxes name
// (shader/shader.h: StageImage, farBoxName, nearBoxName) looked up in the
// game data and made into textures, with a load's context or none.
#pragma once

#include "image/load_context.h"

class Shader;

// Runs the shader's steps in script order: writes the entries the parse
// kept (Shader::ParseLog::kHold) up to each step, then makes the step's
// images, logging what fails as the parse logs a bad line ("- WARNING -
// error at line N : ..."). A stage one of whose images cannot be loaded is
// dropped at its end, with an entry; a sky box none of whose images the
// game data hold is not made. The steps and the kept entries are spent.
void BindShader(Shader& shader, const LoadContext& context);
