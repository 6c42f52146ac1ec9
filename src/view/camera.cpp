// Camera turning, walking and flying, and its view matrix.
#include "view/camera.h"

#include <cmath>
#include <limits>

#include "view/input.h"

namespace {

constexpr float kDiagonalFactor = 0.7f;

}  // namespace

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
    float step = t * speed;
    const Vec3& mouse = input.mouseMotion;
    const Vec3& prec = input.mousePrecision;

    previousPosition = position;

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

    const Vec3& f = freeFlight ? back : walkBack;
    const Vec3& s = freeFlight ? right : walkRight;
    uint32_t a = input.actions;

    if (!freeFlight && jumpTimer <= 0 && onGround && (a & kActionJump)) {
        jumpTimer = kJumpTime;
        jumping = true;
        onGround = false;
    }
    if (!freeFlight && !onGround) {
        // In the air (the jump frame included) input does not steer: the
        // motion of the last ground frame carries on.
        position = position + step * motion;
        return;
    }

    // Counts down on every ground frame; saturates instead of wrapping after
    // a very long time on the ground.
    int64_t timer = static_cast<int64_t>(jumpTimer) - static_cast<int64_t>(ms);
    jumpTimer =
        timer < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(timer);

    bool forward = a & kActionForward, backward = a & kActionBackward;
    bool strafeLeft = a & kActionStrafeLeft, strafeRight = a & kActionStrafeRight;
    if ((forward || backward) && (strafeLeft || strafeRight)) step = step * kDiagonalFactor;
    Vec3 d(0, 0, 0);
    if (forward)
        d = d - f;
    else if (backward)
        d = d + f;
    if (strafeLeft)
        d = d - s;
    else if (strafeRight)
        d = d + s;
    // Flying, upward and downward move along the vertical of the map,
    // whichever way the view looks; upward wins over downward.
    if (freeFlight) {
        if (a & kActionUpward)
            d = d + Vec3(0, 1, 0);
        else if (a & kActionDownward)
            d = d - Vec3(0, 1, 0);
    }
    motion = d;
    position = position + step * d;
}

Mat4& Camera::GetViewMatrix(Mat4& m) const {
    const Vec3* axes[3] = {&right, &up, &back};
    for (int i = 0; i < 3; ++i) m.SetRow(i, axes[i]->Normalized(), -Dot(*axes[i], position));
    m.SetRow(3, Vec4(0, 0, 0, 1));
    return m;
}
