// The check of an index range read from a file against the array it names:
// every loader and walker that follows such a range asks this first.
#pragma once

#include <cstdint>

// Whether first .. first + count - 1 lies inside an array of size elements:
// first and count not negative, their sum (without overflow) at most size.
inline bool RangeInside(int32_t first, int32_t count, int32_t size) {
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= size;
}
