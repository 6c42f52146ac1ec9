// The position line, the key help and the frame statistics of the overlay.
#include "app/overlay_lines.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/app_controller.h"
#include "app/screen_messages.h"
#include "app/view_position.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "view/input.h"
#include "render/frame_view.h"

namespace {

std::string g_keyHelp;

// The key of the lowest code bound to the action (w before up), else the
// first mouse button bound to it; null when none is.
const char* FirstBound(const Input& input, uint32_t action) {
    for (int32_t code = 0; code < plat::kKeyCount; ++code)
        if (input.keyBindings[code] == action)
            if (const char* name = Input::GetKeyName(code)) return name;
    for (int32_t b = 0; b < 3; ++b)
        if (input.mouseBindings[b] == action) return Input::GetMouseButtonName(b);
    return nullptr;
}

int32_t WholeFps(float fps) {
    if (!(fps >= 0.0f)) return 0;  // also NaN
    if (fps >= 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(fps);
}

struct HelpEntry {
    std::initializer_list<uint32_t> actions;  // shown together, one key each
    const char* what;
};

}  // namespace

void BuildKeyHelp(const Input& input) {
    const HelpEntry entries[] = {
        {{kActionForward, kActionBackward, kActionStrafeLeft, kActionStrafeRight}, "move"},
        {{kActionTurnLeft, kActionTurnRight}, "turn"},
        {{kActionJump}, "jump"},
        {{kActionCrouch}, "crouch"},
        {{kActionRun}, "run"},
        {{kActionFly}, "fly"},
        {{kActionUpward, kActionDownward}, "up/down"},
        {{kActionSpeedUp, kActionSpeedDown}, "speed"},
        {{kActionRespawn}, "start"},
        {{kActionNextSpawn}, "next start"},
        {{kActionMouseCapture}, "mouse"},
        {{kActionScreenshot}, "screenshot"},
        {{kActionOverlay}, "overlay"},
        {{kActionFullscreen}, "full screen"},
        {{kActionPosition}, "position"},
        {{kActionMapMenu}, "maps"},
        {{kActionPrevMap, kActionNextMap}, "previous/next map"},
    };
    g_keyHelp.clear();
    size_t lineStart = 0;
    for (const HelpEntry& e : entries) {
        std::string keys;
        for (uint32_t action : e.actions)
            if (const char* name = FirstBound(input, action)) keys += std::string(keys.empty() ? "" : " ") + name;
        if (keys.empty()) continue;
        const std::string part = keys + " " + e.what;
        // Lines along the bottom: the next begins once one is long.
        if (g_keyHelp.size() - lineStart + part.size() > 90) {
            g_keyHelp += "\n";
            lineStart = g_keyHelp.size();
        } else if (!g_keyHelp.empty()) {
            g_keyHelp += ", ";
        }
        g_keyHelp += part;
    }
    g_keyHelp += std::string(g_keyHelp.empty() ? "" : ", ") + "esc quit";
}

const std::string& KeyHelp() { return g_keyHelp; }

void AddOverlayLines(const Camera& camera, const PlayerBody& body, bool flying) {
    const Vec3& p = camera.position;
    float pitch = 0, yaw = 0;
    ViewAngles(camera, pitch, yaw);
    char line[200];
    // The eye in the map file's frame (z up) and the angles, as --pos and
    // --angles take them.
    std::snprintf(line, sizeof line, "%s   eye %.0f %.0f %.0f   pitch %.0f yaw %.0f   %s   speed %.0f", g_mapName,
                  static_cast<double>(p.x), static_cast<double>(-p.z), static_cast<double>(p.y),
                  static_cast<double>(pitch), static_cast<double>(yaw), flying ? "fly" : "walk",
                  static_cast<double>(body.speed * 1000.0f));
    AddShadowedText(10.0f, 30.0f, 0.8f, 1.0f, 0.85f, 0.2f, line);
    // Along the bottom, below the statistics block (which ends some 28
    // units above it): three lines are set smaller than one or two.
    const auto lines = static_cast<float>(1 + std::count(g_keyHelp.begin(), g_keyHelp.end(), '\n'));
    const float scale = lines > 2 ? 0.55f : 0.7f;
    AddShadowedText(10.0f, 478.0f - lines * 16.0f * scale, scale, 0.55f, 0.8f, 1.0f, g_keyHelp.c_str());
}

void AddFrameStatistics(const FrameStats& stats, float fps) {
    if (!stats.drawn) return;
    TextItem& text = *TextMgr::Get().NewItem();
    text.SetPosition(10.0f, 400.0f);
    text.scale = Vec2(0.8f, 0.8f);
    text.SetColor(Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    text << "FPS : " << WholeFps(fps) << "\nFaces : " << stats.faces << "\nTriangles : " << stats.triangles
         << "\nPatchs : " << stats.patches;
}
