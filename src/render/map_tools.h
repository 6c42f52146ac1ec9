// The tools for the people who make maps, as the World holds them: the view
// mode the frame is drawn in, the hidden volumes and entity markers shown
// or not, and the polygons of the hidden brushes; the point entities they
// mark are the level's (level/point_entities.h).
//
// The polygons are made the first time they are shown; a frame only reads
// them, so drawing the
// tools allocates nothing. With every tool off a frame spends one test on
// them (MapTools::AnyOn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"
#include "level/point_entities.h"

class Renderer;

// How the frame is drawn: the picture as it is; its triangles drawn over it
// in a colour per kind of face; the light maps alone; the textures alone at
// their own brightness; every face tinted by how its texture bound.
enum class ViewMode : int32_t { kNormal = 0, kWireframe, kLightmaps, kTextures, kBindings };
constexpr int32_t kViewModeCount = 5;
// "normal", "wireframe", ... : the name the viewer announces.
const char* ViewModeName(ViewMode mode);
ViewMode NextViewMode(ViewMode mode);

// The kinds of hidden volumes, each drawn in its own colour.
enum class HiddenKind : int32_t { kPlayerClip = 0, kMonsterClip, kTrigger, kNoDraw };
constexpr int32_t kHiddenKindCount = 4;
// Content flags of the texture lump that make a brush a clip.
constexpr int32_t kContentsPlayerClip = 0x10000;
constexpr int32_t kContentsMonsterClip = 0x20000;

// One convex polygon of a hidden brush: count corners from first in the
// vertex buffer, moved by the origin of the brush model it belongs to.
struct HiddenPolygon {
    int32_t first = 0;
    int32_t count = 0;
    HiddenKind kind = HiddenKind::kPlayerClip;
    Vec3 origin{0, 0, 0};
};

struct MapTools {
    ViewMode viewMode = ViewMode::kNormal;
    bool hiddenVolumes = false;
    bool entityMarkers = false;
    bool AnyOn() const { return viewMode != ViewMode::kNormal || hiddenVolumes || entityMarkers; }

    // Made the first time the volumes are shown.
    bool volumesBuilt = false;
    std::vector<Vec3> volumeVertices;
    std::vector<HiddenPolygon> volumePolygons;

    // What a map gave (the switches stay as they are).
    void ClearMap();
};

// What the World's frame draws of the tools, after everything else
// (map_tools.cpp): the view mode's pass, the hidden volumes, the markers.
void DrawMapTools(Renderer& world, const Vec3& eye);
// Each part (view_modes.cpp, hidden_volumes.cpp, entity_markers.cpp).
void DrawViewMode(Renderer& world, const Vec3& eye);
void BuildHiddenVolumes(Renderer& world);
void DrawHiddenVolumes(Renderer& world);
void DrawEntityMarkers(const Renderer& world);

// The point entity whose marker box the ray from eye along dir (a unit
// vector) meets first, or -1 (entity_markers.cpp).
int32_t PickEntityMarker(const PointEntities& entities, const Vec3& eye, const Vec3& dir);
// Half the side of a marker box.
constexpr float kMarkerHalfSize = 8;
