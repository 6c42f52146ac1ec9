// The application controller: turns the engine shell into a map viewer. It
// holds the map path, the application state, the one World and the one
// Camera, and installs its callbacks in OglMgr: AppInit once the device is
// ready, AppFrame every frame (loading screen, then the map or an error),
// and AppFrameEnd once the frame is drawn (screenshots).
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "view/camera.h"
#include "collision/player_body.h"
#include "world/world.h"

enum AppState : int32_t {
    kAppError = 0,    // the map failed to load
    kAppLoading = 1,  // the map has not been loaded yet
    kAppRunning = 2,  // the map is loaded
};

extern char g_mapPath[256];  // relative to the working directory
extern int32_t g_appState;
extern World g_world;
extern Camera g_camera;
// The player's movement state; the camera is given its position as the eye.
extern PlayerBody g_player;
// The frame clock of the map: ms of the running frames since the map was
// loaded (0 at each load, wrapping at 2^32 ms), the time the map is drawn at.
extern uint32_t g_mapClock;
// What the last running frame drew (World::Render).
extern FrameStats g_frameStats;
// How the viewer was started: the start view, field of view and window.
extern ViewerOptions g_viewerOptions;
// The map's name for the overlay and the screenshots: the file name of the
// map path without its extension.
extern char g_mapName[64];
// The player start the viewer stands at or last stood at; -1 before the
// map is loaded or when it has none.
extern int32_t g_spawnIndex;

// Why the last load failed, in one sentence (load_failure.h); empty while
// no load has failed.
extern std::string g_loadFailure;
// The map the command line named (the first load of the run) could not be
// loaded: the run's exit code is then 1.
extern bool g_startMapFailed;

// Initial OpenGL state, the random seed, the map path from the command-line
// tail (1 to 255 characters, taken verbatim), walking mode, the field of
// view of g_viewerOptions. Always true.
bool AppInit(const char* cmdLine);
// One frame: the controls, the camera, overlay text, and by the state the
// loading screen with the load itself, the map brightened by the World's
// frame factor (engine/frame_brightness.h), or the error screen; then
// whether OglMgr draws the overlay (hidden by the overlay key or
// --no-overlay, only over the map).
void AppFrame(uint32_t ms);
// After the overlay is drawn and before the swap: a screenshot when one
// was asked for.
void AppFrameEnd();

// "player start N of M" on screen for g_spawnIndex.
void ShowPlayerStartMessage();

// Makes the path (at most 255 characters, else cut) the map path and sets
// g_mapName from it.
void SetCurrentMap(const char* path);

// After a successful load: the camera at the start the options ask for (a
// player start at random or the --spawn one, then --pos and --angles).
void PlaceViewer();

// The entry point's work: title, window size, callbacks, mouse mode, then
// the shell. Returns the process exit code: 0 when the viewer ran and was
// closed, 1 when it could not start or the map of the command line could
// not be loaded (the reason is then on stderr as well as in log.txt).
int AppMain(const ViewerOptions& options);
// The same with default options and this map path (empty: the default map).
int AppMain(const char* cmdLine);

// The command-line tail of a program started with these arguments: every
// argument after the program name, joined by single spaces.
std::string CommandLineTail(int argc, const char* const* argv);

// The window title set at start.
std::string AppTitle();
