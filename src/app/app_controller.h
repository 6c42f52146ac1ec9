// The application controller: turns the engine shell into a map viewer. It
// holds the map path, the application state, the one World and the one
// Camera, and installs two callbacks in OglMgr: AppInit once the device is
// ready, AppFrame every frame (loading screen, then the map or an error).
#pragma once

#include <cstdint>
#include <string>

#include "view/camera.h"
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

// Initial OpenGL state, the random seed, the map path from the command-line
// tail (1 to 255 characters, taken verbatim), walking mode. Always true.
bool AppInit(const char* cmdLine);
// One frame: camera, overlay text, and by the state the loading screen with
// the load itself, the map, or the error screen.
void AppFrame(uint32_t ms);

// The entry point's work: title, callbacks, mouse mode, then the shell.
// Returns the process exit code (0).
int AppMain(const char* cmdLine);

// The command-line tail of a program started with these arguments: every
// argument after the program name, joined by single spaces.
std::string CommandLineTail(int argc, const char* const* argv);

// The window title set at start.
std::string AppTitle();
