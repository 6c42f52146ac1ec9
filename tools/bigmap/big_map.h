// The large benchmark map: its layout, the names of its textures and files,
// and the camera path that the frame benchmarks fly along. bigmap writes the
// map from these; the benchmarks read them back, so both agree on what is
// where.
//
// The map is the compiler's grid of rooms (mapc/generate.h), 10 x 10 rooms
// joined by doorways, one visibility cluster per room, with curved screens,
// domes, pyramids and flares added to every room, and 80 textures: 40 plain
// images and 40 shaders defined somewhere in 40 script files of several
// megabytes.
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
constexpr int kPlainTextures = 40;
constexpr int kShaderTextures = 40;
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

// The grid's geometry as the generator lays it out: rooms of roomSize with
// walls of 16 between them, room (c, r) inside from
// (c * pitch + 16, r * pitch + 16).
constexpr float kWall = 16;
inline float Pitch() { return GridOptions().roomSize + kWall; }
inline Vec3 RoomCorner(int c, int r) { return Vec3(c * Pitch() + kWall, r * Pitch() + kWall, 0); }
inline Vec3 RoomCentre(int c, int r) {
    const float s = GridOptions().roomSize;
    return RoomCorner(c, r) + Vec3(s / 2, s / 2, 0);
}

// One point of the camera path, in the map file's frame (z up); yaw in
// radians, 0 looking along the file's +y axis, positive turning right.
struct CameraStop {
    Vec3 position;
    float yaw = 0;
};

// A serpentine through every room at eye height, through the doorways
// (they lie on the lines joining the room centres), looking ahead along
// the way and sweeping a little from side to side: steps points per room.
inline std::vector<CameraStop> CameraPath(int steps = 8) {
    const mapc::GridMapOptions o = GridOptions();
    std::vector<Vec3> centres;
    for (int r = 0; r < o.rows; ++r)
        for (int k = 0; k < o.columns; ++k) centres.push_back(RoomCentre(r % 2 == 0 ? k : o.columns - 1 - k, r));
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

// The description of the whole map (grid, added faces, texture names).
mapc::MapDesc Describe();

}  // namespace bigmap
