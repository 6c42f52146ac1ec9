// The tools for map makers as the World draws them: each view mode changes
// the picture where it should and nowhere else, the hidden volumes tint a
// clip brush and a trigger's brush model only while shown, the entity
// markers put their boxes and target lines where the entities stand, and
// none of it allocates in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render_scene.h"
#include "support/alloc_counter.h"
#include "render/map_tools.h"

namespace rendertest {
namespace {

constexpr Rgb kGrey{100, 100, 100};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

class MapToolsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir.Write("textures/grey.tga", SolidTga(kGrey));
        dir.Write("textures/red.tga", SolidTga(kRed));
        dir.Write("textures/white.tga", SolidTga(kWhite));
        dir.Write("scripts/test.shader", "test/scripted\n{\n{\nmap textures/red.tga\n}\n}\n");
    }

    // A room 512 x 512 x 256 lit at a fifth; in view of an eye at (256, 100,
    // 128) facing +y: a box of `middle` ahead in the middle, one of
    // test/missing (bound to nothing) on the left, one of test/scripted on
    // the right; the room's walls of `walls`.
    mapc::MapDesc Scene(const std::string& walls, const std::string& middle) {
        mapc::MapDesc d = Room({0, 0, 0}, {512, 512, 256}, walls, walls);
        d.ambient = 0.2f;
        d.shadows = false;
        auto box = [&d](Vec3 lo, Vec3 hi, const std::string& texture) {
            mapc::BoxBrush b;
            b.min = lo;
            b.max = hi;
            b.texture = texture;
            d.brushes.push_back(b);
        };
        box({216, 400, 88}, {296, 416, 168}, middle);
        box({96, 400, 88}, {156, 416, 148}, "test/missing");
        box({356, 400, 88}, {416, 416, 148}, "test/scripted");
        return d;
    }
    void LookAhead() { Look(FromFile(256, 100, 128)); }

    // Where a World point lands, as a fraction of the window (0, 0
    // bottom-left), through the matrices of the last frame.
    bool Screen(const Vec3& p, float& fx, float& fy) {
        Mat4 view;
        camera.GetViewMatrix(view);
        float projection[16];
        OglMgr::Get().SetPerspective(width_, height_, static_cast<float>(width_) / static_cast<float>(height_));
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        float e[4], c[4];
        for (int r = 0; r < 4; ++r) e[r] = view.m[r] * p.x + view.m[4 + r] * p.y + view.m[8 + r] * p.z + view.m[12 + r];
        for (int r = 0; r < 4; ++r)
            c[r] =
                projection[r] * e[0] + projection[4 + r] * e[1] + projection[8 + r] * e[2] + projection[12 + r] * e[3];
        if (!(c[3] > 0)) return false;
        fx = (c[0] / c[3] + 1) / 2;
        fy = (c[1] / c[3] + 1) / 2;
        return true;
    }
    Rgb PixelAt(const Vec3& p) {
        float fx = 0, fy = 0;
        EXPECT_TRUE(Screen(p, fx, fy));
        return Pixel(fx, fy);
    }
    std::vector<uint8_t> Frame0() {
        Frame(16);
        DropText();
        return ReadPixelsRGBA(0, 0, width_, height_);
    }
};

// The middle box's front face (file y = 400) at a point off both of its
// triangles' diagonals, and its left edge; the two side boxes' centres.
const Vec3 kInside = FromFile(236, 400, 148);
const Vec3 kLeftEdge = FromFile(216, 400, 128);
const Vec3 kMissing = FromFile(126, 400, 118);
const Vec3 kScripted = FromFile(386, 400, 118);

TEST_F(MapToolsTest, WireframeOutlinesTheTrianglesAndLeavesTheRestAlone) {
    ASSERT_TRUE(LoadCompiled(Scene("textures/grey", "textures/red")));
    LookAhead();
    const std::vector<uint8_t> normal = Frame0();
    const Rgb inside = PixelAt(kInside);
    world.Tools().viewMode = ViewMode::kWireframe;
    const std::vector<uint8_t> wire = Frame0();
    ASSERT_EQ(normal.size(), wire.size());
    // Every pixel that changed is the polygons' yellow, and few did.
    size_t changed = 0;
    for (size_t i = 0; i < wire.size(); i += 4) {
        if (wire[i] == normal[i] && wire[i + 1] == normal[i + 1] && wire[i + 2] == normal[i + 2]) continue;
        ++changed;
        ASSERT_GE(wire[i], 252) << "pixel " << i / 4;
        ASSERT_GE(wire[i + 1], 252) << "pixel " << i / 4;
        ASSERT_LE(wire[i + 2], 3) << "pixel " << i / 4;
    }
    EXPECT_GT(changed, 100u);
    EXPECT_LT(changed, wire.size() / 4 / 10);
    ExpectNear(PixelAt(kInside), inside, 0, "inside the face");
    // The face's left edge is outlined within a pixel.
    float fx = 0, fy = 0;
    ASSERT_TRUE(Screen(kLeftEdge, fx, fy));
    bool yellow = false;
    for (int dx = -1; dx <= 1; ++dx) {
        const Rgb p = Pixel(fx + static_cast<float>(dx) / static_cast<float>(width_ - 1), fy);
        yellow = yellow || (p.r >= 252 && p.g >= 252 && p.b <= 3);
    }
    EXPECT_TRUE(yellow) << "no outline at the face's left edge";
}

TEST_F(MapToolsTest, LightMapsTexturesAndBindingsMakeThePictureAgain) {
    // The light maps as they light white walls: the picture of the same
    // room in white.
    ASSERT_TRUE(LoadCompiled(Scene("textures/white", "textures/white")));
    LookAhead();
    Frame(16);
    const Rgb litWall = Pixel(0.5f, 0.9f);
    const Rgb litBox = PixelAt(kInside);
    ASSERT_LT(litWall.r, 250) << "the room should be lit at less than full";

    ASSERT_TRUE(LoadCompiled(Scene("textures/grey", "textures/red")));
    LookAhead();
    Frame(16);
    const Rgb sky = Pixel(0.5f, 0.9f);
    ASSERT_NE(sky.r, litWall.r);

    struct Case {
        ViewMode mode;
        Rgb wall, box, missing, scripted;
    };
    const Case cases[] = {
        {ViewMode::kLightmaps, litWall, litBox, litBox, litBox},
        {ViewMode::kTextures, kGrey, kRed, kWhite, kRed},
        // Tinted: an image blue, a script green, nothing red.
        {ViewMode::kBindings, {30, 60, 100}, {60, 0, 0}, {255, 0, 0}, {60, 0, 0}},
    };
    for (const Case& c : cases) {
        world.Tools().viewMode = c.mode;
        Frame(16);
        const std::string mode = ViewModeName(c.mode);
        ExpectNear(Pixel(0.5f, 0.9f), c.wall, 3, mode + ": wall");
        ExpectNear(PixelAt(kInside), c.box, 3, mode + ": box of an image");
        ExpectNear(PixelAt(kMissing), c.missing, 3, mode + ": box bound to nothing");
        ExpectNear(PixelAt(kScripted), c.scripted, 3, mode + ": box of a script");
    }
    world.Tools().viewMode = ViewMode::kNormal;
    Frame(16);
    ExpectNear(Pixel(0.5f, 0.9f), sky, 0, "normal again");
}

// A player clip in front of the eye: solid, with no face of its own.
mapc::BoxBrush PlayerClip() {
    mapc::BoxBrush clip;
    clip.min = {120, 250, 60};
    clip.max = {180, 260, 120};
    clip.texture = "test/clip";
    clip.contents = kContentsPlayerClip;
    clip.surfaceFlags = mapc::kSurfNoFaces;
    return clip;
}

TEST_F(MapToolsTest, HiddenVolumesTintClipsAndTriggersOnlyWhileShown) {
    mapc::MapDesc d = Scene("textures/grey", "textures/grey");
    d.brushes.push_back(PlayerClip());
    mapc::BrushModel trigger;
    trigger.name = "zone";
    mapc::BoxBrush zone = PlayerClip();
    zone.min = {330, 250, 60};
    zone.max = {390, 260, 120};
    zone.texture = "test/trigger";
    zone.contents = 0x40000000;
    trigger.brushes.push_back(zone);
    d.models.push_back(trigger);
    d.entities.push_back({{{"classname", "trigger_once"}, {"model", "zone"}}});
    ASSERT_TRUE(LoadCompiled(d));
    LookAhead();
    const Vec3 clipAt = FromFile(150, 250, 90), zoneAt = FromFile(360, 250, 90);
    Frame(16);
    const Rgb clipBehind = PixelAt(clipAt), zoneBehind = PixelAt(zoneAt);

    world.Tools().hiddenVolumes = true;
    Frame(16);
    // Two translucent sides over what is behind.
    auto twice = [](Rgb behind, Rgb tint) {
        constexpr float a = 0.35f;
        auto mix = [](float t, float b) { return a * t + (1 - a) * (a * t + (1 - a) * b); };
        return Rgb{int(std::lround(mix(float(tint.r), float(behind.r)))),
                   int(std::lround(mix(float(tint.g), float(behind.g)))),
                   int(std::lround(mix(float(tint.b), float(behind.b))))};
    };
    ExpectNear(PixelAt(clipAt), twice(clipBehind, {255, 0, 255}), 4, "player clip");
    ExpectNear(PixelAt(zoneAt), twice(zoneBehind, {0, 255, 0}), 4, "trigger");

    world.Tools().hiddenVolumes = false;
    Frame(16);
    ExpectNear(PixelAt(clipAt), clipBehind, 0, "player clip hidden");
    ExpectNear(PixelAt(zoneAt), zoneBehind, 0, "trigger hidden");
}

TEST_F(MapToolsTest, EntityMarkersStandAtTheirEntitiesWithTheirTargetLines) {
    mapc::MapDesc d = Scene("textures/grey", "textures/grey");
    d.entities.push_back({{{"classname", "target_relay"}, {"origin", "150 300 200"}, {"target", "goal"}}});
    d.entities.push_back({{{"classname", "target_position"}, {"origin", "360 300 200"}, {"targetname", "goal"}}});
    ASSERT_TRUE(LoadCompiled(d));
    ASSERT_EQ(world.level().entities.links.size(), 1u);
    LookAhead();
    const Vec3 from = FromFile(150, 300, 200), to = FromFile(360, 300, 200), middle = (from + to) * 0.5f;
    Frame(16);
    const Rgb wall = PixelAt(from);

    world.Tools().entityMarkers = true;
    Frame(16);
    ExpectNear(PixelAt(from), {255, 128, 0}, 3, "the relay's box");
    ExpectNear(PixelAt(to), {255, 128, 0}, 3, "the position's box");
    float fx = 0, fy = 0;
    ASSERT_TRUE(Screen(middle, fx, fy));
    bool line = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const Rgb p = Pixel(fx, fy + static_cast<float>(dy) / static_cast<float>(height_ - 1));
        line = line || (p.r >= 252 && p.g >= 252 && p.b <= 3);
    }
    EXPECT_TRUE(line) << "no target line between the two";
    // The crosshair's ray meets the nearest box.
    const Vec3 eye = camera.position;
    const Vec3 toTarget = (to - eye) * (1.0f / (to - eye).Length());
    const int32_t picked = PickEntityMarker(world.level().entities, eye, toTarget);
    ASSERT_GE(picked, 0);
    EXPECT_EQ(world.level().entities.points[static_cast<size_t>(picked)].classname, "target_position");
    EXPECT_EQ(PickEntityMarker(world.level().entities, eye, Vec3(0, -1, 0)), -1);

    world.Tools().entityMarkers = false;
    Frame(16);
    ExpectNear(PixelAt(from), wall, 0, "markers off");
}

TEST_F(MapToolsTest, FramesWithEveryToolAllocateNothing) {
    mapc::MapDesc d = Scene("textures/grey", "test/scripted");
    d.brushes.push_back(PlayerClip());
    d.entities.push_back({{{"classname", "target_relay"}, {"origin", "150 300 200"}, {"target", "goal"}}});
    d.entities.push_back({{{"classname", "target_position"}, {"origin", "360 300 200"}, {"targetname", "goal"}}});
    ASSERT_TRUE(LoadCompiled(d));
    LookAhead();
    world.Tools().hiddenVolumes = world.Tools().entityMarkers = true;
    // The first frame makes the volumes' polygons.
    Frame(16);
    TextMgr::Get().Render(16);
    IgnoreDriverAllocations(true);
    const long before = AllocationCount();
    for (int i = 0; i < 3 * kViewModeCount; ++i) {
        world.Tools().viewMode = static_cast<ViewMode>(i % kViewModeCount);
        Frame(16);
        TextMgr::Get().Render(16);
    }
    const long made = AllocationCount() - before;
    IgnoreDriverAllocations(false);
    EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace rendertest
