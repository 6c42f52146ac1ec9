// The fog volumes of a map and their fog passes (fog.h).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <GL/gl.h>

#include "core/log.h"
#include "core/text.h"
#include "gfx/gl_extensions.h"
#include "shader/shader.h"
#include "render/deform.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/face_scratch.h"
#include "render/fog.h"
#include "materials/material.h"
#include "render/static_geometry.h"

namespace {

using Box = FogVolumes::Box;

bool Meet(const Box& a, const Box& b) {
    return a.mins.x <= b.maxs.x && b.mins.x <= a.maxs.x && a.mins.y <= b.maxs.y && b.mins.y <= a.maxs.y &&
           a.mins.z <= b.maxs.z && b.mins.z <= a.maxs.z;
}

void Extend(Box& box, const Vec3& p) {
    box.mins = Vec3(std::min(box.mins.x, p.x), std::min(box.mins.y, p.y), std::min(box.mins.z, p.z));
    box.maxs = Vec3(std::max(box.maxs.x, p.x), std::max(box.maxs.y, p.y), std::max(box.maxs.z, p.z));
}

Box Empty() { return {Vec3(1e30f, 1e30f, 1e30f), Vec3(-1e30f, -1e30f, -1e30f)}; }

Vec3 Position(const Vertex& v) { return Vec3(v.position[0], v.position[1], v.position[2]); }

// The corners of a convex brush: every point where three of its planes meet
// and which lies inside all of them.
Box CornersBox(const std::vector<Plane>& planes) {
    Box box = Empty();
    const size_t n = planes.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                const Vec3 a = planes[i].Xyz(), b = planes[j].Xyz(), c = planes[k].Xyz();
                const Vec3 bc = Cross(b, c);
                const float det = Dot(a, bc);
                if (std::fabs(det) < 1e-6f) continue;
                const Vec3 p =
                    (bc * -planes[i].w + Cross(c, a) * -planes[j].w + Cross(a, b) * -planes[k].w) * (1.0f / det);
                bool inside = true;
                for (const Plane& q : planes) inside = inside && q.PlaneValue(p) <= 0.01f;
                if (inside) Extend(box, p);
            }
    return box;
}

// The fog shader of an effects record: its brush's material, else a
// material of the record's name.
const Renderer::Shader* FogShader(const Renderer& world, const bsp::HShader& effect) {
    const int32_t texture = effect.brush >= 0 && effect.brush < Count(world.level().brushes)
                                ? world.level().brushes[effect.brush].texture
                                : -1;
    if (texture >= 0 && texture < world.materials().materialCount) {
        const Renderer::Shader* shader = world.materials().materials[texture].GetShader();
        if (shader && shader->fog) return shader;
    }
    const std::string name(effect.name, strnlen(effect.name, sizeof effect.name));
    for (int32_t i = 0; i < world.materials().materialCount; ++i) {
        const Renderer::Shader* shader = world.materials().materials[i].GetShader();
        if (shader && shader->fog && EqualNoCase(shader->name, name.c_str())) return shader;
    }
    return nullptr;
}

}  // namespace

namespace {

// The face state a fog pass takes over from the face: 0 cull back, 1 cull
// front, 2 cull none; times two, plus one with the shader's polygon offset.
int StateOf(const Renderer::Shader* shader) {
    const int cull = !shader || shader->cullMode == GL_BACK ? 0 : shader->cullMode == 0 ? 2 : 1;
    return cull * 2 + (shader && shader->polygonOffset ? 1 : 0);
}

// The texel centres of a ramp lie at the ends of its range: the first
// column and row hold a depth and a fraction of 0, the last ones the end of
// the range; a coordinate c over the range is s = c (n - 1) / n + 0.5 / n.
constexpr float Inner(int n) { return static_cast<float>(n - 1) / static_cast<float>(n); }
constexpr float Half(int n) { return 0.5f / static_cast<float>(n); }

// Linear filtering without mipmaps, clamped at the edges: the ramps and the
// ratio's cube are looked up inside their range only.
void FilterLinearClamped(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A ramp: the cover min(1, depth x fraction(row)) of every texel.
template <typename Fraction>
GLuint MakeRamp(Fraction&& fraction) {
    std::vector<uint8_t> alpha(size_t{FogVolumes::kRampDepth} * FogVolumes::kRampRows);
    for (int j = 0; j < FogVolumes::kRampRows; ++j) {
        const float x = FogVolumes::kRampHeights * static_cast<float>(j) / (FogVolumes::kRampRows - 1);
        const float f = fraction(x);
        for (int i = 0; i < FogVolumes::kRampDepth; ++i) {
            const float depth = FogVolumes::kRampReach * static_cast<float>(i) / (FogVolumes::kRampDepth - 1);
            alpha[size_t(j) * FogVolumes::kRampDepth + size_t(i)] =
                static_cast<uint8_t>(std::min(1.0f, depth * f) * 255.0f + 0.5f);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, FogVolumes::kRampDepth, FogVolumes::kRampRows, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, alpha.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    FilterLinearClamped(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The distance to a point over its depth in front of the eye, a function of
// the direction alone: |d| / -d.z for a direction d of the eye's frame
// (1 straight ahead, growing toward the edges of the view), as a cube map
// of half of it (kRadialScale), up to 1. Texel (i, j) of a face lies at
// face coordinates (sc, tc) in -1..1; each face's direction from them
// follows OpenGL's cube-map faces, +X, -X, +Y, -Y, +Z, -Z in turn.
GLuint MakeRadialCube() {
    constexpr int n = FogVolumes::kRadialSize;
    std::vector<uint8_t> alpha(size_t{n} * n);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float sc = 2.0f * (static_cast<float>(i) + 0.5f) / n - 1.0f;
                const float tc = 2.0f * (static_cast<float>(j) + 0.5f) / n - 1.0f;
                const Vec3 d = face == 0   ? Vec3(1, -tc, -sc)
                               : face == 1 ? Vec3(-1, -tc, sc)
                               : face == 2 ? Vec3(sc, 1, tc)
                               : face == 3 ? Vec3(sc, -1, -tc)
                               : face == 4 ? Vec3(sc, -tc, 1)
                                           : Vec3(-sc, -tc, -1);
                // Behind the eye nothing is drawn.
                const float ratio = -d.z > 1e-3f ? d.Length() / -d.z : FogVolumes::kRadialScale;
                alpha[size_t(j) * n + size_t(i)] =
                    static_cast<uint8_t>(std::min(1.0f, ratio / FogVolumes::kRadialScale) * 255.0f + 0.5f);
            }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_ALPHA8, n, n, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, alpha.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    FilterLinearClamped(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return name;
}

// Unit 1 of a fog pass: the cover of unit 0 times the radial ratio of the
// fragment's direction (on), or back to the usual state (off). The ratio's
// cube map is looked up by the fragment's position in the eye's frame,
// generated from the planes of that frame (given under no view matrix).
void RadialUnit(GLuint cube, bool on) {
    glx::ActiveTexture(GL_TEXTURE1);
    const GLenum coords[3] = {GL_S, GL_T, GL_R};
    if (on) {
        glEnable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (int k = 0; k < 3; ++k) {
            const GLfloat plane[4] = {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f, 0.0f};
            glTexGeni(coords[k], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coords[k], GL_EYE_PLANE, plane);
            glEnable(GL_TEXTURE_GEN_S + static_cast<GLenum>(k));
        }
        glPopMatrix();
        // The colour as it comes, the cover times the ratio, scaled back.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, FogVolumes::kRadialScale);
    } else {
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (int k = 0; k < 3; ++k) glDisable(GL_TEXTURE_GEN_S + static_cast<GLenum>(k));
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glx::ActiveTexture(GL_TEXTURE0);
}

}  // namespace

FogVolumes::~FogVolumes() {
    if (ramps_[0] || ramps_[1]) glDeleteTextures(2, ramps_);
    if (radial_) glDeleteTextures(1, &radial_);
}

std::unique_ptr<FogVolumes> FogVolumes::Build(const Renderer& world) {
    auto fog = std::make_unique<FogVolumes>();
    for (int32_t e = 0; e < Count(world.level().hshaders); ++e) {
        // Records of other effects are not fog volumes.
        const bsp::HShader& effect = world.level().hshaders[e];
        const Renderer::Shader* shader = FogShader(world, effect);
        if (!shader) continue;
        if (effect.brush < 0 || effect.brush >= Count(world.level().brushes)) {
            LogFail("World::PrepareShaderFaces", "fog volume " + std::to_string(e) + " names brush " +
                                                     std::to_string(effect.brush) + ", which the map does not have");
            continue;
        }
        const Brush& brush = world.level().brushes[effect.brush];
        Volume v;
        // The loader checked every side's plane.
        for (int32_t k = 0; k < brush.brushSideCount; ++k)
            v.planes.push_back(world.level().planes[world.level().brushSides[brush.brushSide + k].plane]);
        v.box = CornersBox(v.planes);
        if (v.box.mins.x > v.box.maxs.x) continue;  // an open brush holds nothing
        // A side the brush does not have: its first.
        v.visibleSide = effect.side >= 0 && effect.side < brush.brushSideCount ? effect.side : 0;
        v.color = shader->fogColor;
        v.distance = shader->fogDistance > 0 ? shader->fogDistance : 1;
        fog->volumes_.push_back(std::move(v));
    }
    if (fog->volumes_.empty()) return nullptr;
    fog->frame_.assign(fog->volumes_.size(), Frame{});
    fog->faceBoxes_.assign(static_cast<size_t>(world.faceCount), Empty());
    for (int32_t i = 0; i < world.faceCount; ++i) {
        const Face* face = world.faces[i];
        if (!face) continue;
        const size_t span = VertexSpan(*face);
        for (size_t k = 0; k < span; ++k) Extend(fog->faceBoxes_[static_cast<size_t>(i)], Position(face->vertices[k]));
    }
    // Every face may be gathered for every volume in one frame.
    fog->gathered_.resize(fog->volumes_.size() * kStates);
    for (Gathered& g : fog->gathered_) {
        g.counts.assign(static_cast<size_t>(world.faceCount), 0);
        g.offsets.assign(static_cast<size_t>(world.faceCount), nullptr);
    }
    fog->ramps_[0] = MakeRamp([](float u) { return u / (1 + u); });
    fog->ramps_[1] = MakeRamp([](float w) { return 1 / (1 + w); });
    if (GlExtensions::Get().gl_version_1_3 && GlExtensions::Get().maxTextureUnits >= 2 && glx::ActiveTexture)
        fog->radial_ = MakeRadialCube();
    return fog;
}

float FogVolumes::LengthInside(const Volume& volume, const Vec3& a, const Vec3& b) {
    float enter = 0, leave = 1;
    for (const Plane& p : volume.planes) {
        const float va = p.PlaneValue(a), vb = p.PlaneValue(b);
        if (va > 0 && vb > 0) return 0;
        if (va <= 0 && vb <= 0) continue;
        const float t = va / (va - vb);
        if (va > 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter >= leave) return 0;
    }
    return (b - a).Length() * (leave - enter);
}

void FogVolumes::BeginFrame(const Vec3& eye) {
    // t counts the eye's distances to the plane over the ramp's rows.
    constexpr float kScale = Inner(kRampRows) / kRampHeights;
    for (size_t v = 0; v < volumes_.size(); ++v) {
        const Volume& volume = volumes_[v];
        Frame& f = frame_[v];
        size_t farthest = static_cast<size_t>(volume.visibleSide);
        float most = 0;
        for (size_t k = 0; k < volume.planes.size(); ++k) {
            const float value = volume.planes[k].PlaneValue(eye);
            if (value > most) {
                most = value;
                farthest = k;
            }
        }
        f.eyeInside = most <= 0;
        const Plane& p = volume.planes[farthest];
        // Outside: depths below the plane in eye heights above it; inside:
        // heights above it in eye depths below it (at least one unit).
        const float scale = f.eyeInside ? kScale / std::max(1.0f, -p.PlaneValue(eye)) : -kScale / most;
        f.t = Plane(p.x * scale, p.y * scale, p.z * scale, p.w * scale + Half(kRampRows));
    }
}

bool FogVolumes::Touches(int32_t index, size_t volume, const Vec3& eye) const {
    if (frame_[volume].eyeInside) return true;
    Box seen = faceBoxes_[static_cast<size_t>(index)];
    Extend(seen, eye);
    return Meet(seen, volumes_[volume].box);
}

void FogVolumes::SetUp(size_t volume, int state) const {
    const Volume& v = volumes_[volume];
    const Frame& f = frame_[volume];
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ramps_[f.eyeInside ? 1 : 0]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    // s: the depth in front of the eye, a plane of the eye's own frame, so
    // given under no view matrix; t: a plane of the World's frame, given
    // under the view matrix the World is drawn with.
    const float depth = Inner(kRampDepth) / (kRampReach * v.distance);
    const Plane s(0, 0, -depth, Half(kRampDepth));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTexGenfv(GL_S, GL_EYE_PLANE, s.Data());
    glPopMatrix();
    glTexGenfv(GL_T, GL_EYE_PLANE, f.t.Data());
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (radial_) RadialUnit(radial_, true);
    if (state / 2 == 2) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(state / 2 == 1 ? GL_FRONT : GL_BACK);
    }
    // Over a face pulled toward the eye, the same pull.
    if (state % 2) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4f(v.color.x, v.color.y, v.color.z, 1.0f);
}

void FogVolumes::TearDown() const {
    if (radial_) RadialUnit(radial_, false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void FogVolumes::Apply(Face& face, int32_t index, uint32_t clock, const Vec3& eye) {
    if (index < 0 || static_cast<size_t>(index) >= faceBoxes_.size()) return;
    const Box& box = faceBoxes_[static_cast<size_t>(index)];
    if (box.mins.x > box.maxs.x || face.GetType() == Face::kBillboard) return;  // nothing drawn
    const Renderer::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    bool deformedOnce = false;
    Vertex* deformed = nullptr;
    for (size_t v = 0; v < volumes_.size(); ++v) {
        if (!Touches(index, v, eye)) continue;
        // The pass covers the face as it was drawn.
        if (!deformedOnce && shader) deformed = DeformFace(*shader, face, clock, eye);
        deformedOnce = true;
        const VertexSwap swap(face, deformed ? deformed : face.vertices);
        SetUp(v, StateOf(shader));
        if (face.buffers) face.buffers->CountPasses(1);
        face.Draw(eye);
        TearDown();
    }
}

bool FogVolumes::FoggedTogether(const Face& face) {
    if (!face.buffers || face.bufferCount <= 0) return false;
    const Renderer::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    return !shader || (shader->deforms.empty() && !ShaderKeepsWalkPlace(*shader));
}

void FogVolumes::Gather(Face& face, int32_t index, uint32_t clock, const Vec3& eye) {
    const Renderer::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    if (!face.InBuffers() || !FoggedTogether(face) || index < 0 || static_cast<size_t>(index) >= faceBoxes_.size()) {
        Apply(face, index, clock, eye);
        return;
    }
    geometry_ = face.buffers;
    const int state = StateOf(shader);
    for (size_t v = 0; v < volumes_.size(); ++v) {
        if (!Touches(index, v, eye)) continue;
        Gathered& g = gathered_[v * kStates + static_cast<size_t>(state)];
        // Ranges that follow each other in the index buffer become one.
        if (g.ranges > 0 && face.bufferFirst == g.end) {
            g.counts[static_cast<size_t>(g.ranges - 1)] += face.bufferCount;
        } else {
            g.counts[static_cast<size_t>(g.ranges)] = face.bufferCount;
            g.offsets[static_cast<size_t>(g.ranges)] = StaticGeometry::IndexOffset(face.bufferFirst);
            ++g.ranges;
        }
        g.end = static_cast<int64_t>(face.bufferFirst) + face.bufferCount;
    }
}

void FogVolumes::DrawGathered() {
    if (!geometry_) return;
    for (size_t k = 0; k < gathered_.size(); ++k) {
        Gathered& g = gathered_[k];
        if (g.ranges == 0) continue;
        SetUp(k / kStates, static_cast<int>(k % kStates));
        glEnableClientState(GL_VERTEX_ARRAY);
        geometry_->BindVertices(true);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), StaticGeometry::FieldOffset(offsetof(Vertex, position)));
        geometry_->BindVertices(false);
        geometry_->CountPasses(1);
        geometry_->DrawRanges(g.counts.data(), g.offsets.data(), g.ranges);
        glDisableClientState(GL_VERTEX_ARRAY);
        TearDown();
        g.ranges = 0;
        g.end = -1;
    }
    geometry_ = nullptr;
}
