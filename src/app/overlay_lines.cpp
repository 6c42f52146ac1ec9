// The position line and the key help of the overlay.
#include "app/overlay_lines.h"

#include <cstdio>
#include <initializer_list>

#include "app/app_controller.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "view/input.h"

namespace {

std::string g_keyHelp;

// The key of the lowest code bound to the action (w before up), else the
// first mouse button bound to it; null when none is.
const char* FirstBound(const Input& input, uint32_t action) {
    for (int32_t code = 0; code < 256; ++code)
        if (input.keyBindings[code] == action)
            if (const char* name = Input::GetKeyName(code)) return name;
    for (int32_t b = 0; b < 3; ++b)
        if (input.mouseBindings[b] == action) return Input::GetMouseButtonName(b);
    return nullptr;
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
        {{kActionFullscreen}, "full screen"},
    };
    g_keyHelp.clear();
    size_t lineStart = 0;
    for (const HelpEntry& e : entries) {
        std::string keys;
        for (uint32_t action : e.actions)
            if (const char* name = FirstBound(input, action)) keys += std::string(keys.empty() ? "" : " ") + name;
        if (keys.empty()) continue;
        const std::string part = keys + " " + e.what;
        // Two lines at most along the bottom: the second begins once the
        // first is long.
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

void AddOverlayLines(const Camera& camera, bool flying) {
    const Vec3& p = camera.position;
    char line[160];
    // The eye in the map file's frame (z up), as --pos takes it.
    std::snprintf(line, sizeof line, "%s   eye %.0f %.0f %.0f   %s   speed %.0f", g_mapName, static_cast<double>(p.x),
                  static_cast<double>(-p.z), static_cast<double>(p.y), flying ? "fly" : "walk",
                  static_cast<double>(camera.speed * 1000.0f));
    TextItem& where = *TextMgr::Get().NewItem();
    where.SetPosition(10.0f, 30.0f);
    where.scale = Vec2(0.8f, 0.8f);
    where.SetColor(Vec4(1.0f, 0.85f, 0.2f, 1.0f));
    where << line;

    TextItem& keys = *TextMgr::Get().NewItem();
    const bool twoLines = g_keyHelp.find('\n') != std::string::npos;
    keys.SetPosition(10.0f, twoLines ? 452.0f : 464.0f);
    keys.scale = Vec2(0.7f, 0.7f);
    keys.SetColor(Vec4(0.55f, 0.8f, 1.0f, 1.0f));
    keys << g_keyHelp.c_str();
}
