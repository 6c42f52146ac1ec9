// OpenGL error codes as the texts the log shows.
#include "gfx/gl_error.h"

#include <GL/glu.h>

std::ostream& WriteGlError(std::ostream& os, GLenum code) {
    const GLubyte* text = gluErrorString(code);
    os << (text ? reinterpret_cast<const char*>(text) : "unknown error") << " (ErrNo " << code << ")";
    return os;
}
