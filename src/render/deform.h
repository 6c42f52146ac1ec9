// Vertex deformations of shaders (deformVertexes), computed on the CPU for
// each frame a deformed face is drawn: the face's vertices are copied into
// FaceScratch, moved there, and the face is drawn from the copy.
//
//   wave      each vertex moves along its normal by the wave's value; the
//             phase grows by spread per unit of x + y + z (map file frame)
//   move      every vertex moves along the vector by the wave's value
//   bulge     each vertex moves along its normal by
//             height * sin(s * width + seconds * speed), s its base texture
//             coordinate
//   normal    each normal tilts by amplitude * (sin a, cos a, sin(a + 2 pi / 3))
//             with a = 2 pi (phase + frequency * seconds + spread * (x + y + z)),
//             and is made unit length again; positions stay
//   autosprite   each group of four vertices (a quad) turns about its centre
//             to lie parallel to the screen, its upright edge (the one
//             nearest to the World's up, else its first edge) along the
//             screen's up
//   autosprite2  each quad turns about its long axis to face the eye
// The waves are not clamped (WaveRaw). Deformations apply in script order,
// each to the result of the one before. Quads keep their vertex order, so a
// quad seen from its front stays seen from its front.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math.h"
#include "shader/shader.h"
#include "render/renderer.h"

class Face;

// The screen's right and up in the World's frame: the first two rows of the
// view matrix, made unit length. A brush model's offset moves the modelview
// matrix, never these rows.
struct ViewAxes {
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
};
ViewAxes ViewAxesOf(const Mat4& view);
// The axes of the frame being drawn, which DeformFace turns sprites to;
// World::Render sets them from its FrameView.
void SetFrameViewAxes(const ViewAxes& axes);

// Writes the count vertices at in, deformed for the time, to out.
void DeformVertices(const Shader& shader, const Vertex* in, size_t count, Vertex* out, uint32_t clock, const Vec3& eye,
                    const ViewAxes& axes);

// The face's vertices deformed by its shader into FaceScratch, or null when
// the shader has no deformation or the copy does not fit.
Vertex* DeformFace(const Shader& shader, const Face& face, uint32_t clock, const Vec3& eye);

// A vertex normal in the World's frame (the map stores normals in its own
// frame, z up).
inline Vec3 WorldNormal(const Vertex& v) { return Vec3(v.normal[0], v.normal[2], -v.normal[1]); }
