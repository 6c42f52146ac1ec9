// Screenshots: the frame in the back buffer, overlay included, written as a
// PNG into a folder (the user's, user_files.h; made when missing), named
// after the map and the local time: FOLDER/MAP_YYYYMMDD_HHMMSS.png, with
// _2, _3 ... added when that name is taken.
#pragma once

#include <string>

// Reads the viewport of the finished frame and writes it. Logs the file
// written, or why none was; the file's path, or empty.
std::string WriteScreenshot(const char* mapName, const std::string& folderPath);
