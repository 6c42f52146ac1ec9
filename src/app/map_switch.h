// Switching maps inside the running viewer: the map menu (the maps of the
// file system with their titles and pictures, filtered by typing, picked
// with the arrow keys or the mouse wheel, loaded with enter), the previous
// and next map of that list, and files dropped on the window (a map opens,
// an archive joins the search path and its maps the list).
//
// A switch asks for the map: the next frame is a loading frame, and the
// load frees everything of the map before it (World::Load clears first).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Input;

// The next frame loads this map (a path on disk or a name of the game
// data; bare names are resolved as on the command line). False, with a
// message on screen, when the path is too long to be a map path.
bool RequestMap(const std::string& path);
// The map `delta` places after the current one in the list, wrapping
// round; the first (or last) when the current map is not in the list.
void StepMap(int delta);
// A file dropped on the window: a .bsp opens, a .pk3 (or any ZIP archive)
// is put in front of the search path and the menu opens on its maps.
void OpenDroppedFile(const std::string& path);

bool MapMenuOpen();
void OpenMapMenu();
void CloseMapMenu();
// The filter typed so far, the index in MapList of the entry picked (-1
// when none passes the filter), and the entries that pass it.
std::string_view MapMenuFilter();
int MapMenuSelection();
int MapMenuMatches();
// Whether the picture of the entry picked is loaded, to be drawn beside the
// list.
bool MapMenuPictureShown();
// A typed character while the menu is open: printable ones filter,
// backspace takes one back, return loads the entry picked, esc closes.
// True when the menu took it (it is open).
bool MapMenuChar(uint32_t character);
// Once a frame while open: the arrow keys and the mouse wheel move the
// pick; then the overlay of the menu is queued and its panel drawn.
void UpdateMapMenu(const Input& input);
void DrawMapMenu();
