// Visibility clusters and their rows. Every open leaf joins the declared
// cluster whose box holds its centre (or the nearest one). Two clusters see
// each other when they share an opening, when the description says so, or
// when a line of sight joins a point on an opening of one to a point on an
// opening of the other (any sight line from one cluster into another leaves
// the first and enters the second through such openings).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

float BoxDistance(const Box& b, const Vec3& p) {
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
        const float e = std::max({b.min[a] - p[a], 0.0f, p[a] - b.max[a]});
        d2 += e * e;
    }
    return d2;
}

// Points spread over an opening, kept a little inside its edges: a grid on
// a rectangle; on other polygons the centre and each corner drawn in
// toward it.
void SamplePortal(const LeafPortal& p, std::vector<Vec3>& out) {
    if (!p.rectangle) {
        const DVec3 c = Centroid(p.polygon);
        out.push_back(c.ToFloat());
        for (const DVec3& q : p.polygon) {
            const DVec3 d = c - q;
            const double len = std::sqrt(Dot(d, d));
            out.push_back((q + d * (len > 0 ? std::min(0.25, 2.0 / len) : 0.0)).ToFloat());
        }
        return;
    }
    const int a1 = (p.axis + 1) % 3, a2 = (p.axis + 2) % 3;
    const float e1 = p.rect.max[a1] - p.rect.min[a1], e2 = p.rect.max[a2] - p.rect.min[a2];
    const int n1 = 1 + std::min(4, static_cast<int>(e1 / 32)), n2 = 1 + std::min(4, static_cast<int>(e2 / 32));
    const float in1 = std::min(2.0f, e1 * 0.25f), in2 = std::min(2.0f, e2 * 0.25f);
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            Vec3 q;
            q[p.axis] = p.dist;
            q[a1] = n1 == 1
                        ? p.rect.min[a1] + e1 * 0.5f
                        : p.rect.min[a1] + in1 + (e1 - 2 * in1) * static_cast<float>(i) / static_cast<float>(n1 - 1);
            q[a2] = n2 == 1
                        ? p.rect.min[a2] + e2 * 0.5f
                        : p.rect.min[a2] + in2 + (e2 - 2 * in2) * static_cast<float>(j) / static_cast<float>(n2 - 1);
            out.push_back(q);
        }
}

}  // namespace

void BuildVisibility(CompileState& st) {
    const MapDesc& d = *st.desc;
    auto& leafs = st.tree.leafs;
    const int k = d.clusters.empty() ? 1 : static_cast<int>(d.clusters.size());
    for (TreeLeaf& l : leafs) {
        l.cluster = -1;
        if (l.opaque || l.outside) continue;
        if (d.clusters.empty()) {
            l.cluster = 0;
            continue;
        }
        const Vec3 c = (l.bounds.min + l.bounds.max) * 0.5f;
        float best = 1e30f;
        for (int ci = 0; ci < k; ++ci)
            for (const auto& [lo, hi] : d.clusters[ci].boxes) {
                const float dist = BoxDistance({lo, hi}, c);
                if (dist < best) {
                    best = dist;
                    l.cluster = ci;
                }
            }
        if (l.cluster < 0) l.cluster = 0;  // a cluster without boxes
    }
    st.clusterCount = k;
    st.bytesPerCluster = (k + 7) / 8;
    std::vector<uint8_t> vis(static_cast<size_t>(k) * k, 0);
    auto mark = [&](int a, int b) {
        vis[static_cast<size_t>(a) * k + b] = 1;
        vis[static_cast<size_t>(b) * k + a] = 1;
    };
    for (int c = 0; c < k; ++c) mark(c, c);
    auto index = [&](const std::string& name) {
        for (int c = 0; c < k; ++c)
            if (d.clusters[c].name == name) return c;
        return 0;
    };
    for (const auto& [a, b] : d.seesPairs) mark(index(a), index(b));

    if (k > 1 && !d.declaredVisibility) {
        std::vector<std::vector<Vec3>> samples(k);
        for (const LeafPortal& p : st.tree.Portals()) {
            const int ca = leafs[p.leaf[0]].cluster, cb = leafs[p.leaf[1]].cluster;
            if (ca < 0 || cb < 0 || ca == cb) continue;
            mark(ca, cb);
            std::vector<Vec3> pts;
            SamplePortal(p, pts);
            samples[ca].insert(samples[ca].end(), pts.begin(), pts.end());
            samples[cb].insert(samples[cb].end(), pts.begin(), pts.end());
        }
        // Keep the ray count bounded on large maps: an even subset.
        const size_t kMaxSamples = 160;
        for (auto& s : samples)
            if (s.size() > kMaxSamples) {
                std::vector<Vec3> sub;
                for (size_t i = 0; i < kMaxSamples; ++i) sub.push_back(s[i * s.size() / kMaxSamples]);
                s.swap(sub);
            }
        std::vector<std::pair<int, int>> pairs;
        for (int a = 0; a < k; ++a)
            for (int b = a + 1; b < k; ++b)
                if (!vis[static_cast<size_t>(a) * k + b]) pairs.push_back({a, b});
        std::vector<uint8_t> seen(pairs.size(), 0);
        std::atomic<size_t> nextPair{0};
        auto work = [&] {
            for (size_t i; (i = nextPair.fetch_add(1)) < pairs.size();) {
                const auto [a, b] = pairs[i];
                bool found = false;
                for (const Vec3& p : samples[a]) {
                    for (const Vec3& q : samples[b])
                        if (st.tree.Clear(p, q)) {
                            found = true;
                            break;
                        }
                    if (found) break;
                }
                seen[i] = found;
            }
        };
        const int workers = std::min<int>(st.threads, static_cast<int>(pairs.size() / 16) + 1);
        std::vector<std::thread> pool;
        for (int t = 1; t < workers; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        for (size_t i = 0; i < pairs.size(); ++i)
            if (seen[i]) mark(pairs[i].first, pairs[i].second);
    }

    st.visRows.assign(static_cast<size_t>(k) * st.bytesPerCluster, 0);
    st.visiblePairs = 0;
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b)
            if (vis[static_cast<size_t>(a) * k + b]) {
                st.visRows[static_cast<size_t>(a) * st.bytesPerCluster + b / 8] |= static_cast<uint8_t>(1u << (b % 8));
                ++st.visiblePairs;
            }
}

}  // namespace mapc
