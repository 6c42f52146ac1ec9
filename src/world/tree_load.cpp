// The BSP tree and the collision brushes: planes and leaf bounds converted to
// the y-up frame, the other records used as read. The effects lump is read
// only to list its names in the log.
//
// CheckReferences runs once all of these lumps are in: every index a tree or
// brush record holds is compared with the size of the array it names, and the
// nodes must form a tree (each child after its parent, no node or leaf
// reached twice, depth bounded), so that the render walk and the box trace can
// follow the records without bounds checks, without looping and without deep
// recursion, and the leafs' face lists are not shared beyond World::kMaxReuse.
// Leaf face values are the exception: the walk checks each one when it meets
// it, and logs the bad ones.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "world/read_lump.h"
#include "world/world.h"

static_assert(sizeof(Plane) == sizeof(bsp::PlaneRecord), "planes are converted in place");

void World::LoadPlanes(std::istream& file, int32_t offset) {
    ReadLumpArray(file, fileSize, offset, planeCount, planes, "World::LoadPlanes");
    for (int32_t i = 0; i < planeCount; ++i) {
        bsp::PlaneRecord r;
        std::memcpy(&r, &planes[i], sizeof r);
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

bool RangeInside(int32_t first, int32_t count, int32_t size) {
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= size;
}

std::string At(const char* what, int32_t i) { return std::string(" in ") + what + " " + std::to_string(i); }

}  // namespace

void World::CheckReferences() {
    try {
        // Nodes: written parent first, so a child node always comes after its
        // parent; that, and a single parent per node, make the records a tree
        // whose walk ends. The depth bound keeps the recursion of the walk and
        // of the trace shallow.
        std::vector<int32_t> depth(static_cast<size_t>(nodeCount), 0);
        std::vector<bool> reached(static_cast<size_t>(nodeCount), false);
        // A leaf too has one parent: the walk draws a leaf each time it meets it.
        std::vector<bool> leafReached(static_cast<size_t>(leafCount), false);
        for (int32_t i = 0; i < nodeCount; ++i) {
            const Node& node = nodes[i];
            if (node.plane < 0 || node.plane >= planeCount) throw ErrMsg("Invalid plane index" + At("node", i));
            for (int32_t child : node.children) {
                if (child < 0) {
                    const int64_t leaf = -(static_cast<int64_t>(child) + 1);
                    if (leaf >= leafCount || leafReached[leaf]) throw ErrMsg("Invalid leaf child" + At("node", i));
                    leafReached[leaf] = true;
                    continue;
                }
                if (child <= i || child >= nodeCount || reached[child]) throw ErrMsg("Invalid node child" + At("node", i));
                reached[child] = true;
                depth[child] = depth[i] + 1;
                if (depth[child] > kMaxTreeDepth) throw ErrMsg("Tree too deep" + At("node", child));
            }
        }
        // Every frame walks the leaf faces of the leafs in view: leafs may
        // share their lists only up to a small factor.
        int64_t listedFaces = 0;
        for (int32_t i = 0; i < leafCount; ++i) {
            const Leaf& leaf = leafs[i];
            if (!RangeInside(leaf.leafFace, leaf.leafFaceCount, leafFaceCount))
                throw ErrMsg("Invalid leaf face range" + At("leaf", i));
            listedFaces += leaf.leafFaceCount;
            if (listedFaces > kMaxReuse * leafFaceCount)
                throw ErrMsg("leafs list more faces than the map holds" + At("leaf", i));
            if (!RangeInside(leaf.leafBrush, leaf.leafBrushCount, leafBrushCount))
                throw ErrMsg("Invalid leaf brush range" + At("leaf", i));
        }
        for (int32_t i = 0; i < leafBrushCount; ++i)
            if (leafBrushes[i] < 0 || leafBrushes[i] >= brushCount) throw ErrMsg("Invalid brush index" + At("leaf brush", i));
        for (int32_t i = 0; i < brushCount; ++i) {
            const Brush& brush = brushes[i];
            if (!RangeInside(brush.brushSide, brush.brushSideCount, brushSideCount))
                throw ErrMsg("Invalid brush side range" + At("brush", i));
            if (brush.texture < 0 || brush.texture >= materialCount) throw ErrMsg("Invalid material ID" + At("brush", i));
        }
        for (int32_t i = 0; i < brushSideCount; ++i)
            if (brushSides[i].plane < 0 || brushSides[i].plane >= planeCount)
                throw ErrMsg("Invalid plane index" + At("brush side", i));
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::CheckReferences] " + e.Message());
    }
}
