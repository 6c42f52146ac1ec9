// The application controller: map choice, per-frame state machine, entry.
#include "app/app_controller.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/load_failure.h"
#include "app/map_list.h"
#include "app/map_switch.h"
#include "app/map_tools.h"
#include "app/screen_messages.h"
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
#include "world/player_steer.h"

char g_mapPath[256] = "map/T8dm6.bsp";
int32_t g_appState = kAppLoading;
World g_world;
Camera g_camera;
PlayerBody g_player;
uint32_t g_mapClock = 0;
FrameStats g_frameStats;
ViewerOptions g_viewerOptions;
char g_mapName[64] = "T8dm6";
int32_t g_spawnIndex = -1;
std::string g_loadFailure;
bool g_startMapFailed = false;

namespace {
const char* const kHomePage = "https://orvanta.example.org";

// Whether a map was loaded or tried since the start: the first is the one
// the command line named.
bool g_triedOne = false;
// The failure sentence in lines of at most kWrap characters, cut at blanks
// (a path longer than a line is cut where it must).
std::string g_failureLines;
constexpr size_t kWrap = 88;

std::string Wrap(const std::string& text) {
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > kWrap) {
            if (!line.empty()) out += line + "\n", line.clear();
            out += word.substr(0, kWrap) + "\n";
            word.erase(0, kWrap);
        }
        if (!line.empty() && line.size() + 1 + word.size() > kWrap) out += line + "\n", line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// The file name of the path without its extension, cut to fit g_mapName.
void SetMapName(const char* path) {
    const char* name = path;
    // Both separators count, so the name starts after the last slash or backslash: "map/T8dm6.bsp"
    // leaves "T8dm6.bsp".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    size_t n = std::strlen(name);
    // Only the last dot cuts, so "a.b.bsp" gives "a.b". A name that begins with its only dot is
    // kept whole, otherwise it would end up empty.
    if (const char* dot = std::strrchr(name, '.'); dot && dot != name) n = static_cast<size_t>(dot - name);
    // At most 63 characters, which leaves room for the terminator.
    n = std::min(n, sizeof g_mapName - 1);
    std::memcpy(g_mapName, name, n);
    g_mapName[n] = '\0';
}
}  // namespace

void SetCurrentMap(const char* path) {
    const size_t n = std::min(std::strlen(path), sizeof g_mapPath - 1);
    std::memcpy(g_mapPath, path, n);
    g_mapPath[n] = '\0';
    SetMapName(g_mapPath);
}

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
    g_world.SetFrameBrightness(g_viewerOptions.brightness);
    return true;
}

void ShowPlayerStartMessage() {
    if (g_spawnIndex < 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "player start %d of %zu", g_spawnIndex + 1, g_world.level().spawnPoints.size());
    ShowMessage(text);
}

void PlaceViewer() {
    g_player.crouched = false;  // standing
    const size_t starts = g_world.level().spawnPoints.size();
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
        ShowPlayerStartMessage();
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
    g_player.position = g_camera.position;
    g_player.previousPosition = g_camera.position;
    g_player.velocity = Vec3(0, 0, 0);
    g_camera.UpdateVectors();
}

void AppFrame(uint32_t ms) {
    UpdateMessages(ms);
    for (std::string dropped; plat::TakeDroppedFile(dropped);) OpenDroppedFile(dropped);
    // Before the camera moves: a jump to a player start is not traced
    // through the map.
    ApplyControls(Input::Get());
    if (MapMenuOpen()) {
        // The menu has the keys and the wheel: the view stays still.
        UpdateMapMenu(Input::Get());
        Input::Get().actions = 0;
        Input::Get().mouseMotion.Set(0, 0, 0);
    }
    ApplyMapTools(Input::Get());
    // Run doubles the speed while it is held; the speed steps keep theirs.
    const float speed = g_player.speed;
    if (Input::Get().actions & kActionRun) g_player.speed = speed * 2;
    g_camera.Update(ms, Input::Get(), WinMgr::Get().width, WinMgr::Get().height);
    SteerBody(g_player, ms, Input::Get(), g_camera);
    g_player.speed = speed;
    g_camera.SetPosition(g_player.position);

    TextItem* item = TextMgr::Get().NewItem();
    item->SetPosition(10.0f, 10.0f);
    item->SetFont(0);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    switch (g_appState) {
        case kAppLoading: {
            item->SetPosition(240.0f, 220.0f);
            item->SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
            *item << "[ Loading " << g_mapPath << " ]";
            if (!g_triedOne) {
                const std::string unused = Input::Get().UnusedActionNames();
                if (!unused.empty()) LogFail("App::Frame", "bound in the key bindings but not used: " + unused);
            }
            // On screen while the load below blocks.
            OglMgr::Get().PresentText(ms);
            bool loaded = false;
            std::string loadLog;
            const auto started = std::chrono::steady_clock::now();
            {
                LogCapture capture;
                loaded = g_world.Load(g_mapPath);
                g_mapClock = 0;
                g_frameStats = FrameStats{};
                if (!loaded) loadLog = capture.Text();
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!g_triedOne) g_startMapFailed = !loaded;
            g_triedOne = true;
            g_appState = loaded ? kAppRunning : kAppError;
            if (g_appState == kAppRunning) {
                const Vec3& c = g_world.level().worldspawn.color;
                glClearColor(c.x, c.y, c.z, 1.0f);
                PlaceViewer();
                BuildKeyHelp(Input::Get());
                g_loadFailure.clear();
                char text[128];
                std::snprintf(text, sizeof text, "%s loaded in %.2f s, brightness %.2g", g_mapName, seconds,
                              static_cast<double>(g_world.FrameFactor()));
                ShowMessage(text);
            } else {
                g_loadFailure = ExplainLoadFailure(g_mapPath, loadLog);
                g_failureLines = Wrap(g_loadFailure);
                std::error_code ec;
                const std::filesystem::path log = std::filesystem::current_path(ec) / "log.txt";
                std::fprintf(stderr, "orvanta: %s (see %s)\n", g_loadFailure.c_str(), log.c_str());
            }
            break;
        }
        case kAppRunning: {
            if (OverlayShown()) {
                // The shadow first, then the line in the item's own white.
                TextItem& shadow = *item;
                shadow.SetPosition(11.0f, 11.0f);
                shadow.SetColor(Vec4(0.0f, 0.0f, 0.0f, 0.85f));
                shadow << "Press Esc or Alt + F4 to exit \"" << g_world.level().worldspawn.message << "\"";
                TextItem& hint = *TextMgr::Get().NewItem();
                hint.SetPosition(10.0f, 10.0f);
                hint << "Press Esc or Alt + F4 to exit \"" << g_world.level().worldspawn.message << "\"";
                AddOverlayLines(g_camera, g_player, FlyMode());
            }
            glPushMatrix();
            // Crouched while the key is held, up again once there is room;
            // flying stands up.
            g_world.SetCrouched(g_player, !FlyMode() && (Input::Get().actions & kActionCrouch));
            // Flying: no gravity and no collision, the body goes where it is steered.
            if (!FlyMode()) g_world.MoveCamera(g_player, ms);
            g_camera.SetPosition(g_player.position);
            g_mapClock += ms;  // wraps at 2^32 ms
            const FrameView view = ViewOf(g_camera, OglMgr::Get().projection, g_mapClock);
            glLoadMatrixf(view.view.Data());
            g_frameStats = g_world.Render(view);
            AddFrameStatistics(g_frameStats, WinMgr::Get().fpsCounter.fps);
            AddMapToolTexts(g_camera, g_frameStats);
            glPopMatrix();
            // Every stage and blend has combined texture and light in range:
            // the frame's factor now, before the overlay goes over it.
            BrightenFrame(g_world.FrameBrightness());
            DrawMapMenu();
            AddMessageLines();
            break;
        }
        default:
            item->scale = Vec2(2.0f, 2.0f);
            item->SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
            *item << "Error : cannot load " << g_mapPath << "\n"
                  << "Press Esc or Alt + F4 to exit";
            // Why, below the two lines of double size.
            TextItem& why = *TextMgr::Get().NewItem();
            why.SetPosition(10.0f, 80.0f);
            why.SetColor(Vec4(1.0f, 0.75f, 0.75f, 1.0f));
            why << g_failureLines.c_str();
            DrawMapMenu();
            AddMessageLines();
            break;
    }
    // Only the texts over the map are hidden: the error screen says why
    // there is none. The menu, and the notice that the overlay is hidden
    // (the one message while it is), still show.
    OglMgr::Get().overlay = OverlayShown() || g_appState != kAppRunning || MapMenuOpen() || MessageCount() > 0;
}

void AppFrameEnd() {
    if (TakeScreenshotRequested()) {
        const std::string path = WriteScreenshot(g_mapName, g_viewerOptions.shots);
        ShowMessage(path.empty() ? "no screenshot: see log.txt" : "screenshot saved: " + path);
    }
}

int AppMain(const ViewerOptions& options) {
    WinMgr& win = WinMgr::Get();
    OglMgr& ogl = OglMgr::Get();
    Input& input = Input::Get();

    g_viewerOptions = options;
    g_appState = kAppLoading;
    g_triedOne = false;
    g_startMapFailed = false;
    g_loadFailure.clear();
    ClearMessages();
    // Hidden from the start: not even the load's message.
    HoldMessages(!options.overlay || !options.messages);
    CloseMapMenu();
    ForgetMapList();
    ResetControls();
    win.windowWidth = options.width;
    win.windowHeight = options.height;
    win.startFullscreen = options.fullscreen;
    win.bindFile = options.binds.empty() ? "conf/binds.txt" : options.binds;
    win.SetTitle(AppTitle().c_str());
    ogl.frameCallback = AppFrame;
    ogl.initCallback = AppInit;
    ogl.frameEndCallback = AppFrameEnd;
    ogl.charCallback = MapMenuChar;
    input.SetMouseType(0);
    const bool ran = win.WinMain(nullptr, nullptr, options.map.c_str(), 1);
    ogl.frameEndCallback = nullptr;
    ogl.charCallback = nullptr;
    CloseMapMenu();
    if (ran) return g_startMapFailed ? 1 : 0;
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
        // A null argument adds nothing but keeps its separating space. Nothing is quoted, so
        // blanks inside an argument look the same as those between arguments.
        tail += argv[i] ? argv[i] : "";
    }
    return tail;
}
