// The BSP tree over box brushes: every node plane is an axis plane through a
// box face, so each leaf is a box that lies wholly inside or wholly outside
// every brush. Also the line-of-sight test through the tree, the placement
// of faces in leafs, and the openings (portals) between leafs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "mapc/compile_parts.h"

namespace mapc {

void Tree::Build(const std::vector<BoxBrush>& brushes, const std::vector<Box>& splitBoxes, const Box& world,
                 PlaneTable& planes) {
    brushes_ = &brushes;
    planes_ = &planes;
    nodes.clear();
    leafs.clear();
    items_.clear();
    for (const BoxBrush& b : brushes) items_.push_back({b.min, b.max});
    brushCount_ = items_.size();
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
        TreeLeaf leaf;
        leaf.bounds = region;
        for (int i : items) {
            if (static_cast<size_t>(i) >= brushCount_) continue;
            leaf.brushes.push_back(i);
            if (Opaque((*brushes_)[i])) leaf.opaque = true;
        }
        leafs.push_back(std::move(leaf));
        return -static_cast<int>(leafs.size());
    }
    std::sort(cands.begin(), cands.end(), [](const Cand& x, const Cand& y) {
        return x.axis != y.axis ? x.axis < y.axis : x.c < y.c;
    });
    cands.erase(std::unique(cands.begin(), cands.end(),
                            [](const Cand& x, const Cand& y) { return x.axis == y.axis && std::fabs(x.c - y.c) < kGeomEpsilon; }),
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
            if (f && k) ++both;
            else if (f) ++front;
            else if (k) ++back;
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

int Tree::FindLeaf(const Vec3& p) const {
    int ref = 0;
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        ref = p[n.axis] - n.dist < 0 ? n.children[1] : n.children[0];
    }
    return -(ref + 1);
}

bool Tree::Clear(const Vec3& a, const Vec3& b) const { return ClearNode(0, a, b); }

bool Tree::ClearNode(int ref, const Vec3& a, const Vec3& b) const {
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        const float d0 = a[n.axis] - n.dist, d1 = b[n.axis] - n.dist;
        if (d0 >= 0 && d1 >= 0) {
            ref = n.children[0];
        } else if (d0 < 0 && d1 < 0) {
            ref = n.children[1];
        } else {
            const float t = d0 / (d0 - d1);
            Vec3 m = a + (b - a) * t;
            m[n.axis] = n.dist;
            const int nearSide = d0 >= 0 ? 0 : 1;
            if (!ClearNode(n.children[nearSide], a, m)) return false;
            return ClearNode(n.children[1 - nearSide], m, b);
        }
    }
    return !leafs[-(ref + 1)].opaque;
}

void Tree::PlaceFace(int f, const DrawFace& face) { PlaceFaceNode(0, f, face); }

void Tree::PlaceFaceNode(int ref, int f, const DrawFace& face) {
    while (ref >= 0) {
        const TreeNode& n = nodes[ref];
        if (n.children[0] == n.children[1]) {
            ref = n.children[0];
            continue;
        }
        const int a = n.axis;
        int side;  // 0 front, 1 back, 2 both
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
        if (side == 2) {
            PlaceFaceNode(n.children[0], f, face);
            ref = n.children[1];
        } else {
            ref = n.children[side];
        }
    }
    TreeLeaf& leaf = leafs[-(ref + 1)];
    if (!leaf.opaque && !leaf.outside) leaf.faces.push_back(f);
}

void Tree::CollectTouching(int ref, int axis, float dist, bool wantMax, std::vector<int>& out) const {
    const Box& b = ref < 0 ? leafs[-(ref + 1)].bounds : nodes[ref].bounds;
    const float edge = wantMax ? b.max[axis] : b.min[axis];
    if (std::fabs(edge - dist) > kGeomEpsilon) return;
    if (ref < 0) {
        out.push_back(-(ref + 1));
        return;
    }
    const TreeNode& n = nodes[ref];
    CollectTouching(n.children[0], axis, dist, wantMax, out);
    if (n.children[1] != n.children[0]) CollectTouching(n.children[1], axis, dist, wantMax, out);
}

std::vector<LeafPortal> Tree::Portals() const {
    std::vector<LeafPortal> out;
    std::vector<int> front, back;
    for (const TreeNode& n : nodes) {
        if (n.children[0] == n.children[1]) continue;
        front.clear();
        back.clear();
        CollectTouching(n.children[0], n.axis, n.dist, false, front);
        CollectTouching(n.children[1], n.axis, n.dist, true, back);
        const int a1 = (n.axis + 1) % 3, a2 = (n.axis + 2) % 3;
        for (int fl : front) {
            if (leafs[fl].opaque) continue;
            const Box& fb = leafs[fl].bounds;
            for (int bl : back) {
                if (leafs[bl].opaque) continue;
                const Box& bb = leafs[bl].bounds;
                Box r;
                r.min[n.axis] = r.max[n.axis] = n.dist;
                bool ok = true;
                for (int a : {a1, a2}) {
                    r.min[a] = std::max(fb.min[a], bb.min[a]);
                    r.max[a] = std::min(fb.max[a], bb.max[a]);
                    if (r.max[a] - r.min[a] < kGeomEpsilon) ok = false;
                }
                if (ok) out.push_back({{fl, bl}, n.axis, n.dist, r});
            }
        }
    }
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
    std::vector<Box> splitBoxes;
    for (const ClusterDesc& c : d.clusters)
        for (const auto& [lo, hi] : c.boxes) splitBoxes.push_back({lo, hi});
    for (int a = 0; a < 3; ++a) {
        world.min[a] = std::floor(world.min[a]) - 64;
        world.max[a] = std::ceil(world.max[a]) + 64;
    }
    st.tree.Build(d.brushes, splitBoxes, world, st.planes);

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
