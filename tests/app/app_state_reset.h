// Puts the application's globals back as a start finds them (the World
// cleared, the default map, the loading state, a fresh camera, player body,
// map clock, options and controls, no action held, the headless back-end's state
// dropped), for tests that drive the viewer's frames one after another in
// one process.
#pragma once

#include <cstring>

#include "app/app_controller.h"
#include "app/viewer_controls.h"
#include "platform/headless.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "world/world.h"

inline void ResetAppState() {
    TextMgr::Get().Render(0);
    g_world.Clear();
    g_world.MutableLevel().spawnPoints.clear();
    std::strcpy(g_mapPath, "map/T8dm6.bsp");
    g_appState = kAppLoading;
    g_camera = Camera{};
    g_player = PlayerBody{};
    g_mapClock = 0;
    g_frameStats = FrameStats{};
    g_viewerOptions = ViewerOptions{};
    ResetControls();
    Input::Get().actions = 0;
    Input::Get().SetMouseType(1);
    plat::headless::Reset();
}
