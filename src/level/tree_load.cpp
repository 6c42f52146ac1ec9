// The BSP tree and the collision brushes: planes and leaf bounds converted to
// the y-up frame, the other records used as read. The effects lump is read
// only to list its names in the log.
//
// CheckReferences runs once all of these lumps are in: every index a tree or
// brush record holds is compared with the size of the array it names, and
// the leaf-face entries the leafs list together are held to a budget of the
// file's size. Nothing is asked of the nodes' order or of how many parents a
// node or leaf has: the walk and the trace meet each record at most once
// (level/tree_walk.h), so any graph the records form costs them no more than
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
#include "level/read_lump.h"
#include "level/level.h"

static_assert(sizeof(Plane) == sizeof(bsp::PlaneRecord), "planes are converted in place");

void Level::LoadPlanes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.planes, planes, "World::LoadPlanes");
    for (int32_t i = 0; i < Count(planes); ++i) {
        bsp::PlaneRecord r;
        std::memcpy(&r, &planes[i], sizeof r);
        // A plane no trace or cull can use refuses the map (NaN fails too).
        for (const float value : {r.normal[0], r.normal[1], r.normal[2], r.distance})
            if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
                throw ErrMsg("Invalid plane : a number is not finite in plane " + std::to_string(i));
        planes[i] = Plane(r.normal[0], r.normal[2], -r.normal[1], -r.distance);
    }
}

void Level::LoadNodes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.nodes, nodes, "World::LoadNodes");
}

void Level::LoadLeafs(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.leafs, leafs, "World::LoadLeafs");
    for (int32_t i = 0; i < Count(leafs); ++i) {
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

void Level::LoadLeafFaces(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.leafFaces, leafFaces, "World::LoadLeafFaces");
}

void Level::LoadBrushes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.brushes, brushes, "World::LoadBrushes");
}

void Level::LoadBrushSides(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.brushSides, brushSides, "World::LoadBrushSides");
}

void Level::LoadLeafBrushes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, counts.leafBrushes, leafBrushes, "World::LoadLeafBrushes");
}

void Level::LoadHShaders(std::istream& file, int32_t offset) {
    if (counts.effects < 1) return;
    ReadLumpArray(file, fileSize, offset, counts.effects, hshaders, "LoadHShaders");
    LogEntry("OBSELETE : This file contains shaders, here the list : ");
    for (int32_t i = 0; i < Count(hshaders); ++i) {
        const char* name = hshaders[i].name;
        LogEntry(" - " + std::string(name, strnlen(name, sizeof hshaders[i].name)));
    }
}

namespace {

std::string At(const char* what, int32_t i) { return std::string(" in ") + what + " " + std::to_string(i); }

}  // namespace

void Level::CheckReferences() const {
    try {
        for (int32_t i = 0; i < Count(nodes); ++i) {
            const Node& node = nodes[i];
            if (node.plane < 0 || node.plane >= Count(planes)) throw ErrMsg("Invalid plane index" + At("node", i));
            for (int32_t child : node.children) {
                if (child < 0) {
                    if (-(static_cast<int64_t>(child) + 1) >= Count(leafs))
                        throw ErrMsg("Invalid leaf child" + At("node", i));
                } else if (child >= Count(nodes)) {
                    throw ErrMsg("Invalid node child" + At("node", i));
                }
            }
        }
        // A frame may walk every leaf's face list: together they are held to
        // the file's size, however the leafs share them.
        int64_t listed = fileSize / kFileBytesPerListedFace;
        for (int32_t i = 0; i < Count(leafs); ++i) {
            const Leaf& leaf = leafs[i];
            if (!RangeInside(leaf.leafFace, leaf.leafFaceCount, Count(leafFaces)))
                throw ErrMsg("Invalid leaf face range" + At("leaf", i));
            listed -= leaf.leafFaceCount;
            if (listed < 0) throw ErrMsg("leafs list more faces than the file allows" + At("leaf", i));
            if (!RangeInside(leaf.leafBrush, leaf.leafBrushCount, Count(leafBrushes)))
                throw ErrMsg("Invalid leaf brush range" + At("leaf", i));
        }
        for (int32_t i = 0; i < Count(leafBrushes); ++i)
            if (leafBrushes[i] < 0 || leafBrushes[i] >= Count(brushes))
                throw ErrMsg("Invalid brush index" + At("leaf brush", i));
        for (int32_t i = 0; i < Count(brushes); ++i) {
            const Brush& brush = brushes[i];
            if (!RangeInside(brush.brushSide, brush.brushSideCount, Count(brushSides)))
                throw ErrMsg("Invalid brush side range" + At("brush", i));
            // A brush without texture (negative) is never solid: the trace
            // passes it by.
            if (brush.texture >= Count(textures)) throw ErrMsg("Invalid material ID" + At("brush", i));
        }
        for (int32_t i = 0; i < Count(brushSides); ++i)
            if (brushSides[i].plane < 0 || brushSides[i].plane >= Count(planes))
                throw ErrMsg("Invalid plane index" + At("brush side", i));
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::CheckReferences] " + e.Message());
    }
}

int Level::FindLeaf(const Vec3& position) const {
    int32_t ref = 0;
    // A path through more nodes than there are goes round a loop.
    for (int32_t steps = 0; ref >= 0; ++steps) {
        if (ref >= Count(nodes) || steps >= Count(nodes)) return -1;
        const Node& node = nodes[static_cast<size_t>(ref)];
        if (node.plane < 0 || node.plane >= Count(planes)) return -1;
        // A point on the plane belongs to the front side.
        ref = planes[static_cast<size_t>(node.plane)].PlaneValue(position) < 0 ? node.children[1] : node.children[0];
    }
    const int32_t leaf = -(ref + 1);
    return leaf < Count(leafs) ? leaf : -1;
}
