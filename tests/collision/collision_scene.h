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

namespace collisiontest {

inline std::string Text(const Vec3& v) {
    std::ostringstream os;
    os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
    return os.str();
}

// A box of the World's frame (y up) from min to max, as a brush of the map
// compiler (z up).
inline mapc::BoxBrush Box(Vec3 min, Vec3 max, int contents = mapc::kContentsSolid,
                          const std::string& texture = "test/wall") {
    mapc::BoxBrush b;
    b.min = Vec3(min.x, -max.z, min.y);
    b.max = Vec3(max.x, -min.z, max.y);
    b.texture = texture;
    b.contents = contents;
    return b;
}

inline mapc::BoxBrush Floor() { return Box({-1024, -32, -1024}, {1024, 0, 1024}); }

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
