// The hidden volumes: the brushes that are solid or active but never drawn
// (player clips, monster clips, the brush models of trigger entities) and
// the sides whose surface is hidden (no-draw), as translucent polygons in a
// colour per kind. Each brush side's polygon is made from the brush's
// planes the first time the volumes are shown: a large square on the side's
// plane, cut by every other plane of the brush.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "shader/shader.h"
#include "render/map_tools.h"
#include "materials/material.h"
#include "render/renderer.h"

namespace {

// Corners a polygon can have: a square cut by this many planes gains at
// most one corner per plane; sides past it are left out.
constexpr int kMaxCorners = 64;
constexpr float kHalfExtent = 131072.0f;
constexpr float kOpacity = 0.35f;

struct Corners {
    Vec3 p[kMaxCorners];
    int n = 0;
};

// Keeps the part of in behind the plane (PlaneValue <= 0); false when too
// many corners would result.
bool Cut(const Corners& in, const Plane& plane, Corners& out) {
    out.n = 0;
    for (int k = 0; k < in.n; ++k) {
        const Vec3& a = in.p[k];
        const Vec3& b = in.p[(k + 1) % in.n];
        const float da = plane.PlaneValue(a);
        const float db = plane.PlaneValue(b);
        if (da <= 0) {
            if (out.n >= kMaxCorners) return false;
            out.p[out.n++] = a;
        }
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            if (out.n >= kMaxCorners) return false;
            out.p[out.n++] = a + (b - a) * (da / (da - db));
        }
    }
    return true;
}

// The polygon of side `side` of the brush, or false.
bool SidePolygon(const Renderer& w, const Brush& brush, int32_t side, Corners& result) {
    const Plane& plane = w.level().planes[w.level().brushSides[side].plane];
    const Vec3 n(plane.x, plane.y, plane.z);
    const float length = n.Length();
    if (!(length > 0.5f)) return false;
    const Vec3 centre = n * (-plane.w / (length * length));
    const Vec3 helper = std::fabs(n.y) < 0.9f * length ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 u = Cross(n, helper);
    u = u * (kHalfExtent / u.Length());
    Vec3 v = Cross(n, u);
    v = v * (kHalfExtent / v.Length());
    Corners a, b;
    a.n = 4;
    a.p[0] = centre - u - v;
    a.p[1] = centre + u - v;
    a.p[2] = centre + u + v;
    a.p[3] = centre - u + v;
    Corners* in = &a;
    Corners* out = &b;
    for (int32_t k = brush.brushSide; k < brush.brushSide + brush.brushSideCount; ++k) {
        if (k == side) continue;
        const int32_t p = w.level().brushSides[k].plane;
        if (p < 0 || p >= Count(w.level().planes)) continue;
        if (!Cut(*in, w.level().planes[p], *out)) return false;
        std::swap(in, out);
        if (in->n < 3) return false;
    }
    result = *in;
    return true;
}

const Material* MaterialOf(const Renderer& w, int32_t texture) {
    return texture >= 0 && texture < w.materials().materialCount ? &w.materials().materials[texture] : nullptr;
}

bool HiddenSurface(const Material* m) {
    if (!m) return false;
    if (m->IsNoDraw()) return true;
    const Renderer::Shader* shader = m->GetShader();
    return shader && (shader->surfaceFlags & Renderer::Shader::kNoDraw);
}

void AddPolygon(MapTools& tools, const Corners& c, HiddenKind kind, const Vec3& origin) {
    HiddenPolygon polygon;
    polygon.first = static_cast<int32_t>(tools.volumeVertices.size());
    polygon.count = c.n;
    polygon.kind = kind;
    polygon.origin = origin;
    tools.volumeVertices.insert(tools.volumeVertices.end(), c.p, c.p + c.n);
    tools.volumePolygons.push_back(polygon);
}

// Every side of a brush of the kind, or only its hidden sides (kind none).
void AddBrush(Renderer& w, int32_t index, const HiddenKind* kind, const Vec3& origin) {
    const Brush& brush = w.level().brushes[index];
    if (brush.brushSide < 0 || brush.brushSideCount < 0 ||
        static_cast<int64_t>(brush.brushSide) + brush.brushSideCount > Count(w.level().brushSides))
        return;
    for (int32_t side = brush.brushSide; side < brush.brushSide + brush.brushSideCount; ++side) {
        const int32_t p = w.level().brushSides[side].plane;
        if (p < 0 || p >= Count(w.level().planes)) continue;
        if (!kind && !HiddenSurface(MaterialOf(w, w.level().brushSides[side].texture))) continue;
        Corners c;
        if (SidePolygon(w, brush, side, c)) AddPolygon(w.tools, c, kind ? *kind : HiddenKind::kNoDraw, origin);
    }
}

Vec3 KindColour(HiddenKind kind) {
    switch (kind) {
        case HiddenKind::kPlayerClip: return {1.0f, 0.0f, 1.0f};
        case HiddenKind::kMonsterClip: return {1.0f, 0.5f, 0.0f};
        case HiddenKind::kTrigger: return {0.0f, 1.0f, 0.0f};
        case HiddenKind::kNoDraw: return {0.3f, 0.5f, 1.0f};
    }
    return {1, 1, 1};
}

}  // namespace

void BuildHiddenVolumes(Renderer& w) {
    MapTools& tools = w.tools;
    tools.volumesBuilt = true;
    tools.volumeVertices.clear();
    tools.volumePolygons.clear();
    const bool models = w.level().modelBrushes.Size() > 0;
    for (int32_t i = 0; i < Count(w.level().brushes); ++i) {
        if (models && w.level().modelBrushes.IsSet(i)) continue;
        const Material* m = MaterialOf(w, w.level().brushes[i].texture);
        const int32_t contents = m ? m->contents : 0;
        HiddenKind kind = HiddenKind::kPlayerClip;
        if (contents & kContentsPlayerClip)
            kind = HiddenKind::kPlayerClip;
        else if (contents & kContentsMonsterClip)
            kind = HiddenKind::kMonsterClip;
        else {
            AddBrush(w, i, nullptr, Vec3(0, 0, 0));
            continue;
        }
        AddBrush(w, i, &kind, Vec3(0, 0, 0));
    }
    const HiddenKind trigger = HiddenKind::kTrigger;
    for (const BrushModel& model : w.level().brushModels) {
        bool isTrigger = false;
        for (int32_t n : w.level().entities.triggerModels) isTrigger = isTrigger || n == model.model;
        for (int32_t i = model.firstBrush; i < model.firstBrush + model.brushCount; ++i)
            AddBrush(w, i, isTrigger ? &trigger : nullptr, model.origin);
    }
}

void DrawHiddenVolumes(Renderer& w) {
    MapTools& tools = w.tools;
    if (!tools.volumesBuilt) BuildHiddenVolumes(w);
    const float darkening = w.FrameDarkening();
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    for (const HiddenPolygon& polygon : tools.volumePolygons) {
        const Vec3 c = KindColour(polygon.kind) * darkening;
        glColor4f(c.x, c.y, c.z, kOpacity);
        glPushMatrix();
        glTranslatef(polygon.origin.x, polygon.origin.y, polygon.origin.z);
        glBegin(GL_POLYGON);
        for (int32_t k = 0; k < polygon.count; ++k) {
            const Vec3& p = tools.volumeVertices[static_cast<size_t>(polygon.first + k)];
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        glPopMatrix();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_CULL_FACE);
}
