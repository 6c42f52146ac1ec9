// Maps made by a program rather than described by hand: a grid of rooms
// joined by doorways, each room its own visibility cluster, with props,
// lights and player starts. Sized by its options, it serves tests that want
// many small maps and benchmarks that want one large one.
#pragma once

#include "mapc/map_desc.h"

namespace mapc {

struct GridMapOptions {
    int columns = 4, rows = 4;  // rooms across (x) and down (y)
    float roomSize = 512;       // inside width and depth of a room
    float roomHeight = 256;
    // The doorway in the middle of every wall between two rooms. As wide as
    // the room less a little, and as high, it leaves of each wall two
    // pillars at the room corners: an open layout, in which a room sees far
    // into the others.
    float doorWidth = 96;
    float doorHeight = 128;
    int propsPerRoom = 6;  // boxes standing in each room (crates, pillars)
    int textures = 16;     // distinct texture names, "textures/grid/tNN"
    int lightsPerRoom = 2;
    float luxelSize = 16;
    unsigned seed = 1;  // props and light colours vary with it
};

MapDesc GenerateGridMap(const GridMapOptions& options);

}  // namespace mapc
