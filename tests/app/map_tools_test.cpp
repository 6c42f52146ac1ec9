// The tools for map makers through the viewer's frames: their keys in the
// shipped bindings, the view mode key going round the modes and naming
// each, the switches of the volumes and markers, the classnames above the
// markers and the panel of the one under the crosshair, and the frame
// information.
#include "app/map_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/app_state_reset.h"
#include "app/viewer_controls.h"
#include "engine/win_mgr.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "world/small_map.h"

namespace hl = plat::headless;

namespace {

const char* const kEntities =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n\"angle\" \"0\"\n}\n"
    "{\n\"classname\" \"target_position\"\n\"origin\" \"200 0 109\"\n\"targetname\" \"goal\"\n}\n"
    "{\n\"classname\" \"target_relay\"\n\"origin\" \"200 60 109\"\n\"target\" \"goal\"\n}\n";

class MapToolKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        hl::Reset();
        mapc::BspFile map = maptest::SmallMap();
        map.SetEntities(kEntities);
        ASSERT_TRUE(map.WriteFile("m.bsp"));
        g_viewerOptions = ViewerOptions{};
        g_viewerOptions.spawn = 1;
        ResetControls();
        Input::Get().actions = 0;
        g_camera = Camera{};
        g_player = PlayerBody{};
        g_world.MutableLevel().spawnPoints.clear();
        ASSERT_TRUE(AppInit("m.bsp"));
        g_appState = kAppLoading;
        Frame();
        ASSERT_EQ(g_appState, kAppRunning);
        Press(kActionFly);  // the eye stays where it is put
    }
    void TearDown() override { ResetAppState(); }

    // One frame with these actions held; the texts it queued.
    std::vector<std::string> Frame(uint32_t actions = 0) {
        Input::Get().actions = actions;
        AppFrame(16);
        AppFrameEnd();
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < TextMgr::Get().ItemCount(); ++i)
            texts.emplace_back(TextMgr::Get().Item(i).text.View());
        TextMgr::Get().Render(16);
        return texts;
    }
    std::vector<std::string> Press(uint32_t action) {
        Frame(action);
        return Frame();
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    TempDir dir;
};

TEST_F(MapToolKeys, TheShippedBindingsHaveAKeyForEachTool) {
    const char* source = std::getenv("ORV_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR not set";
    Input in;
    in.Load((std::string(source) + "/data/conf/binds.txt").c_str());
    for (uint32_t action : {kActionViewMode, kActionHiddenVolumes, kActionEntityMarkers, kActionFrameInfo}) {
        bool bound = false;
        for (uint32_t b : in.keyBindings) bound = bound || b == action;
        EXPECT_TRUE(bound) << "no key for action bit " << action;
    }
}

TEST_F(MapToolKeys, TheViewModeKeyGoesRoundTheModesNamingEach) {
    for (int i = 1; i <= kViewModeCount; ++i) {
        const std::vector<std::string> texts = Press(kActionViewMode);
        const ViewMode mode = static_cast<ViewMode>(i % kViewModeCount);
        EXPECT_EQ(g_world.Tools().viewMode, mode);
        EXPECT_TRUE(Has(texts, ViewModeName(mode))) << ViewModeName(mode);
    }
    // Named for a few seconds, then gone.
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts = Frame();
    EXPECT_FALSE(Has(texts, ViewModeName(ViewMode::kNormal)));
    // A held key acts once.
    for (int i = 0; i < 5; ++i) Frame(kActionViewMode);
    EXPECT_EQ(g_world.Tools().viewMode, ViewMode::kWireframe);
}

TEST_F(MapToolKeys, MarkersShowClassnamesAndThePanelOfTheOneAimedAt) {
    EXPECT_TRUE(Has(Press(kActionHiddenVolumes), "hidden volumes"));
    EXPECT_TRUE(g_world.Tools().hiddenVolumes);
    EXPECT_FALSE(Has(Frame(), "target_position"));
    ASSERT_EQ(g_world.level().entities.points.size(), 3u);  // the start and the two targets
    EXPECT_EQ(g_world.level().entities.links.size(), 1u);

    Press(kActionEntityMarkers);
    ASSERT_TRUE(g_world.Tools().entityMarkers);
    // The eye level with the target straight ahead (file +x).
    g_world.PlaceCameraAt(g_camera, 0);
    g_player.position = Vec3(0, 109, 0);  // the frame gives the camera its eye
    const std::vector<std::string> texts = Frame();
    EXPECT_TRUE(Has(texts, "target_position"));
    EXPECT_TRUE(Has(texts, "target_relay"));
    EXPECT_TRUE(Has(texts, "classname : target_position\norigin : 200 0 109\ntargetname : goal\n"));

    Press(kActionEntityMarkers);
    EXPECT_FALSE(Has(Frame(), "target_position"));
}

TEST_F(MapToolKeys, FrameInformationNamesTheLeafClusterAndCounts) {
    EXPECT_FALSE(Has(Frame(), "clusters seen"));
    Press(kActionFrameInfo);
    g_player.position = Vec3(0, 109, 0);  // the frame gives the camera its eye
    const std::vector<std::string> texts = Frame();
    const int leaf = g_world.FindLeaf(g_camera.position);
    ASSERT_GE(leaf, 0);
    const std::string where = "leaf " + std::to_string(leaf) + "   cluster " +
                              std::to_string(g_world.level().leafs[leaf].cluster) + "   clusters seen";
    EXPECT_TRUE(Has(texts, where)) << where;
    EXPECT_TRUE(Has(texts, "faces " + std::to_string(g_frameStats.faces) + "   triangles " +
                               std::to_string(g_frameStats.triangles) + "   draw calls "));
    Press(kActionFrameInfo);
    EXPECT_FALSE(Has(Frame(), "clusters seen"));
}

}  // namespace
