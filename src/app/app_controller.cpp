// The application controller: map choice, per-frame state machine, entry.
#include "app/app_controller.h"

#include <GL/gl.h>

#include <cstring>

#include "core/log.h"
#include "core/random.h"
#include "engine/win_mgr.h"
#include "engine/ogl_mgr.h"
#include "platform/platform.h"
#include "text/text_mgr.h"
#include "view/input.h"

char g_mapPath[256] = "map/T8dm6.bsp";
int32_t g_appState = kAppLoading;
World g_world;
Camera g_camera;

namespace {
const char* const kHomePage = "https://orvanta.example.org";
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

    g_camera.freeFlight = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    OglMgr::Get().fov = 75.0f;
    return true;
}

void AppFrame(uint32_t ms) {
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
                g_world.PlaceCamera(g_camera);
            }
            break;
        }
        case kAppRunning: {
            *item << "Press Esc or Alt + F4 to exit \"" << g_world.worldspawn.message << "\"";
            glPushMatrix();
            g_world.MoveCamera(g_camera, ms);
            Mat4 view;
            glLoadMatrixf(g_camera.GetViewMatrix(view).m);
            g_world.Render(ms, g_camera.position, WinMgr::Get().fpsCounter.fps);
            glPopMatrix();
            break;
        }
        default:
            item->scale = Vec2(2.0f, 2.0f);
            item->SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
            *item << "Error : cannot load " << g_mapPath << "\n" << "Press Esc or Alt + F4 to exit";
            break;
    }
}

int AppMain(const char* cmdLine) {
    WinMgr& win = WinMgr::Get();
    OglMgr& ogl = OglMgr::Get();
    Input& input = Input::Get();

    win.SetTitle(AppTitle().c_str());
    ogl.frameCallback = AppFrame;
    ogl.initCallback = AppInit;
    input.SetMouseType(0);
    return win.WinMain(nullptr, nullptr, cmdLine ? cmdLine : "", 1) ? 1 : 0;
}

std::string CommandLineTail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc && argv; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i] ? argv[i] : "";
    }
    return tail;
}
