// Box brushes for the scenes of the movement and trace tests, given by their
// corners in the World's frame (y up) and handed to the map compiler (z up),
// and the printing of a point for the tests' parameters.
#pragma once

#include <sstream>
#include <string>

#include "core/math.h"
#include "mapc/compiler.h"

namespace boxscene {

// "(x, y, z)".
inline std::string Text(const Vec3& v) {
    std::ostringstream os;
    os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
    return os.str();
}

inline mapc::BoxBrush Box(Vec3 min, Vec3 max, int contents = mapc::kContentsSolid,
                          const std::string& texture = "test/wall") {
    mapc::BoxBrush b;
    b.min = Vec3(min.x, -max.z, min.y);
    b.max = Vec3(max.x, -min.z, max.y);
    b.texture = texture;
    b.contents = contents;
    return b;
}

// The floor every scene stands on: its top is at y = 0.
inline mapc::BoxBrush Floor() { return Box({-1024, -32, -1024}, {1024, 0, 1024}); }

}  // namespace boxscene
