// capture: renders a map without a screen and writes a frame as a PNG.
//
//   orv_capture [--data DIR] [--game DIR] [--frames N] [--ms MS] [--pos X Y Z]
//               [--angles PITCH YAW] [--spawn N] [--fov DEGREES]
//               [--size WxH] [--brightness F] [--no-overlay] MAP OUT.png
//
// The viewer itself runs, on the headless back-end: the application
// controller's entry (title, callbacks, engine shell, main loop), so the
// frame is exactly what the viewer's window would show, brightened by the
// frame's factor (--brightness), overlay included unless --no-overlay.
// The game data are those of the viewer (app/game_options.h): the data
// folder DIR (the run-time tree; the working directory without --data),
// with the game folder of --game in front of it. The first frame loads MAP
// as the viewer takes it (a path on disk relative to the data folder, a name
// of the game data such as maps/x.bsp, or a bare name x for maps/x.bsp);
// then N frames of MS milliseconds each run (the
// frame clock is fixed, so the animation and the frame-rate text are the
// same on every machine) and the last one is written to OUT.png.
//
// The view options are the viewer's own (app/command_line.h): --pos puts
// the viewer at a point of the map file's frame (z up) after the load, in
// place of the player start; --angles sets its pitch (positive looks down)
// and yaw (0 looks along the file's +y axis, positive turns right), in
// degrees; --spawn N starts at the N-th player start. The viewer then walks
// as in the window: it falls to the floor from a point in the air.
//
// Prints the wall-clock time the frames took. Exit code 0 when the map was
// shown, 1 when it failed to load (the error screen is still written) or
// the file could not be written, 2 for bad arguments.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app_controller.h"
#include "app/command_line.h"
#include "app/game_options.h"
#include "image/png_file.h"
#include "platform/headless.h"
#include "capture_all.h"
#include "core/log.h"
#include "preview_worker.h"

namespace {

struct Options {
    ViewerOptions view;
    int frames = 30;
    int ms = 16;
    std::string out;
    PreviewOptions preview;
};

// The command line; false when it cannot be run (the usage is printed).
bool Parse(int argc, char** argv, Options& o, int& exitCode) {
    CommandLine line;
    AddViewOptions(line, o.view);
    line.Add(
        "--frames", "N", "frames to run after the load; the last is written (default 30)",
        [&o](const std::vector<std::string_view>& v) { return ParseWhole(v[0], 1, 100000, o.frames); },
        "a whole number from 1 to 100000");
    line.Add(
        "--ms", "MS", "the frame time of every frame, in milliseconds (default 16)",
        [&o](const std::vector<std::string_view>& v) { return ParseWhole(v[0], 0, 10000, o.ms); },
        "a whole number from 0 to 10000");
    AddPreviewOptions(line, o.preview);
    const std::string usage = line.Usage("orv_capture", "MAP OUT.png") + AllUsage();
    std::vector<std::string> words;
    std::string error;
    switch (line.Parse(argc, argv, words, error)) {
        case CommandLine::Result::Help:
            std::fputs(usage.c_str(), stdout);
            exitCode = 0;
            return false;
        case CommandLine::Result::Version:
            std::printf("orv_capture %s\n", ViewerVersion());
            exitCode = 0;
            return false;
        case CommandLine::Result::Error:
            std::fprintf(stderr, "orv_capture: %s\n%s", error.c_str(), usage.c_str());
            exitCode = 2;
            return false;
        case CommandLine::Result::Run: break;
    }
    if (words.size() != 2 || words[0].empty() || words[1].empty()) {
        std::fprintf(stderr, "orv_capture: give a map and an output file\n%s", usage.c_str());
        exitCode = 2;
        return false;
    }
    o.view.map = words[0];
    o.out = words[1];
    return true;
}

// What the swap hook sees of the run.
struct Run {
    const Options* options = nullptr;
    bool loaded = false;  // the loading frame is over
    int frames = 0;       // frames drawn since
    bool captured = false;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    std::chrono::steady_clock::time_point last;
    double totalMs = 0, minMs = 1e9, maxMs = 0;
    int timed = 0;
};

// Runs after every buffer swap of the viewer's main loop.
void AfterSwap(Run& run) {
    if (run.captured) return;
    // The loading frame presents its message with a swap of its own, while
    // the state is still "loading"; its closing swap sees the load's result.
    if (!run.loaded) {
        if (g_appState == kAppLoading) return;
        run.loaded = true;
        run.last = std::chrono::steady_clock::now();
        // A map that could not be loaded ends the run at once: its reason
        // is on stderr already.
        if (g_appState == kAppError) plat::headless::PushMessage(plat::Message{plat::MsgType::Close});
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - run.last).count();
    run.last = now;
    // The first frame after the load also uploads what it meets first.
    if (run.frames > 0) {
        run.totalMs += ms;
        run.minMs = std::min(run.minMs, ms);
        run.maxMs = std::max(run.maxMs, ms);
        ++run.timed;
    }
    if (++run.frames < run.options->frames) return;
    run.pixels = plat::headless::ReadFramebuffer();
    run.width = plat::headless::ClientWidth();
    run.height = plat::headless::ClientHeight();
    run.captured = true;
    if (g_appState == kAppRunning) WriteLoadedPreview(run.options->preview, run.options->view.map);
    plat::headless::PushMessage(plat::Message{plat::MsgType::Close});
}

}  // namespace

int main(int argc, char** argv) {
    if (WantsAll(argc, argv)) return RunCaptureAll(argc, argv);
    Options options;
    int exitCode = 0;
    if (!Parse(argc, argv, options, exitCode)) return exitCode;
    if (!OpenPreviewLog(options.preview)) {
        std::fprintf(stderr, "orv_capture: cannot enter %s\n", options.preview.dir.c_str());
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path out = std::filesystem::absolute(options.out, ec);
    if (ec) {
        std::fprintf(stderr, "orv_capture: bad output path %s\n", options.out.c_str());
        return 2;
    }
    // The game folder is named from where the tool was started.
    for (std::string& game : options.view.games) game = std::filesystem::absolute(game, ec).string();
    if (!options.view.data.empty() && chdir(options.view.data.c_str()) != 0) {
        std::fprintf(stderr, "orv_capture: cannot enter %s\n", options.view.data.c_str());
        return 2;
    }
    if (!MountGameData(options.view.games)) {
        std::fprintf(stderr, "orv_capture: cannot read the game data (see log.txt)\n");
        return 2;
    }

    Run run;
    run.options = &options;
    plat::headless::Reset();
    plat::headless::SetFrameLimit(0);
    plat::headless::SetFrameStepMs(options.ms);
    plat::headless::SetSwapHook([&run] { AfterSwap(run); });

    options.view.map = ResolveMapName(options.view.map);
    options.view.messages = false;
    {
        LogCapture log;
        AppMain(options.view);
        if (g_appState != kAppRunning) WriteFailedPreview(options.preview, options.view.map, log.Text());
    }
    plat::headless::SetSwapHook(nullptr);

    if (g_startMapFailed) return 1;
    if (!run.captured) {
        std::fprintf(stderr, "orv_capture: the viewer stopped before frame %d (see log.txt)\n", options.frames);
        return 1;
    }
    std::string error;
    if (!WritePng(out.string(), run.pixels, run.width, run.height, &error)) {
        std::fprintf(stderr, "orv_capture: %s\n", error.c_str());
        return 1;
    }
    const bool shown = g_appState == kAppRunning;
    std::printf("%s: %s, %dx%d, frame %d of %d ms\n", out.string().c_str(), shown ? "map shown" : "map failed to load",
                run.width, run.height, run.frames, options.ms);
    if (run.timed > 0)
        std::printf("wall clock per frame: mean %.3f ms, min %.3f ms, max %.3f ms over %d frames\n",
                    run.totalMs / run.timed, run.minMs, run.maxMs, run.timed);
    if (shown) {
        const Vec3& p = g_camera.position;
        std::printf("last frame: %d faces, %d triangles, %d patches; eye at %.6f %.6f %.6f (map file frame)\n",
                    g_frameStats.faces, g_frameStats.triangles, g_frameStats.patches, p.x, -p.z, p.y);
    }
    return shown ? 0 : 1;
}
