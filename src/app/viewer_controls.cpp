// The viewer's controls: mode, view, window and speed switches on key presses.
#include "app/viewer_controls.h"

#include <algorithm>
#include <cstdio>

#include "app/app_controller.h"
#include "app/map_switch.h"
#include "app/map_tools.h"
#include "app/screen_messages.h"
#include "app/view_position.h"
#include "engine/win_mgr.h"

namespace {

struct Controls {
    uint32_t held = 0;  // the actions down in the last frame
    bool captured = true;
    bool screenshot = false;
    bool overlay = true;
};

Controls g_controls;

// Walking again after flying, or flying after walking: no speed is kept
// from the other mode, and a walker starts in the air (it falls to the
// floor or stays on it).
void SetFlying(bool flying) {
    ShowMessage(flying ? "fly on" : "fly off");
    g_camera.freeFlight = flying;
    g_player.jumping = false;
    g_player.onGround = false;
    g_player.motion = Vec3(0, 0, 0);
    g_player.velocity = Vec3(0, 0, 0);
}

void GoToStart(int32_t index) {
    if (index < 0 || !g_world.PlaceCameraAt(g_camera, static_cast<size_t>(index))) return;
    g_spawnIndex = index;
    ShowPlayerStartMessage();
    g_player.PlaceAt(g_camera.position);
    g_camera.UpdateVectors();
}

}  // namespace

void ResetControls() {
    g_controls = Controls{};
    g_controls.overlay = g_viewerOptions.overlay;
    ResetMapTools();
}

bool FlyMode() { return g_camera.freeFlight; }

bool MouseCaptured() { return g_controls.captured; }

bool OverlayShown() { return g_controls.overlay; }

bool TakeScreenshotRequested() {
    const bool asked = g_controls.screenshot;
    g_controls.screenshot = false;
    return asked;
}

void ApplyControls(Input& input) {
    const uint32_t pressed = input.actions & ~g_controls.held & kControlActions;
    g_controls.held = input.actions;

    if (pressed & kActionFullscreen) WinMgr::Get().ToggleFullscreen();
    if (pressed & kActionMouseCapture) {
        g_controls.captured = !g_controls.captured;
        // Exclusive: the platform captures the pointer while the window has
        // the focus, and lets it go when the focus is lost.
        input.SetMouseType(g_controls.captured ? 0 : 1);
    }
    if (pressed & kActionScreenshot) g_controls.screenshot = true;
    if (pressed & kActionOverlay) {
        g_controls.overlay = !g_controls.overlay;
        // Hidden, the overlay shows this notice alone, and then nothing.
        HoldMessages(false);
        ClearMessages();
        ShowMessage(g_controls.overlay ? "overlay shown" : "overlay hidden (h shows it)");
        HoldMessages(!g_controls.overlay);
    }
    if (!g_controls.captured) input.mouseMotion.Set(0, 0, 0);

    if (pressed & kActionMapMenu) MapMenuOpen() ? CloseMapMenu() : OpenMapMenu();
    // While the menu is open the letters typed are its filter, no controls.
    if (MapMenuOpen()) return;
    if (pressed & kActionPrevMap) StepMap(-1);
    if (pressed & kActionNextMap) StepMap(1);

    if (g_appState != kAppRunning) return;
    if (pressed & kActionFly) SetFlying(!g_camera.freeFlight);
    if (pressed & kActionRespawn) GoToStart(g_spawnIndex);
    if ((pressed & kActionNextSpawn) && !g_world.level().spawnPoints.empty())
        GoToStart(static_cast<int32_t>((static_cast<size_t>(g_spawnIndex + 1)) % g_world.level().spawnPoints.size()));
    if (pressed & kActionSpeedUp) g_player.speed = std::min(g_player.speed * kSpeedStep, kMaxSpeed);
    if (pressed & kActionSpeedDown) g_player.speed = std::max(g_player.speed / kSpeedStep, kMinSpeed);
    if (pressed & (kActionSpeedUp | kActionSpeedDown)) {
        char text[32];
        std::snprintf(text, sizeof text, "speed %.0f", static_cast<double>(g_player.speed * 1000.0f));
        ShowMessage(text);
    }
    if (pressed & kActionPosition) ReportViewPosition(g_camera);
}
