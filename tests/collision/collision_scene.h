// A compiled map of boxes read into a level alone, with the collision over
// it and a body to move: the traces and the movement without the World and
// without an OpenGL context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "collision/collision.h"
#include "collision/player_body.h"
#include "collision/trace.h"
#include "core/err_msg.h"
#include "level/level.h"
#include "mapc/compiler.h"
#include "support/box_brushes.h"

namespace collisiontest {

using boxscene::Box;
using boxscene::Floor;
using boxscene::Text;

class Scene {
public:
    ::testing::AssertionResult Build(const std::vector<mapc::BoxBrush>& brushes, Vec3 start) {
        mapc::MapDesc desc;
        desc.brushes = brushes;
        mapc::Entity player;
        player.keys = {{"classname", "info_player_start"},
                       {"origin", std::to_string(int(start.x)) + " " + std::to_string(int(-start.z)) + " " +
                                      std::to_string(int(start.y))}};
        desc.entities.push_back(player);
        std::vector<uint8_t> bytes;
        try {
            bytes = mapc::Compile(desc).Serialize();
        } catch (const ErrMsg& e) {
            return ::testing::AssertionFailure() << "compile: " << e.Message();
        }
        if (!level.Load(bytes.data(), bytes.size())) return ::testing::AssertionFailure() << "Level::Load failed";
        collision.Prepare();
        body.PlaceAt(start);
        return ::testing::AssertionSuccess();
    }

    // One frame of a walker going along the motion (units per millisecond)
    // for ms milliseconds.
    void Frame(uint32_t ms, Vec3 motion) {
        body.previousPosition = body.position;
        body.position = body.position + motion * static_cast<float>(ms);
        collision.MoveCamera(body, ms);
    }

    Level level;
    Collision collision{level};
    PlayerBody body;
};

}  // namespace collisiontest
