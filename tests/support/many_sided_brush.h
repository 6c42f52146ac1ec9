// A level made to cost a trace the most its records allow: every leaf's
// 20000 brush entries name one solid brush of 20000 sides, each with the whole
// map behind it, so that no side ends a walk early (the trace tests check
// what a box inside it meets, the cost benchmark how long that takes).
#pragma once

#include <cstdint>

#include "core/math.h"
#include "level/level.h"

constexpr int32_t kManySides = 20000;

// Turns brush `solid` (a solid brush of the level) into that brush.
inline void MakeManySidedBrush(Level& level, int32_t solid) {
    const int32_t far = Count(level.planes);
    level.planes.push_back(Plane(0, 1, 0, -1e6f));  // every point of the map lies behind it
    level.brushSides.assign(kManySides, BrushSide{far, 0});
    level.brushes[solid].brushSide = 0;
    level.brushes[solid].brushSideCount = kManySides;
    level.leafBrushes.assign(kManySides, solid);
    for (Leaf& leaf : level.leafs) {
        leaf.leafBrush = 0;
        leaf.leafBrushCount = kManySides;
    }
}
