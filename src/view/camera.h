// Camera: the viewer's eye, the view alone. Each frame it turns with the
// mouse and the turn keys; its axes steer the player's body, whose position
// it is then given as the eye; the view matrix finally becomes the modelview
// matrix.
//
// Angles are radians: positive pitch looks down, positive yaw turns right.
// The camera looks along -back. Nothing here allocates.
#pragma once

#include <cstdint>

#include "core/math.h"

class Input;

class Camera {
public:
    // Turns the camera by this frame's mouse motion (scaled by the client
    // size of the window, not by the frame time) and its turn keys (by ms,
    // the frame time in milliseconds). A client width or height of 0 or less
    // (no size known yet) turns nothing about that axis.
    void Update(uint32_t ms, const Input& input, int clientWidth, int clientHeight);
    // Recomputes back, up, right (and, when walking, the horizontal axes)
    // from the angles.
    void UpdateVectors();
    // Fills m with the view matrix (world to eye) and returns it.
    Mat4& GetViewMatrix(Mat4& m) const;
    void SetPosition(const Vec3& p) { position = p; }
    // The axes follow at the next Update.
    void SetAngles(float pitchAngle, float yawAngle, float rollAngle) {
        pitch = pitchAngle;
        yaw = yawAngle;
        roll = rollAngle;
    }

    static constexpr float kPitchLimit = 1.1f;  // about 63 degrees up or down
    // The turn of a frame is motion / client size x kMouseFrameMs x
    // precision x pi: the mouse precisions keep the meaning they had when
    // the turn was also multiplied by the frame time, at 16 ms a frame.
    static constexpr float kMouseFrameMs = 16.0f;

    // ---- members, in declaration order
    Vec3 position{0, 0, 0};  // the eye, as it is given (SetPosition)
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    Vec3 back{0, 0, 1};
    float pitch = 0;
    float yaw = 0;            // never wrapped
    float roll = 0;           // only set by SetAngles
    Vec3 walkBack{0, 0, 0};   // horizontal back axis, used when walking
    Vec3 walkRight{0, 0, 0};  // horizontal right axis, used when walking
    bool freeFlight = true;   // fly along the view axes; false: walk
};
