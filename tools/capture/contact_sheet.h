// The contact sheet of orv_capture --all: one HTML page, index.html beside
// the pictures, that a browser opens as it is (relative paths, no script):
// each map's picture, name, title and report summary, or why it failed.
#pragma once

#include <string>
#include <vector>

struct SheetEntry {
    std::string map;   // its name in the game data
    std::string name;  // the file names' stem: NAME.png, logs/NAME/
    bool drawn = false;
    std::string title;    // worldspawn message
    std::string failure;  // why it was not drawn
    int texturesMissing = 0;
    int warnings = 0;
    std::vector<std::string> missing;  // the textures missing, by name
};

// The page; width and height are those of every picture.
std::string ContactSheet(const std::vector<SheetEntry>& entries, const std::string& heading, int width, int height);

// Text for HTML: & < > " ' as character references.
std::string HtmlEscaped(const std::string& text);
