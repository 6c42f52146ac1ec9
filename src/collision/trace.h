// The result of a box trace through the map's brushes: how far along the
// segment the player box can travel, and the outward normal of the surface
// that stopped it. The caller owns it and may carry it across several traces;
// a trace only ever lowers the fraction, and replaces the normal together
// with it.
#pragma once

#include "core/math.h"

struct TraceResult {
    float fraction = 1.0f;  // 0 to 1 after a hit; left as set by the caller when nothing is hit
    Vec3 normal{0, 0, 0};
};
