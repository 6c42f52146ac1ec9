// The viewer's main loop allocates nothing per frame once the map is loaded:
// the input reading, the frame clock and frame-rate counter, the camera, the
// movement through the brushes, the application's overlay texts, the tree
// walk with its frustum and face sets, the shader stages, deformations, the
// sky and fog, the overlay drawing and the buffer swap. The whole viewer
// runs on the headless back-end over the default map and over a map of
// every shader effect, walking and turning, and every C++ allocation of this
// test program is counted between two buffer swaps, except those the OpenGL
// driver makes for itself: it compiles a shader when a new combination of
// states first comes into view, which the walk may bring about in any frame.
//
// This program counts allocations with the replaced global operator new; it is a test
// executable of its own so that no other test runs with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/alloc_counter.h"
#include "support/effects_map.h"
#include "support/temp_dir.h"

namespace {

// What the viewer's user does during the counted frames: a key held and a
// mouse motion per frame, over a range of them.
struct Step {
    int from, to;   // counted frames [from, to)
    plat::Key key;  // held during them (kKeyNone: none)
    int mouseX;     // motion per frame
};

constexpr Step kSteps[] = {
    {0, 30, plat::kKeyW, 0},        // walk forward
    {30, 50, plat::kKeyD, 12},      // strafe while turning right
    {50, 55, plat::kKeySpace, 0},   // jump
    {55, 80, plat::kKeyW, -20},     // walk on, turning left
    {80, 100, plat::kKeyNone, 30},  // stand and look around
};

// Frame 1 loads the map; the next frames let the driver meet the states of
// the first view (its own first-use allocations are not the viewer's).
constexpr int kWarmUp = 10;
constexpr int kCounted = 100;

// Runs at every buffer swap: notes the allocation count, then sets the
// input of the next frame, or asks the window to close after the last one.
// The hook captures only a pointer to this, so that the back-end's copy of
// it allocates nothing either.
struct Recorder {
    std::vector<long> atSwap;
    Vec3 start;
    float startYaw = 0;

    void OnSwap() {
        // The counted frames start after this swap; in them, what the driver
        // allocates for itself is left out.
        if (atSwap.size() + 1 == static_cast<size_t>(kWarmUp)) IgnoreDriverAllocations(true);
        atSwap.push_back(AllocationCount());
        const int next = static_cast<int>(atSwap.size()) - kWarmUp;  // counted index of the next frame
        if (next == 0) {
            start = g_camera.position;
            startYaw = g_camera.yaw;
        }
        if (next >= kCounted) {
            plat::headless::PushMessage({plat::MsgType::Close});
            return;
        }
        for (const Step& s : kSteps) {
            const bool on = next >= s.from && next < s.to;
            if (s.key) plat::headless::SetKey(s.key, on);
            if (on && s.mouseX) plat::headless::MoveMouse(s.mouseX, 0);
        }
    }
};

// Runs the viewer's main loop on the map of the command line from the
// working directory and checks every counted frame.
void ExpectNoAllocationsInTheMainLoop(const char* map) {
    Recorder recorder;
    recorder.atSwap.reserve(kWarmUp + kCounted + 8);
    plat::headless::Reset();
    plat::headless::SetFrameStepMs(16);
    plat::headless::SetSwapHook([r = &recorder] { r->OnSwap(); });
    g_appState = kAppLoading;
    const int code = AppMain(map);
    IgnoreDriverAllocations(false);
    plat::headless::SetSwapHook(nullptr);

    EXPECT_EQ(code, 0);
    ASSERT_EQ(g_appState, kAppRunning) << "the map did not load";
    const std::vector<long>& atSwap = recorder.atSwap;
    ASSERT_GE(atSwap.size(), static_cast<size_t>(kWarmUp + kCounted));
    for (int i = 0; i < kCounted; ++i) {
        const size_t at = static_cast<size_t>(kWarmUp + i);
        EXPECT_EQ(atSwap[at] - atSwap[at - 1], 0) << "allocations in counted frame " << i;
    }
    // The input reached the camera: it walked and turned.
    EXPECT_GT((g_camera.position - recorder.start).Length(), 50.0f);
    EXPECT_NE(g_camera.yaw, recorder.startYaw);
}

std::filesystem::path DataDir() {
    const char* build = std::getenv("ORV_BUILD_DIR");
    return (build ? std::filesystem::path(build) : std::filesystem::current_path()) / "data";
}

TEST(FrameAllocations, MainLoopOfTheDefaultMap) {
    const std::filesystem::path data = DataDir();
    if (!std::filesystem::exists(data / "map/T8dm6.bsp")) GTEST_SKIP() << "no default map in " << data;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data);
    ExpectNoAllocationsInTheMainLoop("");
    std::filesystem::current_path(previous);
}

// A map with vertex deformations, a sky, fog and the other effects the
// renderer computes each frame, with the default map's fonts and settings.
TEST(FrameAllocations, MainLoopOfAMapWithEveryShaderEffect) {
    const std::filesystem::path data = DataDir();
    if (!std::filesystem::exists(data / "font")) GTEST_SKIP() << "no fonts in " << data;
    TempDir dir;
    std::error_code ec;
    for (const char* folder : {"font", "conf"})
        if (std::filesystem::exists(data / folder))
            std::filesystem::copy(data / folder, folder, std::filesystem::copy_options::recursive, ec);
    const mapc::BspFile file =
        effects::Scene([&dir](const std::string& path, const std::string& bytes) { dir.Write(path, bytes); });
    const mapc::BspFile::Bytes bytes = file.Serialize();
    dir.Write("map/fx.bsp", std::string(bytes.begin(), bytes.end()));
    ExpectNoAllocationsInTheMainLoop("map/fx.bsp");
}

}  // namespace
