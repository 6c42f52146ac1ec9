// Patch tessellation: every curved face is cut into 3 x 3 Bezier pieces that
// share their border rows and columns, and each piece into kPatchLevel x
// kPatchLevel cells of two triangles, written once at load time into one
// shared array in lump order. From then on a patch draws like any other face.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/err_msg.h"
#include "core/worker_pool.h"
#include "render/bezier.h"
#include "render/face.h"
#include "render/renderer.h"

namespace {

// A vertex colour as four floats, so that it can be evaluated like the other
// fields. The generated colour follows the control points' colours, so shader
// stages that use vertex colours see the patch as its author coloured it.
struct Rgba {
    float c[4] = {0, 0, 0, 0};
    Rgba& operator+=(const Rgba& b) {
        for (int i = 0; i < 4; ++i) c[i] += b.c[i];
        return *this;
    }
};
Rgba operator*(const Rgba& a, float s) {
    Rgba r;
    for (int i = 0; i < 4; ++i) r.c[i] = a.c[i] * s;
    return r;
}

uint8_t ToByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

// The four evaluators of one piece, over local copies of its 3 x 3 controls.
struct Piece {
    Vec3 position[9];
    Vec2 texCoord[9];
    Vec2 lightmapCoord[9];
    Rgba color[9];

    Vertex At(float u, float v) const {
        const Vec3 p = BezierSurface<Vec3>(position, 3, 3).Evaluate(u, v);
        const Vec2 t = BezierSurface<Vec2>(texCoord, 3, 3).Evaluate(u, v);
        const Vec2 l = BezierSurface<Vec2>(lightmapCoord, 3, 3).Evaluate(u, v);
        const Rgba c = BezierSurface<Rgba>(color, 3, 3).Evaluate(u, v);
        Vertex out{};
        out.position[0] = p.x;
        out.position[1] = p.y;
        out.position[2] = p.z;
        out.texCoord[0] = t.x;
        out.texCoord[1] = t.y;
        out.lightmapCoord[0] = l.x;
        out.lightmapCoord[1] = l.y;
        for (int i = 0; i < 4; ++i) out.color[i] = ToByte(c.c[i]);
        return out;  // normal (0, 0, 0)
    }
};

}  // namespace

int64_t Patch::ExpectedVertexCount() const {
    const int64_t level = Renderer::kPatchLevel;
    const int64_t n =
        6 * level * level * ((static_cast<int64_t>(size[0]) - 1) / 2) * ((static_cast<int64_t>(size[1]) - 1) / 2);
    return n > 0 ? n : 0;
}

bool Patch::HasValidGrid() const {
    const int32_t w = size[0], h = size[1];
    if (w < 0 || h < 0) return false;
    if (static_cast<int64_t>(w) * h > controlPointCount) return false;
    if (w > 1 && h > 1 && (w % 2 == 0 || h % 2 == 0)) return false;
    return true;
}

int32_t Patch::Tessellate(Vertex* out) {
    vertices = out;
    count = 0;
    if (!out || !controlPoints || !HasValidGrid()) return 0;

    const int32_t w = size[0], h = size[1];
    const int level = Renderer::kPatchLevel;
    const float step = 1.0f / static_cast<float>(level);
    Piece piece;
    for (int32_t y0 = 0; y0 < h - 1; y0 += 2) {
        for (int32_t x0 = 0; x0 < w - 1; x0 += 2) {
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const Vertex& cp = controlPoints[static_cast<int64_t>(y0 + j) * w + x0 + i];
                    const int k = j * 3 + i;
                    piece.position[k] = Vec3(cp.position[0], cp.position[1], cp.position[2]);
                    piece.texCoord[k] = Vec2(cp.texCoord[0], cp.texCoord[1]);
                    piece.lightmapCoord[k] = Vec2(cp.lightmapCoord[0], cp.lightmapCoord[1]);
                    for (int c = 0; c < 4; ++c) piece.color[k].c[c] = cp.color[c];
                }
            }
            float t0 = 0;
            for (int row = 0; row < level; ++row) {
                const float t1 = t0 + step;
                Vertex c0 = piece.At(0, t0);
                Vertex c1 = piece.At(0, t1);
                float u = step;
                for (int cell = 0; cell < level; ++cell) {
                    const Vertex q0 = c0;
                    const Vertex q1 = c1;
                    c0 = piece.At(u, t0);
                    c1 = piece.At(u, t1);
                    out[count++] = q0;
                    out[count++] = q1;
                    out[count++] = c0;
                    out[count++] = c1;
                    out[count++] = c0;
                    out[count++] = q1;
                    u += step;
                    if (u > 1.0f) u = 1.0f;
                }
                t0 = t1;
                if (t0 > 1.0f) t0 = 1.0f;
            }
        }
    }
    return count;
}

void Renderer::ComputePatchs() {
    try {
        // A map whose patches each own their control points needs fewer than
        // 54 generated vertices per control point; a larger total can only
        // come from patches sharing (or overlapping) control points, and is
        // refused before anything is allocated.
        const int64_t limit = 54 * static_cast<int64_t>(Count(level_.vertices));
        int64_t total = 0;
        for (int32_t i = 0; i < patchCount; ++i) {
            total += patches[i].ExpectedVertexCount();
            if (total > limit || total > INT32_MAX) throw ErrMsg("cannot allocate Patch vertices");
        }
        patchVertices.reset();
        patchVertexCount = 0;
        if (total > 0) {
            try {
                patchVertices.reset(new Vertex[static_cast<size_t>(total)]());
            } catch (const std::bad_alloc&) {
                throw ErrMsg("cannot allocate Patch vertices");
            }
            patchVertexCount = static_cast<int32_t>(total);
        }

        // Each patch has its place in the array, in lump order, and is
        // tessellated there on the load threads.
        std::vector<int64_t> at(static_cast<size_t>(patchCount));
        int64_t next = 0;
        for (int32_t i = 0; i < patchCount; ++i) {
            // An even size would start a piece outside the patch: refuse it
            // before anything is read or written.
            if (!patches[i].HasValidGrid()) throw ErrMsg("Invalid number of computed patch vertices");
            at[static_cast<size_t>(i)] = next;
            next += patches[i].ExpectedVertexCount();
        }
        Vertex* const base = patchVertices.get();
        LoadPool().Run(static_cast<size_t>(patchCount),
                       [&](size_t i) { patches[static_cast<int32_t>(i)].Tessellate(base ? base + at[i] : nullptr); });
        for (int32_t i = 0; i < patchCount; ++i)
            if (patches[i].count != patches[i].ExpectedVertexCount())
                throw ErrMsg("Invalid number of computed patch vertices");
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::ComputePatchs] " + e.Message());
    }
}
