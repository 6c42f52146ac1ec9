// The tools for map makers on the keys and the overlay: switching them,
// announcing what was switched, the labels and panel of the entity markers
// and the frame information.
#include "app/map_tools.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app_controller.h"
#include "app/screen_messages.h"
#include "engine/ogl_mgr.h"
#include "engine/win_mgr.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "view/input.h"
#include "render/frame_view.h"

namespace {

// Turns newly pressed tool keys into switches and, for each frame, turns those switches into
// overlay texts. ApplyMapTools compares the input's action bits with those of its previous call
// and flips settings, most of them in g_world's tools, while the frame information flag stays in
// g_tools. AddMapToolTexts then reads the switches and queues labels, the panel and the statistics
// line. Project does the frame's perspective by hand, so its inputs have to match the view that
// was drawn.
constexpr uint32_t kToolActions = kActionViewMode | kActionHiddenVolumes | kActionEntityMarkers | kActionFrameInfo;
// Classnames shown at most, the nearest markers first met; and how far.
constexpr int kMaxLabels = 24;
// Measured in World units from the camera to the entity's origin.
constexpr float kLabelRange = 2048.0f;

struct ToolControls {
    // All action bits of the last ApplyMapTools call, not just those of the tools.
    uint32_t held = 0;
    bool frameInfo = false;
};

ToolControls g_tools;

// A point of the World as the frame sees it (the camera's view, the
// window's perspective) into overlay units from the top-left corner; false
// behind the eye or off the screen.
bool Project(const Mat4& view, float f, float aspect, const Vec3& p, float& x, float& y) {
    // The matrix is stored by columns, so elements 12 to 14 hold the translation.
    const float* m = view.m;
    const float ex = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float ey = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float ez = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    // The eye looks along negative z. The negated test also turns away zero, which would divide by
    // zero below, and NaN.
    if (!(ez < 0)) return false;
    // With f = 1, aspect 4/3, ex = 2 and ez = -3, nx is 0.75 * 2 / 3 = 0.5, which lands three
    // quarters across the overlay.
    const float nx = f / aspect * ex / -ez, ny = f * ey / -ez;
    if (!(nx >= -1 && nx <= 1 && ny >= -1 && ny <= 1)) return false;
    x = (nx + 1) * 0.5f * TextMgr::Get().width;
    // Normalised y grows upwards and overlay y downwards, hence 1 - ny.
    y = (1 - ny) * 0.5f * TextMgr::Get().height;
    return true;
}

void AddLabels(const Camera& camera) {
    Mat4 view;
    camera.GetViewMatrix(view);
    // As OglMgr::SetPerspective makes it.
    const WinMgr& win = WinMgr::Get();
    const float aspect =
        win.width > 0 && win.height > 0 ? static_cast<float>(win.width) / static_cast<float>(win.height) : 1.0f;
    // The field of view is in degrees, and dividing by 360 instead of 180 halves it: 90 degrees
    // gives tan(45°), so f = 1.
    const float f = 1.0f / std::tan(OglMgr::Get().fov * kPi / 360.0f);
    int labels = 0;
    for (const PointEntity& e : g_world.level().entities.points) {
        // Only labels that are queued count, so entities out of range or off the screen use up
        // none of the limit. The points are taken in stored order, not sorted by distance.
        if (labels >= kMaxLabels) break;
        if ((e.origin - camera.position).Length() > kLabelRange) continue;
        float x = 0, y = 0;
        if (!Project(view, f, aspect, e.origin + Vec3(0, 2 * kMarkerHalfSize, 0), x, y)) continue;
        TextItem& label = *TextMgr::Get().NewItem();
        label.scale = Vec2(0.6f, 0.6f);
        // Centred over the box: a glyph is at most 16 units wide at scale 1.
        const float half = static_cast<float>(e.classname.size()) * 4.0f * label.scale.x;
        label.SetPosition(x - half, y - 16.0f * label.scale.y);
        label.SetColor(Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        label << e.classname.c_str();
        ++labels;
    }
    // The camera stores its backward axis, so it is negated to get the viewing direction. The pick
    // does not depend on which labels were queued.
    const int32_t picked = PickEntityMarker(g_world.level().entities, camera.position, camera.back * -1.0f);
    if (picked < 0) return;
    TextItem& panel = *TextMgr::Get().NewItem();
    panel.SetPosition(400.0f, 60.0f);
    panel.scale = Vec2(0.6f, 0.6f);
    panel.SetColor(Vec4(1.0f, 1.0f, 0.6f, 1.0f));
    for (const EntityPair& pair : g_world.level().entities.points[static_cast<size_t>(picked)].pairs)
        panel << pair.key.c_str() << " : " << pair.value.c_str() << "\n";
}

void AddFrameInfo(const FrameStats& stats) {
    // A negative count leaves the dash in place, so the line shows "-" instead of a number.
    char calls[16] = "-", passes[16] = "-";
    if (stats.drawCalls >= 0) std::snprintf(calls, sizeof calls, "%d", stats.drawCalls);
    if (stats.passes >= 0) std::snprintf(passes, sizeof passes, "%d", stats.passes);
    char line[256];
    std::snprintf(line, sizeof line,
                  "leaf %d   cluster %d   clusters seen %d of %d\nfaces %d   triangles %d   draw calls %s   passes %s",
                  stats.leaf, stats.cluster, stats.clustersSeen, g_world.level().visClusterCount, stats.faces,
                  stats.triangles, calls, passes);
    TextItem& info = *TextMgr::Get().NewItem();
    info.SetPosition(10.0f, 50.0f);
    info.scale = Vec2(0.7f, 0.7f);
    info.SetColor(Vec4(0.6f, 1.0f, 0.6f, 1.0f));
    info << line;
}

}  // namespace

void ResetMapTools() {
    // This clears the held bits too, so a tool key still down at the next ApplyMapTools call
    // counts as newly pressed.
    g_tools = ToolControls{};
    g_world.Tools().viewMode = ViewMode::kNormal;
    g_world.Tools().hiddenVolumes = false;
    g_world.Tools().entityMarkers = false;
}

void AnnounceMapTool(const char* text) { ShowMessage(text ? text : ""); }

bool FrameInfoShown() { return g_tools.frameInfo; }

void ApplyMapTools(Input& input) {
    // Bits set now but not in the last call: if one tool's key was held and a second goes down,
    // only the second remains. This must be worked out before held is overwritten.
    const uint32_t pressed = input.actions & ~g_tools.held & kToolActions;
    g_tools.held = input.actions;
    MapTools& tools = g_world.Tools();
    // The tests are separate, so keys that go down together all act in the same call.
    if (pressed & kActionViewMode) {
        tools.viewMode = NextViewMode(tools.viewMode);
        AnnounceMapTool(ViewModeName(tools.viewMode));
    }
    if (pressed & kActionHiddenVolumes) {
        tools.hiddenVolumes = !tools.hiddenVolumes;
        AnnounceMapTool(tools.hiddenVolumes
                            ? "hidden volumes: magenta player clip, orange monster clip, green trigger, "
                              "blue no-draw"
                            : "hidden volumes off");
    }
    if (pressed & kActionEntityMarkers) {
        tools.entityMarkers = !tools.entityMarkers;
        AnnounceMapTool(tools.entityMarkers ? "entity markers" : "entity markers off");
    }
    if (pressed & kActionFrameInfo) {
        g_tools.frameInfo = !g_tools.frameInfo;
        AnnounceMapTool(g_tools.frameInfo ? "frame information" : "frame information off");
    }
}

void AddMapToolTexts(const Camera& camera, const FrameStats& stats) {
    // The marker switch governs the key/value panel as well, since AddLabels queues both.
    if (g_world.Tools().entityMarkers) AddLabels(camera);
    if (g_tools.frameInfo) AddFrameInfo(stats);
}
