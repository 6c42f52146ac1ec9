// The overlay lines of the running viewer beside the hint line: where the
// viewer is (the map's name, the eye position in the map file's frame, walk
// or fly, the speed), which keys of the binding file do what, and the
// statistics of the frame the renderer drew.
//
// The key help is composed once, when the map is loaded (the bindings are
// read by then); each frame only copies it and prints the position and the
// statistics into fixed buffers, so nothing allocates per frame.
#pragma once

#include <string>

class Camera;
struct FrameStats;
struct PlayerBody;
class Input;

// Composes the key help from the bindings: for each control the binding
// file's names of the keys (or mouse buttons) bound to it, controls without
// a key left out, "esc quit" at the end.
void BuildKeyHelp(const Input& input);
const std::string& KeyHelp();

// Queues the two lines: the position line below the hint line, the key help
// along the bottom.
void AddOverlayLines(const Camera& camera, const PlayerBody& body, bool flying);

// Queues the statistics of a frame the map was drawn in (none for a frame
// that drew no map): the frame rate, measured by the caller, and the faces,
// triangles and patches drawn.
void AddFrameStatistics(const FrameStats& stats, float fps);
