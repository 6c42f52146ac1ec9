// Camera turning and its view matrix.
#include "view/camera.h"

#include <cmath>

#include "view/input.h"

void Camera::UpdateVectors() {
    float sP = std::sin(pitch), cP = std::cos(pitch);
    float sY = std::sin(yaw), cY = std::cos(yaw);
    float sR = std::sin(roll), cR = std::cos(roll);
    back.Set(-sY * cP, sP, cP * cY);
    up.Set(sP * sY * cR + sR * cY, cR * cP, sR * sY - sP * cR * cY);
    if (!freeFlight) {  // in free flight the walking axes keep their last values
        walkRight.Set(cY, 0, sY);
        walkBack.Set(-sY, 0, cY);
    }
    right = Cross(up, back);
}

void Camera::Update(uint32_t ms, const Input& input, int clientWidth, int clientHeight) {
    float t = static_cast<float>(ms);
    const Vec3& mouse = input.mouseMotion;
    const Vec3& prec = input.mousePrecision;

    // The turn follows the mouse motion alone: the same hand movement turns
    // the view as far at any frame rate, and a long frame does not spin it.
    // The precisions of the binding file were tuned for a turn that also grew
    // with the frame time; kMouseFrameMs keeps their meaning at the frame
    // time they were tuned at. Without a known client size there is nothing
    // to scale by: no turn (a division by zero would leave the angles
    // infinite or not a number for good).
    float dPitch = clientHeight > 0 ? mouse.y / static_cast<float>(clientHeight) * kMouseFrameMs * prec.y * kPi : 0.0f;
    float dYaw = clientWidth > 0 ? mouse.x / static_cast<float>(clientWidth) * kMouseFrameMs * prec.x * kPi : 0.0f;
    // The turn keys turn at their rate per second: by the frame time.
    const int turn = ((input.actions & kActionTurnRight) ? 1 : 0) - ((input.actions & kActionTurnLeft) ? 1 : 0);
    dYaw += static_cast<float>(turn) * input.turnRate * (kPi / 180.0f) * t * 0.001f;
    pitch = Clamp(pitch + dPitch, -kPitchLimit, kPitchLimit);
    yaw = yaw + dYaw;
    UpdateVectors();
}

Mat4& Camera::GetViewMatrix(Mat4& m) const {
    const Vec3* axes[3] = {&right, &up, &back};
    for (int i = 0; i < 3; ++i) m.SetRow(i, axes[i]->Normalized(), -Dot(*axes[i], position));
    m.SetRow(3, Vec4(0, 0, 0, 1));
    return m;
}
