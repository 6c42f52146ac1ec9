// orv_capture --all [view options] [--jobs N] [--frames N] OUT/: a picture
// of every map of the file system, each drawn by a worker process of its
// own (the viewer's globals hold one map per process), as many at a time
// as there are cores, from its intermission point (facing its target) or
// else its first player start, into OUT/NAME.png, with each map's log,
// report and summary in OUT/logs/NAME/ and the contact sheet OUT/index.html.
// NAME is the map's path in the game data without "maps/" and ".bsp",
// every character but letters, digits, '_' and '-' made '_'. A map that
// fails is shown on the sheet with its reason; the others go on.
//
// Exit code 0 when every map was drawn, 1 when one failed (the sheet is
// still written) or the sheet could not be written, 2 for bad arguments.
#pragma once

#include <string>
#include <vector>

// Whether --all is among the options.
bool WantsAll(int argc, char** argv);
// The usage lines of --all, for the capture tool's usage.
std::string AllUsage();
int RunCaptureAll(int argc, char** argv);

// The file names' stem for a map of the game data (see above), unique
// among those taken (compared without case; "-2", "-3"... added).
std::string PreviewName(const std::string& map, std::vector<std::string>& taken);
