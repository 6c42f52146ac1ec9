// The maps the viewer can switch between: every map (*.bsp) of the file
// system, in its listing order, each with its title (the worldspawn's
// message) and, where the game data hold one, the name of its picture
// (levelshots/NAME as .tga, .jpg or .png). The list is read when first
// asked for, and again after the search path grows (a dropped archive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MapEntry {
    std::string name;   // the name in the file system: maps/x.bsp
    std::string title;  // the worldspawn's message; empty without one
    std::string shot;   // levelshots/x.jpg (.tga, .png); empty without one
};

// The list, read on the first call and after ForgetMapList.
const std::vector<MapEntry>& MapList();
// Reads it again at the next MapList.
void ForgetMapList();
// The index of a map path in the list (names compared without case), or -1.
int MapIndexOf(const std::string& path);

// The worldspawn message of a map file's bytes (its entity lump); empty
// when it has none or the bytes are no map.
std::string MapTitle(const std::vector<uint8_t>& bytes);
