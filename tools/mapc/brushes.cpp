// Textures, planes, brush sides, and the visible faces of box brushes: each
// side becomes the rectangles of it that no opaque neighbour covers (or,
// where a convex brush covers part of it, the polygons that are left).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/err_msg.h"
#include "mapc/compile_parts.h"

namespace mapc {

// Turns the described brushes into shared texture and plane records, brush sides and drawable
// faces. ValidateDescription throws on the first bad entry, and the later steps lean on what it
// checked. AddBrushes then writes the records of one brush set, and AddBrushFaces reads them back
// to find each side's texture, so it has to come second. Box sides are cut as rectangles in a flat
// u, v system first, and only what remains is handed to the convex brushes as polygons. The world
// and each model go through the same two calls with a BrushSet of their own.
int TextureTable::Find(const std::string& name, int flags, int contents) {
    const auto key = std::make_tuple(name, flags, contents);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    bsp::TexInfo t{};
    // At most one byte less than the field is copied into a zeroed record, so the stored name
    // always ends in a zero. The key keeps the full name.
    std::memcpy(t.name, name.data(), std::min<size_t>(name.size(), sizeof(t.name) - 1));
    t.flags = flags;
    t.contents = contents;
    records_.push_back(t);
    const int i = static_cast<int>(records_.size()) - 1;
    index_.emplace(key, i);
    return i;
}

int PlaneTable::Find(const Vec3& normal, float distance) {
    // Adding 0.0f turns -0 into +0, so both give the same key; a box side at min 0 yields such a
    // -0 as its distance. Otherwise the match is exact: distances that differ in the last bit get
    // two records.
    const std::array<float, 4> key = {normal.x + 0.0f, normal.y + 0.0f, normal.z + 0.0f, distance + 0.0f};
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    records_.push_back(bsp::PlaneRecord{{normal.x, normal.y, normal.z}, distance});
    const int i = static_cast<int>(records_.size()) - 1;
    index_.emplace(key, i);
    return i;
}

int PlaneTable::Axis(int axis, float c) {
    Vec3 n;
    n[axis] = 1;
    return Find(n, c);
}

bool Opaque(const BoxBrush& b) { return (b.surfaceFlags & (kSurfSeeThrough | kSurfNoFaces)) == 0; }

Vec2 TextureSize(const MapDesc& desc, const std::string& name) {
    auto it = desc.textureSizes.find(name);
    // A texture without a listed size counts as a square of the default size.
    if (it != desc.textureSizes.end()) return {it->second.first, it->second.second};
    return {desc.defaultTextureSize, desc.defaultTextureSize};
}

bsp::Vertex MakeVertex(const Vec3& p, float s, float t, const Vec3& n) {
    bsp::Vertex v{};
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.texCoord[0] = s;
    v.texCoord[1] = t;
    v.normal[0] = n.x;
    v.normal[1] = n.y;
    v.normal[2] = n.z;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
    return v;
}

namespace {

std::string Where(const char* what, size_t index, int line) {
    std::string s = std::string(what) + " " + std::to_string(index);
    if (line > 0) s += " (line " + std::to_string(line) + ")";
    return s;
}

void CheckTextureName(const std::string& name, const std::string& where) {
    if (name.empty()) throw ErrMsg(where + ": no texture name");
    if (name.size() > 63) throw ErrMsg(where + ": texture name longer than 63 characters");
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"')
            throw ErrMsg(where + ": texture name with a blank or a quote");
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckBrushes(const std::vector<BoxBrush>& boxes, const std::vector<ConvexBrush>& convex,
                  const std::string& owner) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BoxBrush& b = boxes[i];
        const std::string where = owner + Where("brush", i, b.line);
        CheckTextureName(b.texture, where);
        if (!Finite(b.min) || !Finite(b.max)) throw ErrMsg(where + ": coordinate is not a number");
        // The least thickness is 0.01, so a box from 0 to 0.005 is refused although its min is
        // below its max. The negated comparison would also refuse a NaN.
        for (int a = 0; a < 3; ++a)
            if (!(b.max[a] - b.min[a] >= 0.01f)) throw ErrMsg(where + ": min must be below max on every axis");
    }
    // Only the texture names of convex brushes are looked at here; their planes are first used by
    // PrepareConvex, in AddBrushes.
    for (size_t i = 0; i < convex.size(); ++i)
        CheckTextureName(convex[i].texture, owner + Where("convex brush", i, convex[i].line));
}

}  // namespace

void ValidateDescription(const MapDesc& d) {
    if (d.brushes.empty()) throw ErrMsg("a map needs at least one brush");
    CheckBrushes(d.brushes, d.convexBrushes, "");
    for (size_t i = 0; i < d.models.size(); ++i) {
        const BrushModel& m = d.models[i];
        const std::string where = ModelName(m);
        if (m.name.empty() || m.name.find_first_of(" \t\"\r\n") != std::string::npos)
            throw ErrMsg("model " + std::to_string(i) + ": a name without blanks or quotes is needed");
        // Entities refer to a model by name alone, so a second model of the same name could not be
        // told apart.
        for (size_t j = 0; j < i; ++j)
            if (d.models[j].name == m.name) throw ErrMsg(where + ": the name is given twice");
        if (m.brushes.empty() && m.convexBrushes.empty()) throw ErrMsg(where + ": has no brushes");
        CheckBrushes(m.brushes, m.convexBrushes, where + " ");
        // BuildModels keeps a single origin per model, so exactly one entity may place it. That
        // entity may leave out its origin, but one that is given must parse; the value read into o
        // is only a test and is dropped.
        int placed = 0;
        for (const Entity& e : d.entities) {
            const std::string* v = e.Find("model");
            if (!v || *v != m.name) continue;
            const std::string* c = e.Find("classname");
            if (c && *c == "worldspawn") throw ErrMsg(where + ": the worldspawn cannot place a model");
            ++placed;
            Vec3 o;
            if (e.Find("origin") && !ModelOrigin(e, o))
                throw ErrMsg(where + ": its entity's origin is not three numbers");
        }
        if (placed != 1) throw ErrMsg(where + ": placed by " + std::to_string(placed) + " entities, one is needed");
    }
    for (size_t i = 0; i < d.patches.size(); ++i) {
        const PatchFace& p = d.patches[i];
        const std::string where = Where("patch", i, p.line);
        CheckTextureName(p.texture, where);
        // These limits are tested before width and height are multiplied below, so the product is
        // at most 65 * 65 = 4225.
        if (p.width < 3 || p.height < 3 || p.width % 2 == 0 || p.height % 2 == 0 || p.width > 65 || p.height > 65)
            throw ErrMsg(where + ": width and height must be odd, from 3 to 65");
        if (p.points.size() != static_cast<size_t>(p.width * p.height))
            throw ErrMsg(where + ": " + std::to_string(p.points.size()) + " control points given, " +
                         std::to_string(p.width * p.height) + " expected");
    }
    for (size_t i = 0; i < d.meshes.size(); ++i) {
        const MeshFace& m = d.meshes[i];
        const std::string where = Where("mesh", i, m.line);
        CheckTextureName(m.texture, where);
        if (m.vertices.empty() || m.indices.empty() || m.indices.size() % 3 != 0)
            throw ErrMsg(where + ": needs vertices and whole triangles");
        // Negative indices are caught before the cast to size_t, which would turn them into huge
        // values.
        for (int idx : m.indices)
            if (idx < 0 || static_cast<size_t>(idx) >= m.vertices.size())
                throw ErrMsg(where + ": index " + std::to_string(idx) + " out of range");
    }
    for (size_t i = 0; i < d.billboards.size(); ++i)
        CheckTextureName(d.billboards[i].texture, Where("billboard", i, d.billboards[i].line));
    // Written as a negated comparison so that a NaN intensity is refused along with zero and
    // negative ones.
    for (const PointLight& l : d.lights)
        if (!(l.intensity > 0) || !Finite(l.position))
            throw ErrMsg("a light needs a position and an intensity above 0");
    for (const auto& [a, b] : d.seesPairs) {
        auto known = [&](const std::string& n) {
            return std::any_of(d.clusters.begin(), d.clusters.end(), [&](const ClusterDesc& c) { return c.name == n; });
        };
        if (!known(a)) throw ErrMsg("unknown cluster \"" + a + "\"");
        if (!known(b)) throw ErrMsg("unknown cluster \"" + b + "\"");
    }
    for (const Entity& e : d.entities)
        for (const auto& [k, v] : e.keys) {
            if (k.empty()) throw ErrMsg("an entity key is empty");
            for (const std::string* s : {&k, &v})
                if (s->find_first_of("\"\n\r") != std::string::npos)
                    throw ErrMsg("entity key or value \"" + k + "\" holds a quote or a line break");
            // Key and value may have 505 characters between them: 505 + 5 is 510 and passes, 506
            // does not.
            if (k.size() + v.size() + 5 > 510) throw ErrMsg("entity line for \"" + k + "\" is too long");
        }
    // A NaN luxel size fails this test too.
    if (!(d.luxelSize >= 1)) throw ErrMsg("luxel size must be at least 1");
}

void AddBrushes(CompileState& st, const std::vector<BoxBrush>& boxes, const std::vector<ConvexBrush>& convex,
                const Vec3& origin, const std::string& owner, BrushSet& set) {
    // The set keeps a pointer to the caller's boxes, not a copy, so that vector must outlive the
    // set and stay unchanged. Boxes are recorded before convex brushes, which makes firstRecord +
    // i the record of box i; AddBrushFaces counts on that.
    set.boxes = &boxes;
    set.firstRecord = static_cast<int>(st.brushRecords.size());
    for (const BoxBrush& b : boxes) {
        const int tex = st.textures.Find(b.texture, b.surfaceFlags, b.contents);
        const int first = static_cast<int>(st.brushSides.size());
        for (int a = 0; a < 3; ++a) {
            Vec3 n;
            n[a] = -1;
            // Normals point out of the box, so the min side has its distance negated. With min 64,
            // max 128 and origin 16 on an axis, the two sides are stored as normal -1 at -48 and
            // normal +1 at 112.
            st.brushSides.push_back({st.planes.Find(n, -(b.min[a] - origin[a])), tex});
            n[a] = 1;
            st.brushSides.push_back({st.planes.Find(n, b.max[a] - origin[a]), tex});
        }
        // With noTexture only the brush record gets -1; the six sides keep the real texture index,
        // from which AddBrushFaces takes it.
        st.brushRecords.push_back({first, 6, b.noTexture ? -1 : tex});
    }
    for (size_t i = 0; i < convex.size(); ++i) {
        const ConvexBrush& b = convex[i];
        // The prepared solid stays in world coordinates, as the face cutting needs; only the plane
        // distances written below are made relative to the origin.
        set.convex.push_back(PrepareConvex(b, owner + Where("convex brush", i, b.line)));
        const int tex = st.textures.Find(b.texture, b.surfaceFlags, b.contents);
        const int first = static_cast<int>(st.brushSides.size());
        for (const Plane& p : set.convex.back().planes) {
            // Moving a plane by -origin lowers its distance by normal . origin: normal (0,0,1) at
            // 100 with origin z 40 gives 60. The sum is done in double and narrowed once, at the
            // end.
            const float d = static_cast<float>(p.dist - Dot(DVec3(p.normal), DVec3(origin)));
            st.brushSides.push_back({st.planes.Find(p.normal, d), tex});
        }
        st.brushRecords.push_back({first, static_cast<int>(set.convex.back().planes.size()), b.noTexture ? -1 : tex});
    }
}

void BuildBrushes(CompileState& st) { AddBrushes(st, st.desc->brushes, st.desc->convexBrushes, Vec3(), "", st.world); }

namespace {

// A piece of a box side, measured along the side's u and v directions, with u0 below u1 and v0
// below v1.
struct Rect {
    float u0, v0, u1, v1;
};

// In-plane directions of a box side so that u x v is the outward normal and
// v points up on walls (textures stand upright, read left to right).
void SideAxes(int axis, int sign, Vec3& u, Vec3& v) {
    u = Vec3();
    v = Vec3();
    if (axis == 2) {
        u.x = 1;
        // On a floor or ceiling u stays +x and v turns with the sign: the underside has v = -y,
        // and x cross -y is -z, its outward normal.
        v.y = static_cast<float>(sign);
    } else {
        Vec3 n;
        n[axis] = static_cast<float>(sign);
        // For the +x side, (-1,0,0) cross (0,0,1) gives u = +y, and y cross z is +x again, the
        // outward normal.
        u = Cross(-n, Vec3(0, 0, 1));
        v.z = 1;
    }
}

// The range of dot(p, dir) over a box, dir a signed unit axis.
void Range(const Box& b, const Vec3& dir, float& lo, float& hi) {
    for (int a = 0; a < 3; ++a) {
        if (dir[a] > 0.5f) {
            lo = b.min[a];
            hi = b.max[a];
            return;
        }
        if (dir[a] < -0.5f) {
            // Along a negative direction the ends swap as well as change sign: y from 10 to 64
            // becomes -64 to -10, so lo stays the smaller.
            lo = -b.max[a];
            hi = -b.min[a];
            return;
        }
    }
    lo = hi = 0;
}

// Replaces each rectangle by what the cut leaves of it, up to four pieces. Taking 4..6 x 4..6 out
// of 0..10 x 0..10 leaves full-height strips at u 0..4 and 6..10, then the parts of the middle
// strip at v 0..4 and 6..10.
void Subtract(std::vector<Rect>& frags, const Rect& cut) {
    std::vector<Rect> out;
    out.reserve(frags.size() + 4);
    for (const Rect& r : frags) {
        // A cut that only touches the rectangle, or overlaps it by no more than the epsilon,
        // leaves it whole and makes no slivers.
        if (cut.u0 >= r.u1 - kGeomEpsilon || cut.u1 <= r.u0 + kGeomEpsilon || cut.v0 >= r.v1 - kGeomEpsilon ||
            cut.v1 <= r.v0 + kGeomEpsilon) {
            out.push_back(r);
            continue;
        }
        Rect rest = r;
        if (cut.u0 > rest.u0) {
            out.push_back({rest.u0, rest.v0, cut.u0, rest.v1});
            // Narrowing rest after each strip keeps the pieces from overlapping; what is left at
            // the end is the covered part, and it is dropped.
            rest.u0 = cut.u0;
        }
        if (cut.u1 < rest.u1) {
            out.push_back({cut.u1, rest.v0, rest.u1, rest.v1});
            rest.u1 = cut.u1;
        }
        if (cut.v0 > rest.v0) {
            out.push_back({rest.u0, rest.v0, rest.u1, cut.v0});
            rest.v0 = cut.v0;
        }
        if (cut.v1 < rest.v1) {
            out.push_back({rest.u0, cut.v1, rest.u1, rest.v1});
        }
    }
    frags.swap(out);
}

}  // namespace

void BuildBrushFaces(CompileState& st) { AddBrushFaces(st, st.world); }

// Works in world coordinates on the boxes of one set, so a model's faces are never hidden by the
// world's brushes or by another model's. AddBrushes must have filled the set and its records
// before. New faces go to the end of st.faces.
void AddBrushFaces(CompileState& st, const BrushSet& set) {
    const auto& brushes = *set.boxes;
    std::vector<Box> boxes;
    boxes.reserve(brushes.size());
    for (const BoxBrush& b : brushes) boxes.push_back({b.min, b.max});

    // Brushes sorted by their minimum x let each side look only at brushes
    // whose x range can reach it.
    std::vector<int> byMinX(brushes.size());
    for (size_t i = 0; i < byMinX.size(); ++i) byMinX[i] = static_cast<int>(i);
    std::sort(byMinX.begin(), byMinX.end(), [&](int a, int b) { return boxes[a].min.x < boxes[b].min.x; });
    std::vector<float> minXs;
    for (int i : byMinX) minXs.push_back(boxes[i].min.x);

    for (size_t bi = 0; bi < brushes.size(); ++bi) {
        const BoxBrush& b = brushes[bi];
        if (b.surfaceFlags & kSurfNoFaces) continue;
        const Box& box = boxes[bi];
        // All six sides of a box share one texture, so the first side's index serves for the whole
        // brush.
        const int tex = st.brushSides[st.brushRecords[set.firstRecord + bi].brushSide].texture;
        const Vec2 size = TextureSize(*st.desc, b.texture);
        for (int axis = 0; axis < 3; ++axis) {
            for (int sign = -1; sign <= 1; sign += 2) {
                const float c = sign > 0 ? box.max[axis] : box.min[axis];
                Vec3 n, u, v;
                n[axis] = static_cast<float>(sign);
                SideAxes(axis, sign, u, v);
                Rect whole;
                Range(box, u, whole.u0, whole.u1);
                Range(box, v, whole.v0, whole.v1);
                std::vector<Rect> frags{whole};

                // Candidates overlap the side's x range (widened a little).
                const float xHi = (axis == 0 ? c : box.max.x) + 0.01f;
                const float xLo = (axis == 0 ? c : box.min.x) - 0.01f;
                // Brushes from end on start beyond xHi and cannot reach the side. The loop also
                // stops early once nothing of the side is left.
                const size_t end = std::upper_bound(minXs.begin(), minXs.end(), xHi) - minXs.begin();
                for (size_t k = 0; k < end && !frags.empty(); ++k) {
                    const int oi = byMinX[k];
                    if (static_cast<size_t>(oi) == bi) continue;
                    const Box& o = boxes[oi];
                    // This skips rather than stops, since the order is by minimum x and says
                    // nothing about where later brushes end.
                    if (o.max.x < xLo) continue;
                    // A see-through brush still covers when it has the same texture: two water
                    // boxes at x 0..64 and 64..128 both lose their faces at x = 64.
                    const BoxBrush& ob = brushes[oi];
                    // The other brush fills the space just in front of the side,
                    // or has a side in the same place facing the same way (the
                    // earlier brush keeps that face, so no two faces fight).
                    const bool covers =
                        (Opaque(ob) || ob.texture == b.texture) &&
                        (sign > 0 ? (o.min[axis] <= c + kGeomEpsilon && o.max[axis] > c + kGeomEpsilon)
                                  : (o.max[axis] >= c - kGeomEpsilon && o.min[axis] < c - kGeomEpsilon));
                    // Only the earlier index wins, so of two sides in one place exactly one gives
                    // way in the overlap. A brush that draws no faces cannot win, or the place
                    // would stay empty.
                    const bool sameSide = oi < static_cast<int>(bi) && (ob.surfaceFlags & kSurfNoFaces) == 0 &&
                                          std::fabs((sign > 0 ? o.max[axis] : o.min[axis]) - c) < kGeomEpsilon;
                    if (!covers && !sameSide) continue;
                    Rect cut;
                    Range(o, u, cut.u0, cut.u1);
                    Range(o, v, cut.v0, cut.v1);
                    Subtract(frags, cut);
                }
                // Convex brushes cut polygons out of what is left.
                std::vector<Polygon> pieces;
                if (!set.convex.empty() && !frags.empty()) {
                    for (const Rect& r : frags) {
                        Polygon piece;
                        for (const auto& cr : {std::array<float, 2>{r.u0, r.v0}, std::array<float, 2>{r.u0, r.v1},
                                               std::array<float, 2>{r.u1, r.v1}, std::array<float, 2>{r.u1, r.v0}}) {
                            // u and v values are dot products with world positions, so adding the
                            // two directions back gives the point within the plane; the third
                            // coordinate is then set to the side's own.
                            Vec3 p = u * cr[0] + v * cr[1];
                            p[axis] = c;
                            piece.push_back(DVec3(p));
                        }
                        pieces.push_back(std::move(piece));
                    }
                    // On true the pieces replace the rectangles and become polygon faces; on false
                    // they are ignored and the rectangles are drawn below. A plane facing down its
                    // axis has distance -c, as in AddBrushes.
                    if (CoverByConvex(set, b, {n, sign > 0 ? c : -c}, pieces)) {
                        bool any = false;
                        for (const Polygon& piece : pieces) {
                            const Polygon q = Simplified(piece);
                            if (!Substantial(q)) continue;
                            st.faces.push_back(PolygonFace(q, {n, sign > 0 ? c : -c}, tex, b.surfaceFlags, size));
                            any = true;
                        }
                        // Only a side of which no piece was worth drawing counts as hidden.
                        if (!any) ++st.hiddenSides;
                        continue;
                    }
                }
                if (frags.empty()) {
                    ++st.hiddenSides;
                    continue;
                }
                for (const Rect& r : frags) {
                    // Strips thinner than 0.01 either way get no face.
                    if (r.u1 - r.u0 < 0.01f || r.v1 - r.v0 < 0.01f) continue;
                    DrawFace f;
                    f.type = 1;
                    f.texture = tex;
                    f.surfaceFlags = b.surfaceFlags;
                    f.normal = n;
                    f.axis = axis;
                    f.sign = sign;
                    f.u = u;
                    f.v = v;
                    Vec3 base;
                    base[axis] = c;
                    auto at = [&](float uu, float vv) { return base + u * uu + v * vv; };
                    f.origin = at(r.u0, r.v0);
                    f.extentU = r.u1 - r.u0;
                    f.extentV = r.v1 - r.v0;
                    // Clockwise seen from the front: (u0,v0) (u0,v1) (u1,v1) (u1,v0).
                    const float corners[4][2] = {{r.u0, r.v0}, {r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}};
                    for (const auto& cr : corners) {
                        const Vec3 p = at(cr[0], cr[1]);
                        // Texture coordinates come from the world position, not the rectangle's
                        // corner, so the pieces of a cut side line up: u = 128 on a texture 64
                        // wide gives s = 2. The minus sign makes t fall as v rises.
                        f.vertices.push_back(MakeVertex(p, cr[0] / size.x, -cr[1] / size.y, n));
                        f.bounds.Add(p);
                    }
                    // Two triangles share the diagonal from corner 0 to corner 2 and keep the
                    // winding of the corners.
                    f.meshVerts = {0, 1, 2, 0, 2, 3};
                    st.faces.push_back(std::move(f));
                }
            }
        }
    }
    // Faces of the convex brushes are added within the same call, so the face range BuildModels
    // measures around it takes them in.
    AddConvexFaces(st, set);
}

}  // namespace mapc
