// The fog volumes of a map and their fog passes (fog.h).
#include <algorithm>
#include <cmath>
#include <string>

#include <GL/gl.h>

#include "core/log.h"
#include "core/text.h"
#include "shader/shader.h"
#include "world/deform.h"
#include "world/face.h"
#include "world/face_scratch.h"
#include "world/fog.h"
#include "world/material.h"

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
const World::Shader* FogShader(const World& world, const bsp::HShader& effect) {
    const int32_t texture =
        effect.brush >= 0 && effect.brush < world.brushCount ? world.brushes[effect.brush].texture : -1;
    if (texture >= 0 && texture < world.materialCount) {
        const World::Shader* shader = world.materials[texture].GetShader();
        if (shader && shader->fog) return shader;
    }
    const std::string name(effect.name, strnlen(effect.name, sizeof effect.name));
    for (int32_t i = 0; i < world.materialCount; ++i) {
        const World::Shader* shader = world.materials[i].GetShader();
        if (shader && shader->fog && EqualNoCase(shader->name, name.c_str())) return shader;
    }
    return nullptr;
}

// Calls f(a, b, c) for each triangle the face draws, in its own winding.
template <typename TriangleFn>
void ForEachTriangle(const Face& face, TriangleFn&& f) {
    const Vertex* v = face.vertices;
    if (!v || face.count <= 0) return;
    switch (face.GetType()) {
        case Face::kPolygon: {
            // The triangles of the index run where there is one, as drawn.
            const Polygon& polygon = static_cast<const Polygon&>(face);
            if (polygon.indices) {
                for (int32_t k = 0; k + 2 < polygon.indexCount; k += 3)
                    f(v[polygon.indices[k]], v[polygon.indices[k + 1]], v[polygon.indices[k + 2]]);
            } else {
                for (int32_t i = 1; i + 1 < face.count; ++i) f(v[0], v[i], v[i + 1]);
            }
            break;
        }
        case Face::kPatch:
            for (int32_t k = 0; k + 2 < face.count; k += 3) f(v[k], v[k + 1], v[k + 2]);
            break;
        case Face::kMesh: {
            const int32_t* idx = static_cast<const Mesh&>(face).indices;
            if (!idx) break;
            // The loader checked that every index lands in the World's vertices.
            for (int32_t k = 0; k + 2 < face.count; k += 3) f(v[idx[k]], v[idx[k + 1]], v[idx[k + 2]]);
            break;
        }
        default: break;  // billboards draw nothing
    }
}

// Pieces along each edge of a triangle, so that its corners lie at most
// kStep apart.
int Cuts(const Vec3& a, const Vec3& b, const Vec3& c) {
    const float longest = std::max({(b - a).Length(), (c - b).Length(), (a - c).Length()});
    const int n = static_cast<int>(std::ceil(longest / FogVolumes::kStep));
    return std::clamp(n, 1, FogVolumes::kMaxCuts);
}

// Vertices of the face's cut triangles: cut when every triangle fits the
// budget so, else not cut.
size_t CutVertexCount(const Face& face, bool cut) {
    size_t count = 0;
    ForEachTriangle(face, [&](const Vertex& a, const Vertex& b, const Vertex& c) {
        const size_t n = cut ? static_cast<size_t>(Cuts(Position(a), Position(b), Position(c))) : 1;
        count += 3 * n * n;
    });
    return count;
}

}  // namespace

std::unique_ptr<FogVolumes> FogVolumes::Build(const World& world) {
    auto fog = std::make_unique<FogVolumes>();
    for (int32_t e = 0; e < world.hshaderCount; ++e) {
        // Records of other effects are not fog volumes.
        const bsp::HShader& effect = world.hshaders[e];
        const World::Shader* shader = FogShader(world, effect);
        if (!shader) continue;
        if (effect.brush < 0 || effect.brush >= world.brushCount) {
            LogFail("World::PrepareShaderFaces", "fog volume " + std::to_string(e) + " names brush " +
                                                     std::to_string(effect.brush) + ", which the map does not have");
            continue;
        }
        const Brush& brush = world.brushes[effect.brush];
        Volume v;
        // The loader checked every side's plane.
        for (int32_t k = 0; k < brush.brushSideCount; ++k)
            v.planes.push_back(world.planes[world.brushSides[brush.brushSide + k].plane]);
        v.box = CornersBox(v.planes);
        if (v.box.mins.x > v.box.maxs.x) continue;  // an open brush holds nothing
        v.color = shader->fogColor;
        v.distance = shader->fogDistance;
        fog->volumes_.push_back(std::move(v));
    }
    if (fog->volumes_.empty()) return nullptr;
    fog->eyeInside_.assign(fog->volumes_.size(), 0);
    fog->faceBoxes_.assign(static_cast<size_t>(world.faceCount), Empty());
    size_t most = 0;
    for (int32_t i = 0; i < world.faceCount; ++i) {
        const Face* face = world.faces[i];
        if (!face) continue;
        const size_t span = VertexSpan(*face);
        for (size_t k = 0; k < span; ++k) Extend(fog->faceBoxes_[static_cast<size_t>(i)], Position(face->vertices[k]));
        size_t count = CutVertexCount(*face, true);
        if (count > kMaxVertices) count = CutVertexCount(*face, false);
        most = std::max(most, count);
    }
    // Deformed faces may need more cuts than at rest: room for twice as many.
    fog->vertices_.resize(std::min(kMaxVertices, 2 * most + 96));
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
    for (size_t v = 0; v < volumes_.size(); ++v) {
        bool inside = true;
        for (const Plane& p : volumes_[v].planes) inside = inside && p.PlaneValue(eye) <= 0;
        eyeInside_[v] = inside;
    }
}

void FogVolumes::Apply(Face& face, int32_t index, uint32_t clock, const Vec3& eye) const {
    if (index < 0 || static_cast<size_t>(index) >= faceBoxes_.size()) return;
    Box seen = faceBoxes_[static_cast<size_t>(index)];
    if (seen.mins.x > seen.maxs.x) return;  // nothing drawn
    Extend(seen, eye);
    const World::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    bool deformedOnce = false;
    Vertex* deformed = nullptr;
    for (size_t v = 0; v < volumes_.size(); ++v) {
        if (!eyeInside_[v] && !Meet(seen, volumes_[v].box)) continue;
        // The pass covers the face as it was drawn.
        if (!deformedOnce && shader) deformed = DeformFace(*shader, face, clock, eye);
        deformedOnce = true;
        const VertexSwap swap(face, deformed ? deformed : face.vertices);
        Pass(face, volumes_[v], eye);
    }
}

void FogVolumes::Pass(Face& face, const Volume& volume, const Vec3& eye) const {
    // The cut triangles and their cover; a face cut more than the room
    // allows is cut less, and what still does not fit is left out.
    const bool cut = CutVertexCount(face, true) <= vertices_.size();
    const uint8_t r = static_cast<uint8_t>(volume.color.x * 255.0f + 0.5f);
    const uint8_t g = static_cast<uint8_t>(volume.color.y * 255.0f + 0.5f);
    const uint8_t b = static_cast<uint8_t>(volume.color.z * 255.0f + 0.5f);
    size_t count = 0;
    bool any = false;
    auto emit = [&](const Vec3& p) {
        FogVertex& v = vertices_[count++];
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        const float cover = std::min(1.0f, LengthInside(volume, eye, p) / volume.distance);
        v.color[0] = r;
        v.color[1] = g;
        v.color[2] = b;
        v.color[3] = static_cast<uint8_t>(cover * 255.0f + 0.5f);
        any = any || v.color[3] > 0;
    };
    ForEachTriangle(face, [&](const Vertex& va, const Vertex& vb, const Vertex& vc) {
        const Vec3 a = Position(va), ab = Position(vb) - a, ac = Position(vc) - a;
        const int n = cut ? Cuts(a, Position(vb), Position(vc)) : 1;
        if (count + 3 * static_cast<size_t>(n) * static_cast<size_t>(n) > vertices_.size()) return;
        const float step = 1.0f / static_cast<float>(n);
        auto at = [&](int i, int j) {
            return a + ab * (static_cast<float>(i) * step) + ac * (static_cast<float>(j) * step);
        };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i + j < n; ++i) {
                emit(at(i, j));
                emit(at(i + 1, j));
                emit(at(i, j + 1));
                if (i + j + 1 < n) {
                    emit(at(i + 1, j));
                    emit(at(i + 1, j + 1));
                    emit(at(i, j + 1));
                }
            }
    });
    if (!any || count == 0) return;

    const World::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    glPushAttrib(GL_ENABLE_BIT);
    if (shader && shader->cullMode == 0) glDisable(GL_CULL_FACE);
    if (shader && shader->cullMode != 0) glCullFace(shader->cullMode);
    // The cut triangles lie on the face but are rasterised apart from it:
    // pulled toward the eye, they pass the depth test everywhere on it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, shader && shader->polygonOffset ? -3.0f : -1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    constexpr GLsizei kStride = sizeof(FogVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, vertices_[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, vertices_[0].color);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glPopAttrib();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
