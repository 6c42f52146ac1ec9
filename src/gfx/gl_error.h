// The text of an OpenGL error code, for log entries.
#pragma once

#include <GL/gl.h>

#include <ostream>

// Writes the GLU text of an OpenGL error code, then " (ErrNo " + the code in
// decimal + ")".
std::ostream& WriteGlError(std::ostream& os, GLenum code);
