// The renderer's state made and released with each load: the faces, the
// frame's face sets and the walk's scratch state.
#include "render/renderer.h"

#include <GL/gl.h>

#include "materials/load_scheduler.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/fog.h"
#include "render/sky.h"
#include "render/static_geometry.h"

Renderer::Renderer(Level& level, Materials& materials, LoadScheduler& scheduler)
    : level_(level), materials_(materials), scheduler_(scheduler) {}

Renderer::~Renderer() {
    Clear();
    drawnSet.Release();
    deferredSet.Release();
}

WorkerPool& Renderer::LoadPool() { return scheduler_.Pool(); }

void Renderer::CreateFaceSets(int32_t flags) {
    drawnSet.Create(flags);
    deferredSet.Create(flags);
}

bool Renderer::PrepareWalk() {
    walk.Reset(Count(level_.nodes), Count(level_.leafs), Count(level_.brushes));
    MakeNodeBoxes();
    if (!loggedLeafFaces.Create(Count(level_.leafFaces))) return false;
    loggedLeafFaces.Zero();
    return true;
}

void Renderer::Clear() {
    if (displayListBase != 0) {
        glDeleteLists(displayListBase, faceCount);
        displayListBase = 0;
    }
    facesListsTried = false;
    // The sky and the fog point at faces and materials, the batches and the
    // buffers serve the faces; faces point into the arrays below. They go
    // first.
    sky.reset();
    fog.reset();
    lateFaces.clear();
    tools.ClearMap();
    faceBatches.reset();
    staticGeometry.reset();
    faces.reset();
    polygons.reset();
    meshes.reset();
    billboards.reset();
    patches.reset();
    patchVertices.reset();

    patchVertexCount = 0;
    frameStats = FrameStats{};
    countedCluster = -2;
    countedClustersSeen = 0;
    faceCount = meshCount = polygonCount = patchCount = billboardCount = 0;
    animationClock = 0;

    drawnSet.Release();
    deferredSet.Release();
    loggedLeafFaces.Release();
    walk.Release();
    nodeBoxes = {};
}
