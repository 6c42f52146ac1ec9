// Display lists of the faces that need no shader: each is compiled once
// with the face's default drawing (light map and plain texture), so that the
// renderer drawing face by face draws it with one glCallList. Face i's list
// is displayListBase + i; faces that cannot be listed leave their list
// empty. Frames from the static buffers draw such faces from the buffers,
// so a load compiles the lists only when its frames cannot use them; a
// World switched to face-by-face frames later compiles them in the first
// such frame, once. Without lists, a face is drawn as its list would.
#include <string>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "core/log.h"
#include "render/face.h"
#include "render/renderer.h"

void Renderer::ComputeFacesList() {
    displayListBase = faceCount > 0 ? glGenLists(faceCount) : 0;
    if (displayListBase == 0)
        throw ErrMsg("[World::ComputeFacesList] cannot generate a list of " + std::to_string(faceCount) +
                     " contiguous id");
    const Vec3 origin(0, 0, 0);
    Face::untexturedGrey = FrameDarkening();  // held by the lists
    for (int32_t i = 0; i < faceCount; ++i) {
        Face* face = faces[i];
        if (!face || !face->IsListable()) continue;
        glNewList(displayListBase + static_cast<GLuint>(i), GL_COMPILE);
        face->DrawDefault(origin);
        glEndList();
    }
}

void Renderer::PrepareFacesLists() {
    if (displayListBase != 0 || facesListsTried || faceCount < 1) return;
    facesListsTried = true;
    try {
        ComputeFacesList();
    } catch (const ErrMsg& e) {
        LogEntry(e.Message());
    }
}
