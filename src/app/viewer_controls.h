// The viewer's controls beyond walking, each an action of the binding file
// that acts once per press: fly, screenshot, full screen, mouse capture,
// back to the player start, on to the next one, faster, slower, overlay,
// the view's position, the map menu, the previous and the next map. Each that changes
// something says so on screen (screen_messages.h).
//
// They run at the start of each frame, before the camera moves. A jump to
// a player start is therefore never traced through the map, and a mouse
// that is not captured does not turn the view.
#pragma once

#include <cstdint>

#include "view/input.h"

// Speeds that speed_up and speed_down step between, units per millisecond
// (the default walking speed is 0.3), and the factor of one step.
constexpr float kMinSpeed = 0.3f / 8;
constexpr float kMaxSpeed = 0.3f * 16;
constexpr float kSpeedStep = 1.25f;

// Acts on the actions pressed since the last call (held ones act once), and
// empties the mouse motion while the mouse is not captured.
void ApplyControls(Input& input);
// The state of a fresh start: walking, mouse captured, nothing pressed, the
// overlay as the options say (g_viewerOptions.overlay).
void ResetControls();

// Flying: no gravity, no collision, upward and downward move.
bool FlyMode();
// Mouse look: the pointer is captured (relative motion, no cursor) while
// the window has the focus; otherwise the cursor is free and the mouse
// does not turn the view.
bool MouseCaptured();
// True once per screenshot press: the frame-end callback writes it.
bool TakeScreenshotRequested();
// The text overlay over the map (its message line, position, key help and
// statistics) is drawn; the overlay key hides and shows it.
bool OverlayShown();

// The actions that ApplyControls acts on.
constexpr uint32_t kControlActions = kActionFly | kActionScreenshot | kActionFullscreen | kActionMouseCapture |
                                     kActionRespawn | kActionNextSpawn | kActionSpeedUp | kActionSpeedDown |
                                     kActionPosition | kActionMapMenu | kActionPrevMap | kActionNextMap |
                                     kActionOverlay;
