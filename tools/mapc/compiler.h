// The map compiler: turns a MapDesc (box brushes, lights, entities, curved
// surfaces, meshes, billboards, clusters) into a complete, self-consistent
// map file held in a BspFile.
//
//   mapc::MapDesc desc = ...;            // or mapc::ParseDescription(...)
//   mapc::BspFile file = mapc::Compile(desc);
//   file.WriteFile("map/room.bsp");
//
// Compile throws ErrMsg (app/err_msg.h) with a readable message when the
// description cannot make a valid map (an inverted box, an even patch size,
// a mesh index out of range, no faces at all, ...).
#pragma once

#include <string>

#include "mapc/bsp_writer.h"
#include "mapc/map_desc.h"

namespace mapc {

struct CompileOptions {
    // Worker threads for lighting and visibility; 0 picks the hardware count.
    int threads = 0;
};

// What a compile produced, for the command's summary and for tests.
struct CompileStats {
    int brushes = 0;
    int models = 0;  // brush models besides the world
    int planes = 0;
    int nodes = 0;
    int leafs = 0;
    int openLeafs = 0;  // leafs that are not inside an opaque brush
    int polygons = 0;
    int patches = 0;
    int meshes = 0;
    int billboards = 0;
    int hiddenSides = 0;     // brush sides that got no face (covered or enclosed)
    int removedOutside = 0;  // faces dropped because only the outside of the map sees them
    bool leaked = false;     // a player start reaches the edge of the world box
    int lightmapPages = 0;
    int clusters = 0;
    int visiblePairs = 0;  // ordered cluster pairs marked visible
    double seconds = 0;
};

BspFile Compile(const MapDesc& desc, const CompileOptions& options = {}, CompileStats* stats = nullptr);

}  // namespace mapc
