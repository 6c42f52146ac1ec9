// The viewer's keys and overlay texts of the tools for map makers: the view
// mode key (on to the next mode, named when switched), the hidden volumes
// and entity markers keys, and the frame information; the classnames above
// the markers and the key/value panel of the marker under the crosshair.
//
// The texts are printed into the overlay items' fixed buffers: nothing
// allocates per frame.
#pragma once

#include <cstdint>

class Camera;
class Input;
struct FrameStats;

// Acts on the tools' actions pressed since the last call (held ones act
// once).
void ApplyMapTools(Input& input);
// Everything off: a fresh start.
void ResetMapTools();
// Names what was switched, for a few seconds (the screen's message line).
void AnnounceMapTool(const char* text);
// Whether the frame information is shown.
bool FrameInfoShown();
// Queues the tools' overlay texts of a frame just drawn from the camera:
// the markers' classnames and panel, and the frame information from what
// the frame drew.
void AddMapToolTexts(const Camera& camera, const FrameStats& stats);
