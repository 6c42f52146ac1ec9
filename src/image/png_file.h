// Writing a framebuffer read-back as an 8-bit RGB PNG file (the viewer's
// screenshots, the capture tool's frames).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba: width x height pixels of 4 bytes, bottom row first (as OpenGL reads
// them); the alpha channel is dropped. False, with a reason in *error, when
// the sizes do not match or the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string* error);
