// What the two back-ends share beside the interface of platform.h: helpers
// implemented in common_*.cpp for desktop_sdl.cpp and headless_egl.cpp.
// Nothing outside src/platform includes this header.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat {

// The window procedure registered under a class name (RegisterWindowClass),
// or null when none is.
WindowProc FindWindowClass(const char* className);

// A message argument holding two 16-bit values, lo in the low half and hi in
// the high half (a size's width and height, a pointer's x and y).
uint32_t PackWords(int lo, int hi);

}  // namespace plat
