// The player's steering by the input, the one step of the movement that
// reads the view: it moves the body's position by this frame's movement
// actions along the camera's axes: flying along the view
// (camera.freeFlight), walking along its horizontal axes. A walker on the
// ground may start a jump; in the air the motion of the last ground frame
// carries on. ms: the frame time in milliseconds. The sweep through the map
// follows (World::MoveCamera).
#pragma once

#include <cstdint>

struct PlayerBody;
class Input;
class Camera;

void SteerBody(PlayerBody& body, uint32_t ms, const Input& input, const Camera& view);
