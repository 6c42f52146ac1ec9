// The viewer run as its window runs it, on the headless back-end: the
// program's entry (RunViewer) in a copy of the run-time tree (build/data)
// that is also the working directory, with the keys of its bindings file.
// Steps scheduled at buffer swaps press and release keys, move the mouse
// and read the camera, the frame or the log; the frame clock advances by a
// fixed step per swap, so a key held for n frames is held n steps long. The
// run ends with Esc, given as the window gives it, after the last step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/viewer_controls.h"
#include "app/viewer_main.h"
#include "core/err_msg.h"
#include "core/log.h"
#include "engine/win_mgr.h"
#include "mapc/compiler.h"
#include "mapc/description.h"
#include "platform/headless.h"
#include "support/temp_dir.h"

namespace viewertest {

namespace hl = plat::headless;

inline std::string BuildDir() {
    const char* build = std::getenv("ORV_BUILD_DIR");
    return build ? build : ".";
}

// The eye in the map file's frame (z up): x, y and height.
struct Eye {
    float x, y, z;
};
inline Eye EyeOf(const Camera& c) { return {c.position.x, -c.position.z, c.position.y}; }

class ViewerRun {
public:
    ViewerRun() {
        std::error_code ec;
        std::filesystem::copy(BuildDir() + "/data", dir_.Path(), std::filesystem::copy_options::recursive, ec);
        copied_ = !ec && std::filesystem::exists("conf/binds.txt");
        std::filesystem::remove("log.txt", ec);
    }

    // False (with a test failure) when build/data could not be copied.
    bool Ready() const {
        EXPECT_TRUE(copied_) << "no run-time tree at " << BuildDir() << "/data";
        return copied_;
    }
    const std::string& Tree() const { return dir_.Path(); }
    // Where the run's screenshots go: the user's pictures folder, set to
    // one inside the tree.
    std::string Shots() const { return dir_.Path() + "/pictures/orvanta"; }

    // Compiles a closed hall into `path`: 2048 units square, floor at height
    // 0, walls 256 high, lit from the middle; one player start per "x y angle".
    void WriteHall(const std::string& path, const std::string& message, const std::vector<std::string>& starts) {
        std::string text = "message " + message +
                           "\ncolor 0 0 0\nambient 0.5\nluxel 64\n"
                           "texture textures/base/floor 128 128\ntexture textures/base/wall 128 128\n"
                           "brush -16 -16 -16 2064 2064 0 textures/base/floor\n"
                           "brush -16 -16 256 2064 2064 272 textures/base/wall\n"
                           "brush -16 -16 0 0 2064 256 textures/base/wall\n"
                           "brush 2048 -16 0 2064 2064 256 textures/base/wall\n"
                           "brush 0 -16 0 2048 0 256 textures/base/wall\n"
                           "brush 0 2048 0 2048 2064 256 textures/base/wall\n"
                           "light 1024 1024 200 2000\n";
        for (const std::string& s : starts) {
            std::string x, y, angle;
            std::istringstream(s) >> x >> y >> angle;
            text += "entity info_player_start\n  origin " + x + " " + y + " 1\n  angle " + angle + "\nend\n";
        }
        mapc::MapDesc desc;
        std::string error;
        ASSERT_TRUE(mapc::ParseDescription(text, &desc, &error)) << error;
        try {
            ASSERT_TRUE(mapc::Compile(desc).WriteFile(path));
        } catch (const ErrMsg& e) {
            FAIL() << e.Message();
        }
    }

    // Adds lines to the bindings file of the tree.
    void AddBindings(const std::string& lines) {
        std::ofstream out("conf/binds.txt", std::ios::app);
        out << '\n' << lines << '\n';
    }

    // `step` runs after swap `swap` (1 is the loading text, presented before
    // the load; 2 ends the first frame).
    void At(int swap, std::function<void()> step) { steps_[swap].push_back(std::move(step)); }
    // The key held from the end of swap `from` for `frames` frames.
    void Hold(int from, int frames, plat::Key key) {
        At(from, [key] { hl::SetKey(key, true); });
        At(from + frames, [key] { hl::SetKey(key, false); });
    }
    // Runs the viewer with these arguments (after the program name and the
    // data folder), `frameMs` ms a frame; Esc follows the last step. The
    // program's exit code.
    int Run(const std::vector<std::string>& args, double frameMs = 10.0) {
        // A fresh start of the program: nothing kept from a run before.
        hl::Reset();
        std::strcpy(g_mapPath, "map/T8dm6.bsp");
        g_appState = kAppLoading;
        g_world.Clear();
        g_world.MutableLevel().spawnPoints.clear();
        g_camera = Camera{};
        g_player = PlayerBody{};
        g_spawnIndex = -1;
        ResetControls();
        plat::SetFullscreen(false);
        WinMgr::Get().timer = Timer{};
        WinMgr::Get().fpsCounter = FpsCounter{};
        hl::SetFrameStepMs(frameMs);
        // The user's own files (bindings, screenshots) in the tree, never in
        // the home of whoever runs the tests.
        setenv("XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str(), 1);
        setenv("XDG_PICTURES_DIR", (dir_.Path() + "/pictures").c_str(), 1);
        const int last = steps_.empty() ? 2 : steps_.rbegin()->first;
        hl::SetSwapHook([this, last] {
            const int swap = hl::SwapCount();
            if (auto it = steps_.find(swap); it != steps_.end())
                for (auto& step : it->second) step();
            if (swap == last) hl::PushMessage({plat::MsgType::Char, 27});
            // Should Esc not end it, the run stops all the same.
            if (swap > last + 100) hl::PushMessage({plat::MsgType::Close});
        });
        std::vector<std::string> words = {"orvanta", "--data", dir_.Path()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        const int code = RunViewer(static_cast<int>(argv.size()), argv.data());
        hl::SetSwapHook(nullptr);
        swaps_ = hl::SwapCount();
        return code;
    }
    int Swaps() const { return swaps_; }

    LogCapture log;

private:
    TempDir dir_;
    bool copied_ = false;
    std::map<int, std::vector<std::function<void()>>> steps_;
    int swaps_ = 0;
};

}  // namespace viewertest
