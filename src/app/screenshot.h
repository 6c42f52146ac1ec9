// Screenshots: the frame in the back buffer, overlay included, written as a
// PNG into screenshots/ of the folder the viewer runs in (the data folder),
// named after the map and the local time: screenshots/MAP_YYYYMMDD_HHMMSS.png,
// with _2, _3 ... added when that name is taken.
#pragma once

#include <string>

// Reads the viewport of the finished frame and writes it. Logs the file
// written, or why none was; the file's path, or empty.
std::string WriteScreenshot(const char* mapName);
