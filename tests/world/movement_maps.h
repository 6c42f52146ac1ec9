// Small maps for the movement tests, built with the map compiler and loaded
// into a World, and a driver that runs frames the way the application does:
// the body is steered by the input along the camera's axes, then the World
// corrects it.
//
// Boxes are given in the World's frame (y up) and converted to the map
// file's frame (z up) for the compiler: a World point (x, y, z) is the file
// point (x, -z, y).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "mapc/compiler.h"
#include "support/box_brushes.h"
#include "materials/material.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "view/camera.h"
#include "collision/player_body.h"
#include "world/player_steer.h"
#include "view/input.h"
#include "collision/trace.h"
#include "world/world.h"

namespace movetest {

constexpr float kDt16 = 0.016f;

using boxscene::Box;
using boxscene::Floor;
using boxscene::Text;

// True when the box of an eye at p overlaps the inside of a solid brush:
// every side of the brush has the box's deepest corner strictly behind it.
// The check is written from the brush records, apart from the trace.
inline bool InsideSolid(const World& w, const Vec3& p, int32_t* which = nullptr) {
    for (int32_t b = 0; b < Count(w.level().brushes); ++b) {
        const Brush& br = w.level().brushes[b];
        if (br.texture < 0 || br.texture >= w.materials().materialCount ||
            !(w.materials().materials[br.texture].contents & 1))
            continue;
        if (br.brushSideCount <= 0) continue;
        bool inside = true;
        for (int32_t s = br.brushSide; s < br.brushSide + br.brushSideCount && inside; ++s) {
            const Plane& pl = w.level().planes[w.level().brushSides[s].plane];
            Vec3 corner(pl.x >= 0 ? -20.0f : 20.0f, pl.y >= 0 ? -45.0f : 45.0f, pl.z >= 0 ? -20.0f : 20.0f);
            if (!(pl.PlaneValue(p + corner) < 0)) inside = false;
        }
        if (inside) {
            if (which) *which = b;
            return true;
        }
    }
    return false;
}

// A scene: a temp dir (also the working directory, so the log and the
// textures the map names stay in it), a World, a walking camera and the
// input that drives it.
class Scene {
public:
    Scene() = default;

    // Compiles the brushes (with a player start at start), writes the map
    // and loads it. The camera is put at start.
    ::testing::AssertionResult Build(const std::vector<mapc::BoxBrush>& brushes, Vec3 start) {
        if (!EnsureGlContext()) return ::testing::AssertionFailure() << "no OpenGL context";
        mapc::MapDesc desc;
        desc.brushes = brushes;
        mapc::Entity player;
        // File frame: (x, -z, y).
        player.keys = {{"classname", "info_player_start"},
                       {"origin", std::to_string(int(start.x)) + " " + std::to_string(int(-start.z)) + " " +
                                      std::to_string(int(start.y))}};
        desc.entities.push_back(player);
        try {
            mapc::BspFile file = mapc::Compile(desc);
            std::filesystem::create_directories(dir.Path() + "/map");
            if (!file.WriteFile(dir.Path() + "/map/test.bsp"))
                return ::testing::AssertionFailure() << "cannot write the map";
        } catch (const ErrMsg& e) {
            return ::testing::AssertionFailure() << "compile: " << e.Message();
        }
        if (!world.Load("map/test.bsp")) return ::testing::AssertionFailure() << "World::Load failed";
        Place(start);
        return ::testing::AssertionSuccess();
    }

    // Writes a map made record by record and loads it; the camera is put at
    // start.
    ::testing::AssertionResult Load(const mapc::BspFile& file, Vec3 start) {
        if (!EnsureGlContext()) return ::testing::AssertionFailure() << "no OpenGL context";
        if (!file.WriteFile(dir.Path() + "/m.bsp")) return ::testing::AssertionFailure() << "cannot write the map";
        if (!world.Load("m.bsp")) return ::testing::AssertionFailure() << "World::Load failed";
        Place(start);
        return ::testing::AssertionSuccess();
    }

    void Place(Vec3 p, float yaw = 0) {
        camera.freeFlight = false;
        camera.SetAngles(0, yaw, 0);
        camera.SetPosition(p);
        body.position = p;
        body.previousPosition = p;
        camera.UpdateVectors();
    }

    // One frame: the camera turns and steers the body, the World corrects
    // it, and the camera is given its position.
    void Frame(uint32_t ms, uint32_t actions = 0) {
        input.actions = actions;
        input.mouseMotion = Vec3(0, 0, 0);
        camera.Update(ms, input, 800, 600);
        SteerBody(body, ms, input, camera);
        world.MoveCamera(body, ms);
        camera.SetPosition(body.position);
    }

    // Frames until the body has made contact with a floor, at most n.
    bool Settle(uint32_t ms = 16, int n = 400) {
        for (int i = 0; i < n; ++i) {
            Frame(ms);
            if (body.onGround) return true;
        }
        return false;
    }

    TempDir dir;
    World world;
    Camera camera;
    PlayerBody body;
    Input input;
};

}  // namespace movetest
