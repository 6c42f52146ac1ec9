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
#include "render/face.h"
#include "collision/player_body.h"
#include "world/world.h"

namespace {

constexpr const char* kTarget = "world_load";
constexpr const char* kMapPath = "fuzz.bsp";

void CheckEmpty(const World& w) {
    const Level& l = w.level();
    const bool level = l.textures.empty() && l.vertices.empty() && l.meshVertIdx.empty() && l.faceRecords.empty() &&
                       l.planes.empty() && l.nodes.empty() && l.leafs.empty() && l.leafFaces.empty() &&
                       l.brushes.empty() && l.brushSides.empty() && l.leafBrushes.empty() && l.hshaders.empty() &&
                       l.visRows.empty() && l.visClusterCount == 0 && l.visBytesPerCluster == 0;
    const bool empty = level && !w.materials().materials && !w.renderer().patchVertices && !w.materials().lightmaps &&
                       !w.renderer().faces && !w.renderer().polygons && !w.renderer().meshes &&
                       !w.renderer().billboards && !w.renderer().patches && w.renderer().displayListBase == 0;
    const bool zero = w.renderer().patchVertexCount == 0 && w.materials().materialCount == 0 &&
                      w.materials().lightmapCount == 0 && w.renderer().faceCount == 0 && w.renderer().meshCount == 0 &&
                      w.renderer().polygonCount == 0 && w.renderer().patchCount == 0 &&
                      w.renderer().billboardCount == 0;
    FUZZ_CHECK(kTarget, empty && zero, "a failed load left part of the map behind");
}

void CheckLoaded(const World& w) {
    FUZZ_CHECK(
        kTarget,
        w.renderer().faceCount > 0 && w.renderer().faces && (w.DrawsFromBuffers() || w.renderer().displayListBase != 0),
        "a loaded map without faces");
    FUZZ_CHECK(
        kTarget,
        w.renderer().meshCount + w.renderer().polygonCount + w.renderer().patchCount + w.renderer().billboardCount ==
            w.renderer().faceCount,
        "face counts by type do not add up");
    for (int32_t i = 0; i < w.renderer().faceCount; ++i)
        FUZZ_CHECK(kTarget, w.renderer().faces[i] != nullptr, "a face without object");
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
    world.SetLoadWorkers(1);  // no threads started for every input
    const bool ok = world.Load(kMapPath);
    const std::string entry = std::string("[World::Load] map \"") + kMapPath + "\"";
    if (ok) {
        FUZZ_CHECK(kTarget, cap.HasEntry(entry + " successfully loaded"), "no log entry for a loaded map");
        CheckLoaded(world);
        const FrameStats stats = RunFrames(world);
        fuzz::Note("loaded: " + std::to_string(world.renderer().faceCount) + " faces, " +
                   std::to_string(world.level().spawnPoints.size()) + " spawn points, " + std::to_string(stats.faces) +
                   " faces drawn");
    } else {
        FUZZ_CHECK(kTarget, cap.Text().find("\n" + entry + " : ") != std::string::npos,
                   "a failed load without its log entry");
        CheckEmpty(world);
        fuzz::Note("refused:" + cap.Text());
    }
    return 0;
}
