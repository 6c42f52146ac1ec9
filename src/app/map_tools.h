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

// Acts on the tools' actions pressed since the last call (held ones act
// once).
void ApplyMapTools(Input& input);
// Everything off: a fresh start.
void ResetMapTools();
// Names what was switched, for a few seconds (the screen's message line).
void AnnounceMapTool(const char* text);
// Whether the frame information is shown.
bool FrameInfoShown();
// Queues the tools' overlay texts of a frame just drawn, while its view
// matrix is still loaded: the markers' classnames and panel, the frame
// information.
void AddMapToolTexts(const Camera& camera);

// The renderer's counts of the frame for the frame information; -1 where
// it does not count them (a frame drawn face by face). Both are the static
// buffers' counters.
int32_t FrameDrawCalls();
int32_t FramePasses();
