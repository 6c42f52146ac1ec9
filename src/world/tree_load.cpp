// The BSP tree and the collision brushes: planes and leaf bounds converted to
// the y-up frame, the other records used as read. The effects lump is read
// only to list its names in the log.
//
// CheckReferences runs once all of these lumps are in: every index a tree or
// brush record holds is compared with the size of the array it names, and
// the leaf-face entries the leafs list together are held to a budget of the
// file's size. Nothing is asked of the nodes' order or of how many parents a
// node or leaf has: the walk and the trace meet each record at most once
// (world/tree_walk.h), so any graph the records form costs them no more than
// a tree of the same size. Leaf face values are left to the walk, which
// checks each one when it meets it and logs the bad ones once.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "core/err_msg.h"
#include "core/index_range.h"
#include "core/log.h"
#include "world/read_lump.h"
#include "world/world.h"

static_assert(sizeof(Plane) == sizeof(bsp::PlaneRecord), "planes are converted in place");

void World::LoadPlanes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, planeCount, planes, "World::LoadPlanes");
    for (int32_t i = 0; i < planeCount; ++i) {
        bsp::PlaneRecord r;
        std::memcpy(&r, &planes[i], sizeof r);
        // A plane no trace or cull can use refuses the map (NaN fails too).
        for (const float value : {r.normal[0], r.normal[1], r.normal[2], r.distance})
            if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
                throw ErrMsg("Invalid plane : a number is not finite in plane " + std::to_string(i));
        planes[i] = Plane(r.normal[0], r.normal[2], -r.normal[1], -r.distance);
    }
}

void World::LoadNodes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, nodeCount, nodes, "World::LoadNodes");
}

void World::LoadLeafs(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, leafCount, leafs, "World::LoadLeafs");
    for (int32_t i = 0; i < leafCount; ++i) {
        Leaf& leaf = leafs[i];
        for (int32_t* box : {leaf.mins, leaf.maxs}) {
            const int32_t y = box[1];
            box[1] = box[2];
            // Negating INT32_MIN has no value; the nearest one is kept.
            box[2] = y == INT32_MIN ? INT32_MAX : -y;
        }
        for (int axis = 0; axis < 3; ++axis)
            if (leaf.mins[axis] > leaf.maxs[axis]) std::swap(leaf.mins[axis], leaf.maxs[axis]);
    }
}

void World::LoadLeafFaces(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, leafFaceCount, leafFaces, "World::LoadLeafFaces");
}

void World::LoadBrushes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, brushCount, brushes, "World::LoadBrushes");
}

void World::LoadBrushSides(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, brushSideCount, brushSides, "World::LoadBrushSides");
}

void World::LoadLeafBrushes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, leafBrushCount, leafBrushes, "World::LoadLeafBrushes");
}

void World::LoadHShaders(std::istream& file, int32_t offset) {
    if (hshaderCount < 1) return;
    ReadLumpArray(file, fileSize, offset, hshaderCount, hshaders, "LoadHShaders");
    LogEntry("OBSELETE : This file contains shaders, here the list : ");
    for (int32_t i = 0; i < hshaderCount; ++i) {
        const char* name = hshaders[i].name;
        LogEntry(" - " + std::string(name, strnlen(name, sizeof hshaders[i].name)));
    }
}

namespace {

std::string At(const char* what, int32_t i) { return std::string(" in ") + what + " " + std::to_string(i); }

}  // namespace

void World::CheckReferences() {
    try {
        for (int32_t i = 0; i < nodeCount; ++i) {
            const Node& node = nodes[i];
            if (node.plane < 0 || node.plane >= planeCount) throw ErrMsg("Invalid plane index" + At("node", i));
            for (int32_t child : node.children) {
                if (child < 0) {
                    if (-(static_cast<int64_t>(child) + 1) >= leafCount)
                        throw ErrMsg("Invalid leaf child" + At("node", i));
                } else if (child >= nodeCount) {
                    throw ErrMsg("Invalid node child" + At("node", i));
                }
            }
        }
        // A frame may walk every leaf's face list: together they are held to
        // the file's size, however the leafs share them.
        int64_t listed = fileSize / kFileBytesPerListedFace;
        for (int32_t i = 0; i < leafCount; ++i) {
            const Leaf& leaf = leafs[i];
            if (!RangeInside(leaf.leafFace, leaf.leafFaceCount, leafFaceCount))
                throw ErrMsg("Invalid leaf face range" + At("leaf", i));
            listed -= leaf.leafFaceCount;
            if (listed < 0) throw ErrMsg("leafs list more faces than the file allows" + At("leaf", i));
            if (!RangeInside(leaf.leafBrush, leaf.leafBrushCount, leafBrushCount))
                throw ErrMsg("Invalid leaf brush range" + At("leaf", i));
        }
        for (int32_t i = 0; i < leafBrushCount; ++i)
            if (leafBrushes[i] < 0 || leafBrushes[i] >= brushCount)
                throw ErrMsg("Invalid brush index" + At("leaf brush", i));
        for (int32_t i = 0; i < brushCount; ++i) {
            const Brush& brush = brushes[i];
            if (!RangeInside(brush.brushSide, brush.brushSideCount, brushSideCount))
                throw ErrMsg("Invalid brush side range" + At("brush", i));
            // A brush without texture (negative) is never solid: the trace
            // passes it by.
            if (brush.texture >= materialCount) throw ErrMsg("Invalid material ID" + At("brush", i));
        }
        for (int32_t i = 0; i < brushSideCount; ++i)
            if (brushSides[i].plane < 0 || brushSides[i].plane >= planeCount)
                throw ErrMsg("Invalid plane index" + At("brush side", i));

        try {
            walk.Reset(nodeCount, leafCount, brushCount);
        } catch (const std::bad_alloc&) {
            throw ErrMsg("Memory allocation failed");
        }
        if (!loggedLeafFaces.Create(leafFaceCount)) throw ErrMsg("Memory allocation failed");
        loggedLeafFaces.Zero();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::CheckReferences] " + e.Message());
    }
}
