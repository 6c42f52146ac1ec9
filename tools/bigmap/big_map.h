// The large benchmark maps: their layout, the names of their textures and
// files, and the camera paths that the frame benchmarks fly along. bigmap
// writes the maps from these; the benchmarks read them back, so both agree
// on what is where.
//
// The large map is the compiler's grid of rooms (mapc/generate.h), 10 x 10
// rooms joined by doorways, one visibility cluster per room, with curved
// screens, domes, pyramids and flares added to every room, and 80 textures:
// 40 plain images and 40 shaders defined somewhere in 40 script files of
// several megabytes. Its copy in the game folder has 160 textures: 80 of
// each kind.
//
// The open map is written the way other compilers write maps (merged
// polygons drawn by their index runs, shared runs, billboards without
// vertices: mapc's merged style) over a grid of 16 x 16 rooms whose walls
// are wide openings between corner pillars, with the same additions and
// textures: from most of its rooms thousands of faces are in view at once.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mapc/generate.h"
#include "core/math.h"

namespace bigmap {

// Files, relative to the output directory (the run-time tree of the map).
inline const char* kMapPath = "map/big.bsp";
inline const char* kOpenMapPath = "map/open.bsp";
// The textures of a map: plain images first, then shaders. The run-time
// tree's maps have 80; the game folder's map, 160 (all JPEG there).
struct TextureSet {
    int plain;
    int shaders;
    int Count() const { return plain + shaders; }
};
constexpr TextureSet kMapTextures{40, 40};
constexpr TextureSet kGameTextures{80, 80};
constexpr int kScriptFiles = 40;
// Bytes per script file; 40 of them make a little over 5 MB.
constexpr size_t kScriptFileBytes = 136 * 1024;

inline std::string Numbered(const char* format, int i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}
// Texture names of the map's texture lump.
inline std::string PlainName(int i) { return Numbered("textures/bench/plain_%02d", i); }
inline std::string ShaderName(int i) { return Numbered("textures/bench/fx_%02d", i); }
inline std::string ScriptName(int i) { return Numbered("bench_%02d.shader", i); }

inline mapc::GridMapOptions GridOptions() {
    mapc::GridMapOptions o;
    o.columns = 10;
    o.rows = 10;
    o.propsPerRoom = 8;
    o.textures = 80;  // renamed to the names above
    o.lightsPerRoom = 2;
    o.luxelSize = 13;
    o.seed = 46;
    return o;
}

inline mapc::GridMapOptions OpenGridOptions() {
    mapc::GridMapOptions o = GridOptions();
    o.columns = 16;
    o.rows = 16;
    o.propsPerRoom = 10;
    o.doorWidth = o.roomSize - 160;  // pillars of 80 at the corners
    o.doorHeight = o.roomHeight;
    o.seed = 64;
    return o;
}

// The grid's geometry as the generator lays it out: rooms of roomSize with
// walls of 16 between them, room (c, r) inside from
// (c * pitch + 16, r * pitch + 16).
constexpr float kWall = 16;
inline float Pitch(const mapc::GridMapOptions& o) { return o.roomSize + kWall; }
inline Vec3 RoomCorner(const mapc::GridMapOptions& o, int c, int r) {
    return Vec3(c * Pitch(o) + kWall, r * Pitch(o) + kWall, 0);
}
inline Vec3 RoomCentre(const mapc::GridMapOptions& o, int c, int r) {
    return RoomCorner(o, c, r) + Vec3(o.roomSize / 2, o.roomSize / 2, 0);
}

// One point of the camera path, in the map file's frame (z up); yaw in
// radians, 0 looking along the file's +y axis, positive turning right.
struct CameraStop {
    Vec3 position;
    float yaw = 0;
};

// A serpentine through every room of the grid at eye height, through the
// doorways (they lie on the lines joining the room centres), looking ahead
// along the way and sweeping a little from side to side: steps points per
// room.
inline std::vector<CameraStop> CameraPath(const mapc::GridMapOptions& o, int steps = 8) {
    std::vector<Vec3> centres;
    for (int r = 0; r < o.rows; ++r)
        for (int k = 0; k < o.columns; ++k) centres.push_back(RoomCentre(o, r % 2 == 0 ? k : o.columns - 1 - k, r));
    std::vector<CameraStop> path;
    const float eye = 64;
    for (size_t i = 0; i + 1 < centres.size(); ++i) {
        const Vec3 a = centres[i], b = centres[i + 1];
        const Vec3 d = b - a;
        // Yaw 0 looks along +y, positive yaw turns toward +x.
        const float heading = std::atan2(d.x, d.y);
        for (int s = 0; s < steps; ++s) {
            const float f = static_cast<float>(s) / static_cast<float>(steps);
            const Vec3 p = a + d * f;
            const float sweep = 0.5f * std::sin(6.2831853f * f);
            path.push_back({Vec3(p.x, p.y, eye), heading + sweep});
        }
    }
    return path;
}

// The open map's path: along every other row of rooms, out and back, so
// that the camera looks across the open grid in both directions; steps
// points per room.
inline std::vector<CameraStop> OpenCameraPath(int steps = 2) {
    const mapc::GridMapOptions o = OpenGridOptions();
    std::vector<CameraStop> path;
    const float eye = 64;
    for (int r = 0; r < o.rows; r += 2) {
        const bool east = (r / 2) % 2 == 0;
        for (int k = 0; k < o.columns * steps; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(steps);
            const float c = east ? f : static_cast<float>(o.columns - 1) - f;
            const Vec3 p = RoomCentre(o, 0, r) + Vec3(c * Pitch(o), 0, 0);
            // Looking along the row, turned a little toward the middle of
            // the grid, sweeping from side to side.
            const float heading = (east ? 1.5707963f : -1.5707963f) + (r < o.rows / 2 ? -0.4f : 0.4f) * (east ? 1 : -1);
            path.push_back({Vec3(p.x, p.y, eye), heading + 0.3f * std::sin(1.3f * static_cast<float>(k))});
        }
    }
    return path;
}

// The description of a whole map (grid, added faces, texture names).
mapc::MapDesc Describe(const mapc::GridMapOptions& options, TextureSet textures = kMapTextures);

}  // namespace bigmap
