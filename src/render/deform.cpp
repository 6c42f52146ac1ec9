// The vertex deformations of shaders (deform.h).
#include "render/deform.h"

#include <cmath>

#include "render/face.h"
#include "render/face_scratch.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The screen's axes of the frame being drawn (SetFrameViewAxes).
ViewAxes g_frameAxes;

Vec3 Position(const Vertex& v) { return Vec3(v.position[0], v.position[1], v.position[2]); }
void SetPosition(Vertex& v, const Vec3& p) {
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
}

Vec3 Unit(const Vec3& v) {
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : Vec3(0, 0, 0);
}

// x + y + z of a World position in the map file's frame (x, -z, y).
float FileSum(const Vec3& p) { return p.x + p.y - p.z; }

float Seconds(uint32_t clock) { return static_cast<float>(clock) * 0.001f; }

void Wave(const Deform& d, Vertex* v, size_t count, uint32_t clock) {
    for (size_t i = 0; i < count; ++i) {
        Waveform w = d.wave;
        const Vec3 p = Position(v[i]);
        w.phase += d.spread * FileSum(p);
        SetPosition(v[i], p + WorldNormal(v[i]) * WaveRaw(w, clock));
    }
}

void Move(const Deform& d, Vertex* v, size_t count, uint32_t clock) {
    const Vec3 offset = d.vector * WaveRaw(d.wave, clock);
    for (size_t i = 0; i < count; ++i) SetPosition(v[i], Position(v[i]) + offset);
}

void Bulge(const Deform& d, Vertex* v, size_t count, uint32_t clock) {
    const float now = Seconds(clock) * d.bulgeSpeed;
    for (size_t i = 0; i < count; ++i) {
        const float offset = d.bulgeHeight * std::sin(v[i].texCoord[0] * d.bulgeWidth + now);
        SetPosition(v[i], Position(v[i]) + WorldNormal(v[i]) * offset);
    }
}

void Normals(const Deform& d, Vertex* v, size_t count, uint32_t clock) {
    const float phase = d.wave.phase + d.wave.frequency * Seconds(clock);
    for (size_t i = 0; i < count; ++i) {
        const float a = kTwoPi * (phase + d.spread * FileSum(Position(v[i])));
        Vec3 n(v[i].normal[0], v[i].normal[1], v[i].normal[2]);
        n = Unit(n + Vec3(std::sin(a), std::cos(a), std::sin(a + kTwoPi / 3)) * d.wave.amplitude);
        v[i].normal[0] = n.x;
        v[i].normal[1] = n.y;
        v[i].normal[2] = n.z;
    }
}

// One quad turned about its centre c: a vertex at c + a * e1 + b * e2 moves
// to c + a * x + b * y. (e1, e2, n) and (x, y, forward) are both
// right-handed, with n the quad's winding normal and forward pointing away
// from the eye, so the quad's front stays toward the eye.
void Place(Vertex* q, const Vec3& c, const Vec3& e1, const Vec3& e2, const Vec3& x, const Vec3& y) {
    for (int k = 0; k < 4; ++k) {
        const Vec3 o = Position(q[k]) - c;
        SetPosition(q[k], c + x * Dot(o, e1) + y * Dot(o, e2));
    }
}

void Autosprite(Vertex* v, size_t count, const ViewAxes& axes) {
    for (size_t first = 0; first + 4 <= count; first += 4) {
        Vertex* q = v + first;
        const Vec3 p0 = Position(q[0]), p1 = Position(q[1]), p2 = Position(q[2]), p3 = Position(q[3]);
        const Vec3 c = (p0 + p1 + p2 + p3) * 0.25f;
        const Vec3 n = Unit(Cross(p1 - p0, p2 - p0));
        if (n.Length() == 0) continue;
        // The quad's own up: the World's up laid into its plane, or its first edge.
        Vec3 e2 = Unit(Vec3(0, 1, 0) - n * n.y);
        if (e2.Length() == 0) e2 = Unit(Cross(n, p1 - p0));
        const Vec3 e1 = Cross(e2, n);
        // The screen's axes: (-right, up, forward) is right-handed like (e1, e2, n).
        Place(q, c, e1, e2, -axes.right, axes.up);
    }
}

void Autosprite2(Vertex* v, size_t count, const Vec3& eye) {
    for (size_t first = 0; first + 4 <= count; first += 4) {
        Vertex* q = v + first;
        const Vec3 p[4] = {Position(q[0]), Position(q[1]), Position(q[2]), Position(q[3])};
        const Vec3 c = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
        const Vec3 n = Unit(Cross(p[1] - p[0], p[2] - p[0]));
        if (n.Length() == 0) continue;
        // The long axis joins the middles of the two short edges.
        const Vec3 edge01 = p[1] - p[0], edge12 = p[2] - p[1];
        const Vec3 along = Unit(edge01.Length() >= edge12.Length() ? edge01 : edge12);
        // Turned about the axis so that the quad's normal points away from the eye.
        const Vec3 toEye = eye - c;
        const Vec3 across = Unit(toEye - along * Dot(toEye, along));
        if (across.Length() == 0) continue;
        const Vec3 e2 = Cross(n, along);       // (along, e2, n) right-handed
        const Vec3 y = Cross(-across, along);  // (along, y, -across) right-handed
        Place(q, c, along, e2, along, y);
    }
}

}  // namespace

ViewAxes ViewAxesOf(const Mat4& view) {
    const float* m = view.m;
    ViewAxes axes;
    axes.right = Unit(Vec3(m[0], m[4], m[8]));
    axes.up = Unit(Vec3(m[1], m[5], m[9]));
    return axes;
}

void SetFrameViewAxes(const ViewAxes& axes) { g_frameAxes = axes; }

void DeformVertices(const Shader& shader, const Vertex* in, size_t count, Vertex* out, uint32_t clock, const Vec3& eye,
                    const ViewAxes& axes) {
    for (size_t i = 0; i < count; ++i) out[i] = in[i];
    for (const Deform& d : shader.deforms) {
        switch (d.kind) {
            case Deform::kWave: Wave(d, out, count, clock); break;
            case Deform::kMove: Move(d, out, count, clock); break;
            case Deform::kBulge: Bulge(d, out, count, clock); break;
            case Deform::kNormal: Normals(d, out, count, clock); break;
            case Deform::kAutosprite: Autosprite(out, count, axes); break;
            case Deform::kAutosprite2: Autosprite2(out, count, eye); break;
            default: break;
        }
    }
}

Vertex* DeformFace(const Shader& shader, const Face& face, uint32_t clock, const Vec3& eye) {
    if (shader.deforms.empty()) return nullptr;
    const size_t count = VertexSpan(face);
    Vertex* out = FaceScratch::Get().Deformed(count);
    if (count == 0 || !out) return nullptr;
    bool sprites = false;
    for (const Deform& d : shader.deforms) sprites = sprites || d.kind == Deform::kAutosprite;
    const ViewAxes axes = sprites ? g_frameAxes : ViewAxes{};
    DeformVertices(shader, face.vertices, count, out, clock, eye, axes);
    return out;
}
