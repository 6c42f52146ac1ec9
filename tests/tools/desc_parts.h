// Pieces of map descriptions shared by the compiler's tests: a box brush,
// the six brushes of a closed room, and the message a description is
// refused with.
#pragma once

#include <string>

#include "core/err_msg.h"
#include "mapc/compiler.h"
#include "mapc/map_desc.h"

namespace desctest {

inline mapc::BoxBrush B(Vec3 lo, Vec3 hi, const std::string& tex = "textures/test/wall") {
    mapc::BoxBrush b;
    b.min = lo;
    b.max = hi;
    b.texture = tex;
    return b;
}

// A closed room 0..x by 0..y by 0..height with walls 16 thick: floor,
// ceiling, the walls at x = 0, x = x, y = 0 and y = y, in that order.
inline void AddClosedRoom(mapc::MapDesc& d, float x, float y, float height) {
    d.brushes.push_back(B({-16, -16, -16}, {x + 16, y + 16, 0}, "textures/test/floor"));
    d.brushes.push_back(B({-16, -16, height}, {x + 16, y + 16, height + 16}));
    d.brushes.push_back(B({-16, -16, 0}, {0, y + 16, height}));
    d.brushes.push_back(B({x, -16, 0}, {x + 16, y + 16, height}));
    d.brushes.push_back(B({0, -16, 0}, {x, 0, height}));
    d.brushes.push_back(B({0, y, 0}, {x, y + 16, height}));
}

// The message Compile refuses d with, or "compiled" when it compiles it.
inline std::string RefusalOf(const mapc::MapDesc& d) {
    try {
        mapc::Compile(d);
        return "compiled";
    } catch (const ErrMsg& e) {
        return e.Message();
    }
}

}  // namespace desctest
