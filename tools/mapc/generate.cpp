// The grid map generator.
#include "mapc/generate.h"

#include <cstdio>
#include <string>

namespace mapc {

namespace {

// Fills a MapDesc for a grid of rooms from the options alone: floor and ceiling slabs, walls with
// doorways, then room by room the props, lights and cluster, and last the player starts and
// worldspawn. One Rng seeded from the options feeds props and lights in turn, so equal options
// give an equal map, while one extra draw shifts what follows. Texture names come from a running
// counter, so the order of the boxes decides their textures.
struct Rng {
    uint32_t s;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        // The low bits of a generator that wraps modulo 2^32 repeat after short cycles, so the
        // bottom eight are dropped.
        return s >> 8;
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

std::string TextureName(int i) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "textures/grid/t%02d", i);
    return buf;
}

}  // namespace

MapDesc GenerateGridMap(const GridMapOptions& o) {
    MapDesc d;
    d.luxelSize = o.luxelSize;
    d.ambient = 0.15f;
    Rng rng{o.seed * 2654435761u + 1};
    const float t = 16, s = o.roomSize, h = o.roomHeight, door = o.doorWidth, doorHeight = o.doorHeight;
    const float pitch = s + t;  // rooms share their walls
    // Keeps the modulo in tex from dividing by zero.
    const int texCount = o.textures > 0 ? o.textures : 1;
    int nextTex = 0;
    auto tex = [&] { return TextureName(nextTex++ % texCount); };
    auto box = [&](Vec3 lo, Vec3 hi, const std::string& name) {
        BoxBrush b;
        b.min = lo;
        b.max = hi;
        b.texture = name;
        d.brushes.push_back(b);
    };
    // The closing wall adds one more t: with the defaults W is 4 * 528 + 16 = 2128.
    const float W = o.columns * pitch + t, D = o.rows * pitch + t;
    box({0, 0, -t}, {W, D, 0}, tex());
    box({0, 0, h}, {W, D, h + t}, tex());
    // Walls along x (between rows) and along y (between columns), each with
    // a doorway in the middle of every room side that has a neighbour.
    for (int r = 0; r <= o.rows; ++r) {
        const float y = r * pitch;
        for (int c = 0; c < o.columns; ++c) {
            const float x0 = c * pitch + t, x1 = x0 + s, mid = (x0 + x1) / 2;
            const std::string name = tex();
            if (r == 0 || r == o.rows) {
                box({x0 - t, y, 0}, {x1 + t, y + t, h}, name);
            } else {
                // Reaches t past the room at both ends to fill the corners, where neighbouring
                // segments overlap. With the defaults, column 0 has mid = 272 and its opening runs
                // from 224 to 320.
                box({x0 - t, y, 0}, {mid - door / 2, y + t, h}, name);
                box({mid + door / 2, y, 0}, {x1 + t, y + t, h}, name);
                // A doorway as high as the room gets no lintel, which would be a box of zero
                // height.
                if (doorHeight < h) box({mid - door / 2, y, doorHeight}, {mid + door / 2, y + t, h}, name);
            }
        }
    }
    for (int c = 0; c <= o.columns; ++c) {
        const float x = c * pitch;
        for (int r = 0; r < o.rows; ++r) {
            const float y0 = r * pitch + t, y1 = y0 + s, mid = (y0 + y1) / 2;
            const std::string name = tex();
            if (c == 0 || c == o.columns) {
                box({x, y0, 0}, {x + t, y1, h}, name);
            } else {
                box({x, y0, 0}, {x + t, mid - door / 2, h}, name);
                box({x, mid + door / 2, 0}, {x + t, y1, h}, name);
                if (doorHeight < h) box({x, mid - door / 2, doorHeight}, {x + t, mid + door / 2, h}, name);
            }
        }
    }
    for (int r = 0; r < o.rows; ++r)
        for (int c = 0; c < o.columns; ++c) {
            const float x0 = c * pitch + t, y0 = r * pitch + t;
            // Props on a 4 x 4 grid of spots, away from the doorways.
            for (int p = 0; p < o.propsPerRoom; ++p) {
                const int spot = static_cast<int>(rng.Next() % 16);
                // Spot 6 is column 2, row 1: in a room of 512 its centre lies at (320, 192) from
                // the corner. Two props may draw the same spot.
                const float cx = x0 + s * (0.125f + 0.25f * (spot % 4)), cy = y0 + s * (0.125f + 0.25f * (spot / 4));
                // Multiplying two draws favours low props; with the default height, top lies
                // between 24 and 240.
                const float half = 12 + 20 * rng.Unit(), top = 24 + (h - 40) * rng.Unit() * rng.Unit();
                box({cx - half, cy - half, 0}, {cx + half, cy + half, top}, tex());
            }
            for (int l = 0; l < o.lightsPerRoom; ++l)
                d.lights.push_back(
                    {{x0 + s * (0.25f + 0.5f * rng.Unit()), y0 + s * (0.25f + 0.5f * rng.Unit()), h * 0.75f},
                     s * 0.9f,
                     {0.7f + 0.3f * rng.Unit(), 0.7f + 0.3f * rng.Unit(), 0.7f + 0.3f * rng.Unit()}});
            char name[32];
            std::snprintf(name, sizeof(name), "room_%d_%d", c, r);
            d.clusters.push_back({name, {{{x0, y0, 0}, {x0 + s, y0 + s, h}}}});
        }
    const char* kinds[] = {"info_player_start", "info_player_deathmatch"};
    // Fills the first row before the next; a grid of fewer than four rooms gets one start per
    // room.
    for (int i = 0; i < 4 && i < o.columns * o.rows; ++i) {
        const int c = i % o.columns, r = (i / o.columns) % o.rows;
        char origin[64];
        // The doorway line of the room's west side is kept clear of props.
        std::snprintf(origin, sizeof(origin), "%g %g 1", c * pitch + t + 40, r * pitch + t + s / 2);
        d.entities.push_back({{{"classname", kinds[i % 2]}, {"origin", origin}, {"angle", "0"}}});
    }
    d.entities.push_back({{{"classname", "worldspawn"}, {"message", "generated grid map"}, {"_color", "0 0 0"}}});
    return d;
}

}  // namespace mapc
