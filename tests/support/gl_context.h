// A headless OpenGL context for tests that draw or upload textures.
#pragma once

#include <cstdint>
#include <vector>

// Makes the headless window and its OpenGL context current, creating them
// when this process has none current (the first call, or after engine code
// released the context), and fills GlExtensions. The size only matters when
// the context is created. False when no context could be made (the reason is
// written to stderr).
bool EnsureGlContext(int w = 800, int h = 600);

// glReadPixels of the rectangle as RGBA bytes, bottom row first.
std::vector<uint8_t> ReadPixelsRGBA(int x, int y, int w, int h);
