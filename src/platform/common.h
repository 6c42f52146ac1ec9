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

// The messages that carry more than their type.
Message SizeMessage(SizeType type, WindowSize size);
Message CharMessage(uint32_t character);
Message PointerMessage(MsgType type, Point pointer, uint32_t buttons);

}  // namespace plat
