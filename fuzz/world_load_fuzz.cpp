// World::Load on arbitrary bytes as a map file, on the headless OpenGL
// context: header, every lump, materials with their images and shaders,
// light maps, patches and display lists. A map that loads is then placed,
// moved through and drawn for a few frames, since the renderer and the box
// trace trust what the loader accepted.
//
// Checks: a failed load writes the "[World::Load] map ..." entry and leaves
// nothing behind; a successful one writes its "successfully loaded" entry
// and holds consistent counts.
#include <GL/gl.h>

#include <string>

#include "core/log.h"
#include "fuzz_support.h"
#include "view/camera.h"
#include "world/face.h"
#include "world/player_body.h"
#include "world/world.h"

namespace {

constexpr const char* kTarget = "world_load";
constexpr const char* kMapPath = "fuzz.bsp";

void CheckEmpty(const World& w) {
    const bool empty = !w.materials && !w.vertices && !w.patchVertices && !w.lightmaps && !w.leafs && !w.leafFaces &&
                       !w.planes && !w.nodes && !w.leafBrushes && !w.brushes && !w.brushSides && !w.hshaders &&
                       !w.meshVertIdx && !w.faces && !w.polygons && !w.meshes && !w.billboards && !w.patches &&
                       !w.visRows && w.displayListBase == 0;
    const bool zero = w.vertexCount == 0 && w.patchVertexCount == 0 && w.meshVertIdxCount == 0 &&
                      w.materialCount == 0 && w.lightmapCount == 0 && w.leafCount == 0 && w.leafFaceCount == 0 &&
                      w.planeCount == 0 && w.nodeCount == 0 && w.leafBrushCount == 0 && w.brushCount == 0 &&
                      w.brushSideCount == 0 && w.hshaderCount == 0 && w.faceCount == 0 && w.meshCount == 0 &&
                      w.polygonCount == 0 && w.patchCount == 0 && w.billboardCount == 0 && w.visClusterCount == 0 &&
                      w.visBytesPerCluster == 0;
    FUZZ_CHECK(kTarget, empty && zero, "a failed load left part of the map behind");
}

void CheckLoaded(const World& w) {
    FUZZ_CHECK(kTarget, w.faceCount > 0 && w.faces && (w.DrawsFromBuffers() || w.displayListBase != 0),
               "a loaded map without faces");
    FUZZ_CHECK(kTarget, w.meshCount + w.polygonCount + w.patchCount + w.billboardCount == w.faceCount,
               "face counts by type do not add up");
    for (int32_t i = 0; i < w.faceCount; ++i) FUZZ_CHECK(kTarget, w.faces[i] != nullptr, "a face without object");
}

// A few frames of the viewer: place the camera, walk forward, draw. The
// counts of the last frame.
FrameStats RunFrames(World& world) {
    Camera camera;
    camera.freeFlight = false;
    world.PlaceCamera(camera);
    PlayerBody body;
    body.PlaceAt(camera.position);
    FrameStats stats;
    for (int frame = 0; frame < 3; ++frame) {
        camera.UpdateVectors();
        body.previousPosition = body.position;
        body.position = body.position - camera.walkBack * 8.0f;
        if (frame == 1) body.jumping = true;
        world.MoveCamera(body, 16);
        camera.SetPosition(body.position);
        const FrameView view = ViewOf(camera, fuzz::Projection(), 16 * static_cast<uint32_t>(frame + 1));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.view.Data());
        stats = world.Render(view);
    }
    glLoadIdentity();
    return stats;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::EnterWorkDir();
        fuzz::EnsureContext();
        fuzz::WriteFixtures(true);
        return true;
    }();
    (void)ready;

    fuzz::WriteFile(kMapPath, data, size);
    LogCapture cap;
    World world;
    world.loadWorkers = 1;  // no threads started for every input
    const bool ok = world.Load(kMapPath);
    const std::string entry = std::string("[World::Load] map \"") + kMapPath + "\"";
    if (ok) {
        FUZZ_CHECK(kTarget, cap.HasEntry(entry + " successfully loaded"), "no log entry for a loaded map");
        CheckLoaded(world);
        const FrameStats stats = RunFrames(world);
        fuzz::Note("loaded: " + std::to_string(world.faceCount) + " faces, " +
                   std::to_string(world.spawnPoints.size()) + " spawn points, " + std::to_string(stats.faces) +
                   " faces drawn");
    } else {
        FUZZ_CHECK(kTarget, cap.Text().find("\n" + entry + " : ") != std::string::npos,
                   "a failed load without its log entry");
        CheckEmpty(world);
        fuzz::Note("refused:" + cap.Text());
    }
    return 0;
}
