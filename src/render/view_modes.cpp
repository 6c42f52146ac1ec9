// The view modes other than the normal picture, each a pass over the faces
// the frame drew, made after everything else: their triangles outlined in a
// colour per kind of face, over the picture; or the picture made again from
// the light maps alone, from the textures alone at their own brightness, or
// from the textures tinted by how each bound (script, image, nothing).
//
// The pass redraws the faces from memory with the plain fixed-function
// units, so that the renderer's own paths (display lists, batches, stages)
// need no knowledge of the modes. The colours are drawn darker by the
// frame's factor, which the finished frame then undoes.
#include <GL/gl.h>

#include "image/tex2d.h"
#include "shader/shader.h"
#include "render/face.h"
#include "render/map_tools.h"
#include "materials/material.h"
#include "render/renderer.h"

namespace {

// Faces drawn by the normal frame that a mode shows again: not the hidden
// ones, not the sky's (the sky stays as drawn).
bool Shown(const Face& face) {
    if (!face.material) return true;
    if (face.material->IsNoDraw()) return false;
    const Renderer::Shader* shader = face.material->GetShader();
    return !shader || (!(shader->surfaceFlags & Renderer::Shader::kNoDraw) && !shader->IsSky());
}

// Calls draw(face, eye as the face sees it) for every face the frame drew,
// brush models' faces where their models stand.
template <typename Draw>
void ForEachDrawnFace(Renderer& w, const Vec3& eye, Draw&& draw) {
    auto drawn = [&w](int32_t i) { return w.faces[i] && (w.drawnSet.IsSet(i) || w.deferredSet.IsSet(i)); };
    const bool models = w.level().modelFaces.Size() > 0;
    for (int32_t i = 0; i < w.faceCount; ++i)
        if (!(models && w.level().modelFaces.IsSet(i)) && drawn(i) && Shown(*w.faces[i])) draw(*w.faces[i], eye);
    for (const BrushModel& model : w.level().brushModels) {
        glPushMatrix();
        glTranslatef(model.origin.x, model.origin.y, model.origin.z);
        for (int32_t i = model.firstFace; i < model.firstFace + model.faceCount; ++i)
            if (drawn(i) && Shown(*w.faces[i])) draw(*w.faces[i], eye - model.origin);
        glPopMatrix();
    }
}

Vec3 KindColour(int32_t type) {
    switch (type) {
        case Face::kPolygon: return {1.0f, 1.0f, 0.0f};
        case Face::kPatch: return {0.0f, 1.0f, 1.0f};
        case Face::kMesh: return {1.0f, 0.0f, 1.0f};
        default: return {1.0f, 0.5f, 0.0f};  // billboards
    }
}

// The tint of the texture-binding mode: a script, an image, nothing.
Vec3 BindingTint(const Face& face) {
    const int32_t type = face.material ? face.material->Type() : Material::kUnbound;
    if (type == Material::kShader) return {0.3f, 1.0f, 0.3f};
    if (type == Material::kTexture) return {0.3f, 0.6f, 1.0f};
    return {1.0f, 0.0f, 0.0f};
}

// The face's own picture: its image, or its script's first stage with one
// (not the light map).
Texture* FaceTexture(const Face& face) {
    if (!face.material) return nullptr;
    if (Tex2D* texture = face.material->GetTexture()) return texture;
    if (const Renderer::Shader* shader = face.material->GetShader())
        for (const auto& stage : shader->stages)
            if (stage && stage->map && !(stage->flags & Stage::kLightmap)) return stage->map.get();
    return nullptr;
}

void Colour(const Vec3& c, float darkening) { glColor3f(c.x * darkening, c.y * darkening, c.z * darkening); }

void DrawWireframe(Renderer& w, const Vec3& eye, float darkening) {
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    ForEachDrawnFace(w, eye, [darkening](Face& face, const Vec3& faceEye) {
        Colour(KindColour(face.GetType()), darkening);
        face.Draw(faceEye);
    });
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_TRUE);
}

// One face with one picture on unit 0 (or none), modulated by colour.
void DrawWith(Face& face, const Vec3& eye, Texture* texture, bool lightmapCoords, const Vec3& colour, float darkening) {
    if (texture) {
        if (lightmapCoords)
            face.LightmapCoordArray(true, 0);
        else
            face.TexCoordArray(true, 0);
        texture->Use(true, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    Colour(colour, darkening);
    face.Draw(eye);
    if (texture) {
        texture->Use(false, 0);
        if (lightmapCoords)
            face.LightmapCoordArray(false, 0);
        else
            face.TexCoordArray(false, 0);
    }
}

void DrawAgain(Renderer& w, const Vec3& eye, ViewMode mode, float darkening) {
    // A picture of its own: the faces again over a cleared depth, opaque.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    ForEachDrawnFace(w, eye, [mode, darkening](Face& face, const Vec3& faceEye) {
        const Vec3 white(1, 1, 1);
        switch (mode) {
            case ViewMode::kLightmaps:
                // The light map as it lights a white wall; a face without
                // one shows white.
                DrawWith(face, faceEye, face.lightmap, true, white, face.lightmap ? 1.0f : darkening);
                break;
            case ViewMode::kTextures: DrawWith(face, faceEye, FaceTexture(face), false, white, darkening); break;
            default: DrawWith(face, faceEye, FaceTexture(face), false, BindingTint(face), darkening); break;
        }
    });
}

}  // namespace

const char* ViewModeName(ViewMode mode) {
    switch (mode) {
        case ViewMode::kNormal: return "normal view";
        case ViewMode::kWireframe: return "wireframe";
        case ViewMode::kLightmaps: return "light maps alone";
        case ViewMode::kTextures: return "textures alone";
        case ViewMode::kBindings: return "texture bindings: green script, blue image, red missing";
    }
    return "normal view";
}

ViewMode NextViewMode(ViewMode mode) {
    return static_cast<ViewMode>((static_cast<int32_t>(mode) + 1) % kViewModeCount);
}

void DrawViewMode(Renderer& world, const Vec3& eye) {
    const ViewMode mode = world.tools.viewMode;
    if (mode == ViewMode::kNormal) return;
    const float darkening = world.FrameDarkening();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    if (mode == ViewMode::kWireframe)
        DrawWireframe(world, eye, darkening);
    else
        DrawAgain(world, eye, mode, darkening);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_CULL_FACE);
}
