// Light maps: every lit face gets a rectangle of luxels in a 128 x 128 page
// (shelf packing, one luxel of padding around each rectangle that repeats its
// edge), lit by the point lights with linear distance falloff, Lambert's
// cosine and, when asked, shadows by line-of-sight tests through the tree.
// A stored value of 128 is full brightness: the viewer doubles light maps.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

constexpr int kPage = bsp::kLightmapSize;
constexpr int kMaxLuxels = kPage - 2;  // room for the padding

bool NeedsLightmap(const DrawFace& f) {
    return f.type != 4 && (f.surfaceFlags & (kSurfNoLightmap | kSurfNoFaces)) == 0;
}

float ControlRowLength(const DrawFace& f, bool alongRow) {
    const int w = f.patchWidth, h = f.patchHeight;
    float len = 0;
    if (alongRow) {
        const int j = h / 2;
        for (int i = 1; i < w; ++i) {
            const bsp::Vertex &a = f.vertices[j * w + i - 1], &b = f.vertices[j * w + i];
            len +=
                (Vec3(b.position[0], b.position[1], b.position[2]) - Vec3(a.position[0], a.position[1], a.position[2]))
                    .Length();
        }
    } else {
        const int i = w / 2;
        for (int j = 1; j < h; ++j) {
            const bsp::Vertex &a = f.vertices[(j - 1) * w + i], &b = f.vertices[j * w + i];
            len +=
                (Vec3(b.position[0], b.position[1], b.position[2]) - Vec3(a.position[0], a.position[1], a.position[2]))
                    .Length();
        }
    }
    return len;
}

int LuxelsFor(float extent, float luxel) {
    return std::clamp(static_cast<int>(std::ceil(extent / luxel)) + 1, 2, kMaxLuxels);
}

struct Lighter {
    const CompileState& st;
    const std::vector<PointLight>& lights;

    // Light arriving at p (already lifted off its surface) with normal n.
    Vec3 At(const Vec3& p, const Vec3& n, const std::vector<int>& which) const {
        const MapDesc& d = *st.desc;
        Vec3 sum(d.ambient, d.ambient, d.ambient);
        for (int li : which) {
            const PointLight& l = lights[li];
            const Vec3 to = l.position - p;
            const float dist = to.Length();
            if (dist >= l.intensity) continue;
            float cosine = dist > 1e-3f ? Dot(n, to) / dist : 1.0f;
            if (cosine <= 0) continue;
            if (d.shadows && !st.tree.Clear(p, l.position)) continue;
            const float k = cosine * (1.0f - dist / l.intensity);
            sum += l.color * k;
        }
        return sum;
    }

    // Lights that can reach the box at all (and, for a flat face, its front).
    std::vector<int> Near(const Box& b, const DrawFace& f) const {
        std::vector<int> out;
        for (size_t i = 0; i < lights.size(); ++i) {
            const PointLight& l = lights[i];
            float d2 = 0;
            for (int a = 0; a < 3; ++a) {
                const float e = std::max({b.min[a] - l.position[a], 0.0f, l.position[a] - b.max[a]});
                d2 += e * e;
            }
            if (d2 >= l.intensity * l.intensity) continue;
            if (f.type == 1 && Dot(l.position - f.origin, f.normal) <= 0) continue;
            out.push_back(static_cast<int>(i));
        }
        return out;
    }
};

uint8_t LuxelByte(float v) { return static_cast<uint8_t>(std::clamp(v * 128.0f + 0.5f, 0.0f, 255.0f)); }
uint8_t ColorByte(float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); }

void SetColor(bsp::Vertex& v, const Vec3& c) {
    v.color[0] = ColorByte(c.x);
    v.color[1] = ColorByte(c.y);
    v.color[2] = ColorByte(c.z);
    v.color[3] = 255;
}

Vec3 Pos(const bsp::Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// --- Where the luxels of a polygon are sampled ------------------------------

struct P2 {
    double x, y;
};

double Cross2(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The part of a convex outline at least r inside every edge.
std::vector<P2> Inset(const std::vector<P2>& poly, double r) {
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) area += Cross2({0, 0}, poly[i], poly[(i + 1) % poly.size()]);
    const double turn = area > 0 ? 1 : -1;
    std::vector<P2> cur = poly;
    for (size_t k = 0; k < poly.size() && !cur.empty(); ++k) {
        const P2 a = poly[k], b = poly[(k + 1) % poly.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len < 1e-9) continue;
        // Positive inside, by r less than the edge's own line.
        auto in = [&](const P2& q) { return turn * Cross2(a, b, q) / len - r; };
        std::vector<P2> next;
        for (size_t i = 0; i < cur.size(); ++i) {
            const P2 p = cur[i], q = cur[(i + 1) % cur.size()];
            const double dp = in(p), dq = in(q);
            if (dp >= 0) next.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                next.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        cur.swap(next);
    }
    return cur;
}

// Sample areas of a face that is not a whole rectangle: its pieces in
// (u, v) from its origin, each drawn in by up to a unit so that samples stay
// off the walls around it.
struct SampleArea {
    std::vector<std::vector<P2>> pieces;

    explicit SampleArea(const DrawFace& f) {
        for (const Polygon& piece : f.pieces) {
            std::vector<P2> flat;
            for (const DVec3& q : piece) {
                const DVec3 rel = q - DVec3(f.origin);
                flat.push_back({Dot(rel, DVec3(f.u)), Dot(rel, DVec3(f.v))});
            }
            std::vector<P2> in;
            for (double r : {1.0, 0.25, 0.0}) {
                in = Inset(flat, r);
                if (in.size() >= 3) break;
            }
            if (in.empty()) in = flat;
            pieces.push_back(std::move(in));
        }
    }

    // p itself when it lies in a piece, else the nearest point of one.
    P2 Nearest(const P2& p) const {
        P2 best = p;
        double bestD = 1e300;
        for (const auto& poly : pieces) {
            bool inside = poly.size() >= 3;
            double turn = 0;
            for (size_t i = 0; i < poly.size(); ++i) turn += Cross2({0, 0}, poly[i], poly[(i + 1) % poly.size()]);
            for (size_t i = 0; i < poly.size(); ++i) {
                const P2 a = poly[i], b = poly[(i + 1) % poly.size()];
                if ((turn > 0 ? 1 : -1) * Cross2(a, b, p) < 0) inside = false;
                const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
                const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
                const P2 q{a.x + dx * t, a.y + dy * t};
                const double d = std::hypot(q.x - p.x, q.y - p.y);
                if (d < bestD) {
                    bestD = d;
                    best = q;
                }
            }
            if (inside) return p;
        }
        return best;
    }
};

// --- Steps of the light-map stage --------------------------------------------

// Every face that gets a light map: its size in luxels. Returns those faces.
std::vector<int> SizeLightmaps(CompileState& st) {
    const MapDesc& d = *st.desc;
    std::vector<int> lit;
    for (size_t i = 0; i < st.faces.size(); ++i) {
        DrawFace& f = st.faces[i];
        if (!NeedsLightmap(f)) continue;
        if (f.type == 1) {
            f.lmW = LuxelsFor(f.extentU, d.luxelSize);
            f.lmH = LuxelsFor(f.extentV, d.luxelSize);
        } else if (f.type == 2) {
            f.lmW = LuxelsFor(ControlRowLength(f, true), d.luxelSize);
            f.lmH = LuxelsFor(ControlRowLength(f, false), d.luxelSize);
        } else {
            f.lmW = f.lmH = 2;
        }
        lit.push_back(static_cast<int>(i));
    }
    return lit;
}

// Shelf packing, tallest first, into as many pages as it takes (at least one).
void PackLightmaps(CompileState& st, std::vector<int> lit) {
    auto& faces = st.faces;
    std::sort(lit.begin(), lit.end(), [&](int a, int b) {
        return faces[a].lmH != faces[b].lmH ? faces[a].lmH > faces[b].lmH : faces[a].lmW > faces[b].lmW;
    });
    int page = -1, x = kPage, y = 0, shelf = 0;
    for (int i : lit) {
        DrawFace& f = faces[i];
        const int bw = f.lmW + 2, bh = f.lmH + 2;
        if (x + bw > kPage) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (page < 0 || y + bh > kPage) {
            ++page;
            x = 0;
            y = 0;
            shelf = 0;
        }
        f.lightmap = page;
        f.lmX = x + 1;
        f.lmY = y + 1;
        x += bw;
        shelf = std::max(shelf, bh);
    }
    st.pages.assign(static_cast<size_t>(std::max(page + 1, 1)), std::vector<uint8_t>(bsp::kLampInfoBytes, 0));
    if (page < 0) {
        // The file needs one page even when nothing is lit by it.
        for (uint8_t& b : st.pages[0]) b = LuxelByte(st.desc->ambient);
    }
}

// One face being lit: the lights that reach it and its light-map rectangle.
struct FaceLight {
    const Lighter& lighter;
    DrawFace& f;
    std::vector<int> near;
    Vec3 centre;

    void Put(std::vector<uint8_t>& pg, int i, int j, const Vec3& c) const {
        uint8_t* t = &pg[((f.lmY + j) * kPage + f.lmX + i) * 3];
        t[0] = LuxelByte(c.x);
        t[1] = LuxelByte(c.y);
        t[2] = LuxelByte(c.z);
    }
};

// Vertex colours (for stages that draw them): the light a little inside the
// face from each corner.
void LightVertexColors(const FaceLight& fl) {
    DrawFace& f = fl.f;
    for (bsp::Vertex& v : f.vertices) {
        const Vec3 p = Pos(v);
        Vec3 n(v.normal[0], v.normal[1], v.normal[2]);
        if (n.Length() < 0.5f) n = f.normal;
        Vec3 toward = fl.centre - p;
        const float tl = toward.Length();
        const Vec3 q = p + (tl > 1 ? toward * (1.0f / tl) : Vec3()) + n;
        SetColor(v, fl.lighter.At(q, n, fl.near));
    }
}

// A polygon: luxels on a grid over its rectangle of u and v, samples kept a
// unit inside its edges (inside its pieces when it is not that whole
// rectangle); light-map coordinates from the same grid.
void LightPolygon(const FaceLight& fl, std::vector<uint8_t>& pg) {
    DrawFace& f = fl.f;
    const float su = f.extentU / static_cast<float>(f.lmW - 1), sv = f.extentV / static_cast<float>(f.lmH - 1);
    if (f.pieces.empty()) {
        const float iu = std::min(1.0f, f.extentU * 0.5f), iv = std::min(1.0f, f.extentV * 0.5f);
        for (int j = 0; j < f.lmH; ++j)
            for (int i = 0; i < f.lmW; ++i) {
                const float uu = std::clamp(i * su, iu, f.extentU - iu);
                const float vv = std::clamp(j * sv, iv, f.extentV - iv);
                fl.Put(pg, i, j, fl.lighter.At(f.origin + f.u * uu + f.v * vv + f.normal, f.normal, fl.near));
            }
    } else {
        const SampleArea area(f);
        for (int j = 0; j < f.lmH; ++j)
            for (int i = 0; i < f.lmW; ++i) {
                const P2 q = area.Nearest({static_cast<double>(i * su), static_cast<double>(j * sv)});
                const Vec3 at = f.origin + f.u * static_cast<float>(q.x) + f.v * static_cast<float>(q.y);
                fl.Put(pg, i, j, fl.lighter.At(at + f.normal, f.normal, fl.near));
            }
    }
    for (bsp::Vertex& v : f.vertices) {
        const Vec3 rel = Pos(v) - f.origin;
        v.lightmapCoord[0] = (static_cast<float>(f.lmX) + 0.5f + Dot(rel, f.u) / su) / kPage;
        v.lightmapCoord[1] = (static_cast<float>(f.lmY) + 0.5f + Dot(rel, f.v) / sv) / kPage;
    }
    f.lmOrigin = f.origin;
    f.lmVecS = f.u * su;
    f.lmVecT = f.v * sv;
}

// A patch: luxels over its parameter square, evaluated from the face's own
// control points.
void LightPatch(const FaceLight& fl, std::vector<uint8_t>& pg) {
    DrawFace& f = fl.f;
    PatchFace pf;
    pf.width = f.patchWidth;
    pf.height = f.patchHeight;
    std::vector<Vec2> tc;
    for (const bsp::Vertex& v : f.vertices) {
        ControlPoint cp;
        cp.position = Pos(v);
        pf.points.push_back(cp);
        tc.push_back({v.texCoord[0], v.texCoord[1]});
    }
    const float pu = (f.patchWidth - 1) * 0.5f, pv = (f.patchHeight - 1) * 0.5f;
    for (int j = 0; j < f.lmH; ++j)
        for (int i = 0; i < f.lmW; ++i) {
            const float U = pu * static_cast<float>(i) / static_cast<float>(f.lmW - 1);
            const float V = pv * static_cast<float>(j) / static_cast<float>(f.lmH - 1);
            const PatchSample s = EvaluatePatch(pf, tc, U, V);
            fl.Put(pg, i, j, fl.lighter.At(s.position + s.normal, s.normal, fl.near));
        }
    // Control values spaced evenly make the evaluated light-map
    // coordinate run evenly over the luxels.
    for (int j = 0; j < f.patchHeight; ++j)
        for (int i = 0; i < f.patchWidth; ++i) {
            bsp::Vertex& v = f.vertices[j * f.patchWidth + i];
            v.lightmapCoord[0] =
                (static_cast<float>(f.lmX) + 0.5f + static_cast<float>(f.lmW - 1) * i / (f.patchWidth - 1)) / kPage;
            v.lightmapCoord[1] =
                (static_cast<float>(f.lmY) + 0.5f + static_cast<float>(f.lmH - 1) * j / (f.patchHeight - 1)) / kPage;
        }
    f.lmOrigin = Pos(f.vertices[0]);
}

// A mesh: one light value, taken in front of its centre.
void LightMesh(const FaceLight& fl, std::vector<uint8_t>& pg) {
    DrawFace& f = fl.f;
    const Vec3 c = fl.lighter.At(fl.centre + f.normal * 2, f.normal, fl.near);
    for (int j = 0; j < f.lmH; ++j)
        for (int i = 0; i < f.lmW; ++i) fl.Put(pg, i, j, c);
    for (bsp::Vertex& v : f.vertices) {
        v.lightmapCoord[0] = (static_cast<float>(f.lmX) + 1.0f) / kPage;
        v.lightmapCoord[1] = (static_cast<float>(f.lmY) + 1.0f) / kPage;
    }
    f.lmOrigin = fl.centre;
}

// The padding around a rectangle repeats its edge luxels one step outwards.
void PadRectangle(const DrawFace& f, std::vector<uint8_t>& pg) {
    auto at = [&](int px, int py) { return &pg[(py * kPage + px) * 3]; };
    for (int j = -1; j <= f.lmH; ++j)
        for (int i = -1; i <= f.lmW; ++i) {
            if (i >= 0 && i < f.lmW && j >= 0 && j < f.lmH) continue;
            const int ci = std::clamp(i, 0, f.lmW - 1), cj = std::clamp(j, 0, f.lmH - 1);
            const uint8_t* src = at(f.lmX + ci, f.lmY + cj);
            uint8_t* dst = at(f.lmX + i, f.lmY + j);
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
}

void LightFace(const Lighter& lighter, CompileState& st, DrawFace& f) {
    Box b = f.bounds;
    for (int a = 0; a < 3; ++a) {
        b.min[a] -= 1;
        b.max[a] += 1;
    }
    const FaceLight fl{lighter, f, lighter.Near(b, f), (f.bounds.min + f.bounds.max) * 0.5f};
    LightVertexColors(fl);
    if (f.lightmap < 0) return;
    std::vector<uint8_t>& pg = st.pages[f.lightmap];
    if (f.type == 1)
        LightPolygon(fl, pg);
    else if (f.type == 2)
        LightPatch(fl, pg);
    else
        LightMesh(fl, pg);
    PadRectangle(f, pg);
}

// Face by face on worker threads (rectangles never overlap).
void LightFaces(CompileState& st) {
    const Lighter lighter{st, st.desc->lights};
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < st.faces.size();) LightFace(lighter, st, st.faces[k]);
    };
    // Small maps are lit on this thread alone: starting workers costs more.
    const int workers = std::min<int>(st.threads, static_cast<int>(st.faces.size() / 64) + 1);
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace

void BuildLightmaps(CompileState& st) {
    PackLightmaps(st, SizeLightmaps(st));
    LightFaces(st);
}

}  // namespace mapc
