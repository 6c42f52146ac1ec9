// The BSP tree over the brushes: node planes are axis planes through box
// faces (of box brushes, of the bounds of convex brushes and of cluster
// boxes) and, inside the bounds of a convex brush, the planes of its sides,
// so each leaf lies wholly inside or wholly outside every brush. Also the
// line-of-sight test through the tree, the placement of faces in leafs, and
// the openings (portals) between leafs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

// Signed distance of p from a node's plane (positive in front).
float Side(const TreeNode& n, const Vec3& p) {
    return n.axis >= 0 ? p[n.axis] - n.dist : static_cast<float>(Plane{n.normal, n.dist}.Distance(DVec3(p)));
}

std::vector<Plane> BoxPlanes(const Box& b) {
    std::vector<Plane> out;
    for (int a = 0; a < 3; ++a) {
        Vec3 n;
        n[a] = -1;
        out.push_back({n, -b.min[a]});
        n[a] = 1;
        out.push_back({n, b.max[a]});
    }
    return out;
}

// The corners of the convex region behind all planes.
std::vector<DVec3> RegionCorners(const std::vector<Plane>& planes) {
    std::vector<DVec3> out;
    for (size_t i = 0; i < planes.size(); ++i)
        for (const DVec3& q : FaceOf(planes, i)) out.push_back(q);
    return out;
}

}  // namespace

void Tree::Build(const std::vector<BoxBrush>& brushes, const std::vector<ConvexSolid>& convex,
                 const std::vector<Box>& splitBoxes, const Box& world, PlaneTable& planes) {
    brushes_ = &brushes;
    convex_ = &convex;
    planes_ = &planes;
    world_ = world;
    nodes.clear();
    leafs.clear();
    items_.clear();
    for (const BoxBrush& b : brushes) items_.push_back({b.min, b.max});
    brushCount_ = items_.size();
    for (const ConvexSolid& c : convex) items_.push_back(c.bounds);
    convexCount_ = convex.size();
    items_.insert(items_.end(), splitBoxes.begin(), splitBoxes.end());
    std::vector<int> all;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Overlaps(world)) all.push_back(static_cast<int>(i));
    const int root = BuildNode(world, all, 0);
    if (root < 0) {
        // A single leaf: the file still needs a root node; both sides lead to it.
        TreeNode n;
        n.axis = 2;
        n.dist = world.max.z;
        n.plane = planes.Axis(2, world.max.z);
        n.children[0] = n.children[1] = root;
        n.bounds = world;
        nodes.push_back(n);
    }
}

int Tree::BuildNode(const Box& region, std::vector<int>& items, int depth) {
    // Candidate planes: item faces strictly inside the region.
    struct Cand {
        int axis;
        float c;
    };
    std::vector<Cand> cands;
    for (int i : items) {
        const Box& b = items_[i];
        for (int a = 0; a < 3; ++a)
            for (float c : {b.min[a], b.max[a]})
                if (c > region.min[a] + kGeomEpsilon && c < region.max[a] - kGeomEpsilon) cands.push_back({a, c});
    }
    if (cands.empty()) {
        std::vector<int> boxes, convex;
        for (int i : items) {
            if (static_cast<size_t>(i) < brushCount_)
                boxes.push_back(i);
            else if (static_cast<size_t>(i) < brushCount_ + convexCount_)
                convex.push_back(i);
        }
        if (!convex.empty()) {
            std::vector<Plane> cuts;
            return BuildConvexNode(region, cuts, boxes, convex);
        }
        TreeLeaf leaf;
        leaf.bounds = region;
        for (int i : boxes) {
            leaf.brushes.push_back(i);
            if (Opaque((*brushes_)[i])) leaf.opaque = true;
        }
        return AddLeaf(std::move(leaf));
    }
    std::sort(cands.begin(), cands.end(),
              [](const Cand& x, const Cand& y) { return x.axis != y.axis ? x.axis < y.axis : x.c < y.c; });
    cands.erase(std::unique(cands.begin(), cands.end(),
                            [](const Cand& x, const Cand& y) {
                                return x.axis == y.axis && std::fabs(x.c - y.c) < kGeomEpsilon;
                            }),
                cands.end());
    // Many candidates: try an even spread of them (the rest come up deeper).
    const size_t kMaxTried = 96;
    std::vector<Cand> tried;
    if (cands.size() > kMaxTried) {
        for (size_t k = 0; k < kMaxTried; ++k) tried.push_back(cands[k * cands.size() / kMaxTried]);
    } else {
        tried = cands;
    }
    // Fewest items cut in two, then the most even split, then the largest
    // region axis (keeps leafs from becoming slivers).
    Cand best = tried[0];
    double bestScore = 1e300;
    for (const Cand& cd : tried) {
        int front = 0, back = 0, both = 0;
        for (int i : items) {
            const Box& b = items_[i];
            const bool f = b.max[cd.axis] > cd.c + kGeomEpsilon, k = b.min[cd.axis] < cd.c - kGeomEpsilon;
            if (f && k)
                ++both;
            else if (f)
                ++front;
            else if (k)
                ++back;
        }
        const float ext = region.max[cd.axis] - region.min[cd.axis];
        const float mid = (region.min[cd.axis] + region.max[cd.axis]) * 0.5f;
        const double score = both * 4.0 + std::abs(front - back) + std::fabs(cd.c - mid) / std::max(ext, 1.0f);
        if (score < bestScore) {
            bestScore = score;
            best = cd;
        }
    }
    std::vector<int> frontItems, backItems;
    for (int i : items) {
        const Box& b = items_[i];
        if (b.max[best.axis] > best.c + kGeomEpsilon) frontItems.push_back(i);
        if (b.min[best.axis] < best.c - kGeomEpsilon) backItems.push_back(i);
    }
    items.clear();
    items.shrink_to_fit();

    const int self = static_cast<int>(nodes.size());
    TreeNode n;
    n.axis = best.axis;
    n.dist = best.c;
    n.plane = planes_->Axis(best.axis, best.c);
    n.bounds = region;
    nodes.push_back(n);
    Box front = region, back = region;
    front.min[best.axis] = best.c;
    back.max[best.axis] = best.c;
    const int f = BuildNode(front, frontItems, depth + 1);
    const int b = BuildNode(back, backItems, depth + 1);
    nodes[self].children[0] = f;
    nodes[self].children[1] = b;
    return self;
}

int Tree::AddLeaf(TreeLeaf leaf) {
    leafs.push_back(std::move(leaf));
    return -static_cast<int>(leafs.size());
}

// A box leaf that convex brushes reach into: split by the first side plane of
// a convex brush that crosses the region (the box less the cuts so far)
// until the region lies wholly inside or outside each of them.
int Tree::BuildConvexNode(const Box& box, std::vector<Plane>& cuts, const std::vector<int>& boxes,
                          const std::vector<int>& convex) {
    std::vector<Plane> region = BoxPlanes(box);
    region.insert(region.end(), cuts.begin(), cuts.end());
    const std::vector<DVec3> corners = RegionCorners(region);
    Box bounds = Box::Empty();
    for (const DVec3& q : corners) bounds.Add(q.ToFloat());
    std::vector<int> touching, inside;
    const Plane* split = nullptr;
    for (int item : convex) {
        const ConvexSolid& c = (*convex_)[item - brushCount_];
        bool apart = false, within = true;
        const Plane* crossing = nullptr;
        for (const Plane& p : c.planes) {
            double lo = 1e300, hi = -1e300;
            for (const DVec3& q : corners) {
                const double d = p.Distance(q);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            if (lo >= -kOnPlane) apart = true;
            if (hi > kOnPlane) {
                within = false;
                if (!crossing && lo < -kOnPlane) crossing = &p;
            }
        }
        if (apart || corners.empty()) continue;
        touching.push_back(item);
        if (within)
            inside.push_back(item);
        else if (!split)
            split = crossing;
    }
    if (!split) {
        TreeLeaf leaf;
        leaf.bounds = corners.empty() ? box : bounds;
        for (int i : boxes) {
            leaf.brushes.push_back(i);
            if (Opaque((*brushes_)[i])) leaf.opaque = true;
        }
        for (int i : inside) {
            leaf.brushes.push_back(i);
            if ((*convex_)[i - brushCount_].opaque) leaf.opaque = true;
        }
        return AddLeaf(std::move(leaf));
    }
    const Plane plane = *split;
    const int self = static_cast<int>(nodes.size());
    TreeNode n;
    n.axis = plane.Axis();
    n.normal = plane.normal;
    n.dist = n.axis >= 0 ? plane.normal[n.axis] * plane.dist : plane.dist;
    if (n.axis >= 0) {
        n.normal = Vec3();
        n.normal[n.axis] = 1;
    }
    n.plane = n.axis >= 0 ? planes_->Axis(n.axis, n.dist) : planes_->Find(plane.normal, plane.dist);
    n.bounds = bounds;
    nodes.push_back(n);
    const Plane frontHalf = n.axis >= 0 ? Plane{-n.normal, -n.dist} : plane.Flipped();
    const Plane backHalf = n.axis >= 0 ? Plane{n.normal, n.dist} : plane;
    cuts.push_back(frontHalf);
    const int f = BuildConvexNode(box, cuts, boxes, touching);
    cuts.back() = backHalf;
    const int b = BuildConvexNode(box, cuts, boxes, touching);
    cuts.pop_back();
    nodes[self].children[0] = f;
    nodes[self].children[1] = b;
    return self;
}

Plane Tree::NodePlane(const TreeNode& n) const {
    if (n.axis < 0) return {n.normal, n.dist};
    Vec3 normal;
    normal[n.axis] = 1;
    return {normal, n.dist};
}

int Tree::FindLeaf(const Vec3& p) const {
    int ref = 0;
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        ref = Side(n, p) < 0 ? n.children[1] : n.children[0];
    }
    return -(ref + 1);
}

bool Tree::Clear(const Vec3& a, const Vec3& b) const { return ClearNode(0, a, b); }

bool Tree::ClearNode(int ref, const Vec3& a, const Vec3& b) const {
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        const float d0 = Side(n, a), d1 = Side(n, b);
        if (d0 >= 0 && d1 >= 0) {
            ref = n.children[0];
        } else if (d0 < 0 && d1 < 0) {
            ref = n.children[1];
        } else {
            const float t = d0 / (d0 - d1);
            Vec3 m = a + (b - a) * t;
            if (n.axis >= 0) m[n.axis] = n.dist;
            const int nearSide = d0 >= 0 ? 0 : 1;
            if (!ClearNode(n.children[nearSide], a, m)) return false;
            return ClearNode(n.children[1 - nearSide], m, b);
        }
    }
    return !leafs[-(ref + 1)].opaque;
}

void Tree::PlaceFace(int f, const DrawFace& face) {
    if (face.pieces.empty()) return PlaceFaceNode(0, f, face);
    std::vector<Polygon> pieces = face.pieces;
    PlacePieces(0, f, face, pieces);
}

namespace {

// The side of a node a face lying in its plane belongs to: the side it
// faces (0 front, 1 back, 2 both when it stands across).
int FacedSide(const DrawFace& face, const Vec3& planeNormal) {
    const float d = Dot(face.normal, planeNormal);
    return d > 0.5f ? 0 : (d < -0.5f ? 1 : 2);
}

// A flat face or a mesh as convex pieces: its corners, or its triangles.
std::vector<Polygon> Outline(const DrawFace& face) {
    auto at = [&](int k) {
        const bsp::Vertex& v = face.vertices[k];
        return DVec3(v.position[0], v.position[1], v.position[2]);
    };
    std::vector<Polygon> out;
    if (face.type == 1) {
        Polygon p;
        for (size_t k = 0; k < face.vertices.size(); ++k) p.push_back(at(static_cast<int>(k)));
        out.push_back(std::move(p));
    } else {
        for (size_t k = 0; k + 2 < face.meshVerts.size(); k += 3)
            out.push_back({at(face.meshVerts[k]), at(face.meshVerts[k + 1]), at(face.meshVerts[k + 2])});
    }
    return out;
}

}  // namespace

// Down the tree by the face's bounds on axis planes; on the plane of a
// convex brush, flat faces and meshes go on as pieces, the others by their
// points.
void Tree::PlaceFaceNode(int ref, int f, const DrawFace& face) {
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        if (n.children[0] == n.children[1]) {
            ref = n.children[0];
            continue;
        }
        int side;  // 0 front, 1 back, 2 both
        if (n.axis < 0) {
            if (face.type == 1 || face.type == 3) {
                std::vector<Polygon> pieces = Outline(face);
                return PlacePieces(ref, f, face, pieces);
            }
            const Plane plane{n.normal, n.dist};
            bool front = false, back = false;
            for (const bsp::Vertex& v : face.vertices) {
                const double d = plane.Distance(DVec3(v.position[0], v.position[1], v.position[2]));
                front = front || d > kOnPlane;
                back = back || d < -kOnPlane;
            }
            side = front != back ? (front ? 0 : 1) : (front ? 2 : FacedSide(face, n.normal));
        } else {
            const int a = n.axis;
            const float lo = face.bounds.min[a], hi = face.bounds.max[a];
            if (hi - lo < kGeomEpsilon && std::fabs(lo - n.dist) < kGeomEpsilon) {
                // Lying in the node plane: the face belongs to the side it faces.
                side = face.normal[a] > 0.5f ? 0 : (face.normal[a] < -0.5f ? 1 : 2);
            } else if (lo >= n.dist - kGeomEpsilon) {
                side = 0;
            } else if (hi <= n.dist + kGeomEpsilon) {
                side = 1;
            } else {
                side = 2;
            }
        }
        if (side == 2) {
            PlaceFaceNode(n.children[0], f, face);
            ref = n.children[1];
        } else {
            ref = n.children[side];
        }
    }
    ListFace(-(ref + 1), f, face);
}

// Down the tree as convex pieces, each split by the node planes: a face
// reaches exactly the leafs its pieces reach.
void Tree::PlacePieces(int ref, int f, const DrawFace& face, std::vector<Polygon>& pieces) {
    std::vector<Polygon> front, back;
    Polygon pf, pb;
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        if (n.children[0] == n.children[1]) {
            ref = n.children[0];
            continue;
        }
        const Plane plane = NodePlane(n);
        front.clear();
        back.clear();
        for (const Polygon& piece : pieces) {
            bool off = false;
            for (const DVec3& q : piece) off = off || std::fabs(plane.Distance(q)) > kOnPlane;
            if (!off) {
                const int side = FacedSide(face, plane.normal);
                if (side != 1) front.push_back(piece);
                if (side != 0) back.push_back(piece);
                continue;
            }
            Split(piece, plane, pf, pb);
            if (!pf.empty()) front.push_back(pf);
            if (!pb.empty()) back.push_back(pb);
        }
        if (!front.empty() && !back.empty()) {
            PlacePieces(n.children[0], f, face, front);
            pieces.swap(back);
            ref = n.children[1];
        } else if (!front.empty()) {
            pieces.swap(front);
            ref = n.children[0];
        } else if (!back.empty()) {
            pieces.swap(back);
            ref = n.children[1];
        } else {
            return;
        }
    }
    ListFace(-(ref + 1), f, face);
}

// An open leaf lists a face that reaches it (faces placed by their points
// can reach a leaf of a convex brush's region only by its corner planes:
// the face's bounds must still meet the leaf's).
void Tree::ListFace(int leafIndex, int f, const DrawFace& face) {
    TreeLeaf& leaf = leafs[leafIndex];
    if (leaf.opaque || leaf.outside) return;
    for (int a = 0; a < 3; ++a)
        if (face.bounds.min[a] > leaf.bounds.max[a] + 0.01f || face.bounds.max[a] < leaf.bounds.min[a] - 0.01f) return;
    leaf.faces.push_back(f);
}

// The leafs below ref that poly (on an ancestor's plane) reaches, and the
// part of it in each, in the order the leafs come in the tree.
void Tree::Distribute(int ref, const Polygon& poly, std::vector<std::pair<int, Polygon>>& out) const {
    if (ref < 0) {
        out.push_back({-(ref + 1), poly});
        return;
    }
    const TreeNode& n = nodes[ref];
    if (n.children[0] == n.children[1]) return Distribute(n.children[0], poly, out);
    Polygon front, back;
    Split(poly, NodePlane(n), front, back);
    if (!front.empty()) Distribute(n.children[0], front, out);
    if (!back.empty()) Distribute(n.children[1], back, out);
}

// Node by node from the root: the node's plane inside its region is pushed
// down both sides; each pair of open leafs it joins gets the piece they share.
void Tree::PortalsNode(int ref, std::vector<Plane>& region, std::vector<LeafPortal>& out) const {
    if (ref < 0) return;
    const TreeNode& n = nodes[ref];
    if (n.children[0] == n.children[1]) return;
    const Plane plane = NodePlane(n);
    Polygon poly = PlaneSquare(plane);
    for (const Plane& r : region) poly = ClipBehind(poly, r);
    if (!poly.empty()) {
        std::vector<std::pair<int, Polygon>> fronts, backs;
        Distribute(n.children[0], poly, fronts);
        for (const auto& [fl, fp] : fronts) {
            if (leafs[fl].opaque) continue;
            backs.clear();
            Distribute(n.children[1], fp, backs);
            for (const auto& [bl, bp] : backs) {
                if (leafs[bl].opaque) continue;
                LeafPortal p{{fl, bl}, n.axis, n.dist, Box::Empty(), bp, true};
                for (const DVec3& q : bp) p.rect.Add(q.ToFloat());
                bool ok = true;
                if (n.axis >= 0) {
                    for (int a : {(n.axis + 1) % 3, (n.axis + 2) % 3})
                        if (p.rect.max[a] - p.rect.min[a] < kGeomEpsilon) ok = false;
                    p.rect.min[n.axis] = p.rect.max[n.axis] = n.dist;
                    p.rectangle =
                        bp.size() == 4 &&
                        std::fabs(Area(bp) - (p.rect.max[(n.axis + 1) % 3] - p.rect.min[(n.axis + 1) % 3]) *
                                                 (p.rect.max[(n.axis + 2) % 3] - p.rect.min[(n.axis + 2) % 3])) < 1e-3;
                } else {
                    ok = Substantial(bp);
                    p.rectangle = false;
                }
                if (ok) out.push_back(std::move(p));
            }
        }
    }
    region.push_back(plane.Flipped());
    PortalsNode(n.children[0], region, out);
    region.back() = plane;
    PortalsNode(n.children[1], region, out);
    region.pop_back();
}

std::vector<LeafPortal> Tree::Portals() const {
    std::vector<LeafPortal> out;
    std::vector<Plane> region = BoxPlanes(world_);
    PortalsNode(0, region, out);
    return out;
}

namespace {

bool ParseOrigin(const std::string& text, Vec3& out) {
    std::istringstream in(text);
    return static_cast<bool>(in >> out.x >> out.y >> out.z);
}

bool IsPlayerStart(const Entity& e) {
    const std::string* c = e.Find("classname");
    return c && (*c == "info_player_start" || *c == "info_player_deathmatch");
}

}  // namespace

void BuildTree(CompileState& st) {
    const MapDesc& d = *st.desc;
    Box world = Box::Empty();
    for (const BoxBrush& b : d.brushes) {
        world.Add(b.min);
        world.Add(b.max);
    }
    for (const DrawFace& f : st.faces) {
        world.Add(f.bounds.min);
        world.Add(f.bounds.max);
    }
    for (const ConvexSolid& c : st.world.convex) {
        world.Add(c.bounds.min);
        world.Add(c.bounds.max);
    }
    std::vector<Box> splitBoxes;
    for (const ClusterDesc& c : d.clusters)
        for (const auto& [lo, hi] : c.boxes) splitBoxes.push_back({lo, hi});
    for (int a = 0; a < 3; ++a) {
        world.min[a] = std::floor(world.min[a]) - 64;
        world.max[a] = std::ceil(world.max[a]) + 64;
    }
    st.tree.Build(d.brushes, st.world.convex, splitBoxes, world, st.planes);

    // Flood from the player starts through open leafs. When the flood never
    // reaches the edge of the world box the map is sealed, and every open
    // leaf it did not reach is outside the map: no face is listed there.
    std::vector<int> starts;
    for (const Entity& e : d.entities) {
        Vec3 o;
        const std::string* origin = e.Find("origin");
        if (IsPlayerStart(e) && origin && ParseOrigin(*origin, o)) {
            const int leaf = st.tree.FindLeaf(o + Vec3(0, 0, 8));
            if (!st.tree.leafs[leaf].opaque) starts.push_back(leaf);
        }
    }
    if (starts.empty()) return;
    auto& leafs = st.tree.leafs;
    std::vector<std::vector<int>> next(leafs.size());
    for (const LeafPortal& p : st.tree.Portals()) {
        next[p.leaf[0]].push_back(p.leaf[1]);
        next[p.leaf[1]].push_back(p.leaf[0]);
    }
    std::vector<char> reached(leafs.size(), 0);
    std::deque<int> queue;
    for (int s : starts)
        if (!reached[s]) {
            reached[s] = 1;
            queue.push_back(s);
        }
    auto onEdge = [&](const Box& b) {
        for (int a = 0; a < 3; ++a)
            if (b.min[a] <= world.min[a] + kGeomEpsilon || b.max[a] >= world.max[a] - kGeomEpsilon) return true;
        return false;
    };
    while (!queue.empty()) {
        const int l = queue.front();
        queue.pop_front();
        if (onEdge(leafs[l].bounds)) {
            st.leaked = true;
            return;
        }
        for (int n : next[l])
            if (!reached[n]) {
                reached[n] = 1;
                queue.push_back(n);
            }
    }
    for (size_t i = 0; i < leafs.size(); ++i)
        if (!leafs[i].opaque && !reached[i]) leafs[i].outside = true;
}

void PlaceFaces(CompileState& st) {
    Tree& tree = st.tree;
    for (size_t i = 0; i < st.faces.size(); ++i) tree.PlaceFace(static_cast<int>(i), st.faces[i]);
    for (const TreeLeaf& l : tree.leafs)
        for (int f : l.faces) st.faces[f].leafRefs++;
    // Drop the faces no open leaf lists (enclosed in solid, or outside).
    std::vector<int> remap(st.faces.size(), -1);
    std::vector<DrawFace> kept;
    kept.reserve(st.faces.size());
    for (size_t i = 0; i < st.faces.size(); ++i) {
        if (st.faces[i].leafRefs == 0) {
            ++st.removedOutside;
            continue;
        }
        remap[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(st.faces[i]));
    }
    st.faces.swap(kept);
    for (TreeLeaf& l : tree.leafs)
        for (int& f : l.faces) f = remap[f];
}

}  // namespace mapc
