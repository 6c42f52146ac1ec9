// The application controller: map choice, per-frame state machine, entry.
#include "app/app_controller.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/map_tools.h"
#include "app/overlay_lines.h"
#include "app/screenshot.h"
#include "app/viewer_controls.h"
#include "core/log.h"
#include "core/random.h"
#include "engine/frame_brightness.h"
#include "engine/ogl_mgr.h"
#include "engine/win_mgr.h"
#include "platform/platform.h"
#include "text/text_mgr.h"
#include "view/input.h"

char g_mapPath[256] = "map/T8dm6.bsp";
int32_t g_appState = kAppLoading;
World g_world;
Camera g_camera;
ViewerOptions g_viewerOptions;
char g_mapName[64] = "T8dm6";
int32_t g_spawnIndex = -1;

namespace {
const char* const kHomePage = "https://orvanta.example.org";

// The file name of the path without its extension, cut to fit g_mapName.
void SetMapName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    size_t n = std::strlen(name);
    if (const char* dot = std::strrchr(name, '.'); dot && dot != name) n = static_cast<size_t>(dot - name);
    n = std::min(n, sizeof g_mapName - 1);
    std::memcpy(g_mapName, name, n);
    g_mapName[n] = '\0';
}
}  // namespace

std::string AppTitle() { return "Vastrel by Quorlan [ " + BuildDate() + " ] - " + kHomePage; }

bool AppInit(const char* cmdLine) {
    glClearColor(0.1f, 0.1f, 0.1f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    SeedRandom(plat::GetTickCount());

    const size_t n = cmdLine ? std::strlen(cmdLine) : 0;
    if (n >= 1 && n <= 255) {
        Log() << "\nloading map " << cmdLine << " instead of default map " << g_mapPath;
        std::memcpy(g_mapPath, cmdLine, n + 1);
    }
    SetMapName(g_mapPath);

    g_camera.freeFlight = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    OglMgr::Get().fov = g_viewerOptions.fov;
    g_world.frameBrightness = g_viewerOptions.brightness;
    return true;
}

void PlaceViewer() {
    const size_t starts = g_world.spawnPoints.size();
    g_spawnIndex = -1;
    if (starts > 0) {
        const int wanted = g_viewerOptions.spawn;
        size_t index = 0;
        if (wanted > 0 && static_cast<size_t>(wanted) <= starts) {
            index = static_cast<size_t>(wanted - 1);
        } else {
            if (wanted > 0)
                LogEntry("[App::PlaceViewer] the map has " + std::to_string(starts) + " player starts, not " +
                         std::to_string(wanted) + ": one is taken at random");
            index = static_cast<size_t>(NextRandom()) % starts;
        }
        g_world.PlaceCameraAt(g_camera, index);
        g_spawnIndex = static_cast<int32_t>(index);
    }
    if (g_viewerOptions.hasPos) {
        const float* p = g_viewerOptions.pos;
        g_camera.SetPosition(Vec3(p[0], p[2], -p[1]));  // the file's frame (z up) to the World's
    }
    if (g_viewerOptions.hasAngles) {
        constexpr float kDegrees = 3.14159265f / 180.0f;
        g_camera.SetAngles(g_viewerOptions.pitch * kDegrees, g_viewerOptions.yaw * kDegrees, 0);
    }
    // A placement is no movement: nothing is traced from where the camera was.
    g_camera.previousPosition = g_camera.position;
    g_world.velocity = Vec3(0, 0, 0);
    g_camera.UpdateVectors();
}

void AppFrame(uint32_t ms) {
    // Before the camera moves: a jump to a player start is not traced
    // through the map.
    ApplyControls(Input::Get());
    ApplyMapTools(Input::Get(), ms);
    g_camera.Update(ms, Input::Get(), WinMgr::Get().width, WinMgr::Get().height);

    TextItem* item = TextMgr::Get().NewItem();
    item->SetPosition(10.0f, 10.0f);
    item->SetFont(0);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    switch (g_appState) {
        case kAppLoading: {
            item->SetPosition(240.0f, 220.0f);
            item->SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
            *item << "[ Loading " << g_mapPath << " ]";
            // On screen while the load below blocks.
            OglMgr::Get().PresentText(ms);
            g_appState = g_world.Load(g_mapPath) ? kAppRunning : kAppError;
            if (g_appState == kAppRunning) {
                const Vec3& c = g_world.worldspawn.color;
                glClearColor(c.x, c.y, c.z, 1.0f);
                PlaceViewer();
                BuildKeyHelp(Input::Get());
            } else {
                std::error_code ec;
                const std::filesystem::path log = std::filesystem::current_path(ec) / "log.txt";
                std::fprintf(stderr, "orvanta: cannot load the map %s (see %s)\n", g_mapPath, log.c_str());
            }
            break;
        }
        case kAppRunning: {
            *item << "Press Esc or Alt + F4 to exit \"" << g_world.worldspawn.message << "\"";
            AddOverlayLines(g_camera, FlyMode());
            glPushMatrix();
            // Flying: no gravity and no collision, the camera goes where it is steered.
            if (!FlyMode()) g_world.MoveCamera(g_camera, ms);
            Mat4 view;
            glLoadMatrixf(g_camera.GetViewMatrix(view).m);
            g_world.Render(ms, g_camera.position, WinMgr::Get().fpsCounter.fps);
            AddMapToolTexts(g_camera);
            glPopMatrix();
            // Every stage and blend has combined texture and light in range:
            // the frame's factor now, before the overlay goes over it.
            BrightenFrame(g_world.frameBrightness);
            break;
        }
        default:
            item->scale = Vec2(2.0f, 2.0f);
            item->SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
            *item << "Error : cannot load " << g_mapPath << "\n"
                  << "Press Esc or Alt + F4 to exit";
            break;
    }
    // Only the texts over the map are hidden: the error screen says why
    // there is none.
    OglMgr::Get().overlay = OverlayShown() || g_appState != kAppRunning;
}

void AppFrameEnd() {
    if (TakeScreenshotRequested()) WriteScreenshot(g_mapName);
}

int AppMain(const ViewerOptions& options) {
    WinMgr& win = WinMgr::Get();
    OglMgr& ogl = OglMgr::Get();
    Input& input = Input::Get();

    g_viewerOptions = options;
    ResetControls();
    win.windowWidth = options.width;
    win.windowHeight = options.height;
    win.startFullscreen = options.fullscreen;
    win.SetTitle(AppTitle().c_str());
    ogl.frameCallback = AppFrame;
    ogl.initCallback = AppInit;
    ogl.frameEndCallback = AppFrameEnd;
    input.SetMouseType(0);
    const bool ran = win.WinMain(nullptr, nullptr, options.map.c_str(), 1);
    ogl.frameEndCallback = nullptr;
    if (ran) return 0;
    std::error_code ec;
    const std::filesystem::path log = std::filesystem::current_path(ec) / "log.txt";
    std::fprintf(stderr, "orvanta: %s (see %s)\n", win.startFailure.empty() ? "cannot start" : win.startFailure.c_str(),
                 log.c_str());
    return 1;
}

int AppMain(const char* cmdLine) {
    ViewerOptions options;
    options.map = cmdLine ? cmdLine : "";
    return AppMain(options);
}

std::string CommandLineTail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc && argv; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i] ? argv[i] : "";
    }
    return tail;
}
