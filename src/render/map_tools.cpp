// The map tools' part of the frame, drawn after the rest of it: the view
// mode's pass first, since it may make the picture again, then the hidden
// volumes over it and the entity markers.
#include "render/map_tools.h"

#include "render/renderer.h"

void DrawMapTools(Renderer& world, const Vec3& eye) {
    DrawViewMode(world, eye);
    if (world.tools.hiddenVolumes) DrawHiddenVolumes(world);
    if (world.tools.entityMarkers) DrawEntityMarkers(world);
}

void MapTools::ClearMap() {
    volumesBuilt = false;
    volumeVertices.clear();
    volumePolygons.clear();
}
