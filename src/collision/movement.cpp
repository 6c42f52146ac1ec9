// Movement: each frame the player's box is swept from the body's previous
// position to its new one (plus the vertical motion of gravity and jumps)
// through the map's solid brushes (Collision::Trace, trace.cpp). Where it hits a
// wall it first tries to step up onto it, then slides along what it hit; a
// floor puts the body on the ground, a ceiling stops a jump. The sliding
// loop of a frame is bounded. Nothing allocates.
#include <cmath>

#include "collision/collision.h"
#include "collision/player_body.h"
#include "collision/trace.h"

namespace {

constexpr float kEps = Collision::kContactEpsilon;

// How a contact is read from the y component of its normal. A wall is
// nearly vertical: the box may step up onto it. A floor faces up steeply
// enough to stand on: the camera is on the ground (a slope of 60 degrees,
// whose normal has y = 0.5, is not one, and what lies between a wall and a
// floor is slid along without stepping). A ceiling faces straight down,
// within the contact epsilon.
constexpr float kWallMaxNormalY = 0.4f;
constexpr float kFloorMinNormalY = 0.5f;
constexpr float kCeilingNormalY = -1.0f;

bool IsWall(const Vec3& normal) { return normal.y >= -kWallMaxNormalY && normal.y <= kWallMaxNormalY; }
bool IsFloor(const Vec3& normal) { return normal.y > kFloorMinNormalY; }
bool IsCeiling(const Vec3& normal) { return normal.y >= kCeilingNormalY - kEps && normal.y <= kCeilingNormalY + kEps; }

// A fraction the slide loop still works with: a contact along the segment
// (or the 1.0 a slide or step leaves behind). Traces that hit nothing keep
// the 2.0 they started with.
bool IsContact(float fraction) { return fraction <= Collision::kSlideFactor && fraction >= -kEps; }

// A trace from a fresh fraction that hit something on its segment.
bool Blocked(const TraceResult& r) { return r.fraction >= 0 && r.fraction <= 1; }

// The part of one frame's movement being worked on.
struct Motion {
    Vec3 start, end;
    Vec3 box;             // half the size of the body's box
    bool moving = false;  // the camera moved itself this frame
    bool onGround = false;
    // Not reset between iterations: an iteration that hits nothing keeps
    // the fraction and normal of the last contact.
    TraceResult trace{2.0f, Vec3(0, 0, 0)};
};

// Step up onto a wall: the first of the step heights at which the box
// fits above the start and then gets further along the motion than it
// did. True when the motion was raised.
bool TryStepUp(const Collision& w, Motion& m) {
    if (!IsWall(m.trace.normal) || !(m.trace.fraction > kEps) || !m.moving) return false;
    for (float h : Collision::kStepHeights) {
        TraceResult clearance{2.0f, Vec3(0, 0, 0)};
        w.Trace(m.start + Vec3(0, -kEps, 0), m.start + Vec3(0, h, 0), clearance, m.box);
        if (Blocked(clearance)) return false;  // something is above

        TraceResult raised{1.0f, Vec3(0, 0, 0)};
        w.Trace(m.start + Vec3(0, h, 0), m.end + Vec3(0, h, 0), raised, m.box);
        if (raised.fraction > m.trace.fraction) {
            m.start.y += h;
            m.end.y += h;
            m.trace.fraction = 1.0f;
            return true;
        }
    }
    return false;
}

// Slide along what was hit: the rest of the motion, projected onto the
// contact plane with a little extra push away from it, from a point just
// behind the contact.
void Slide(const Collision& w, Motion& m) {
    const Vec3 hit = m.start + m.trace.fraction * (m.end - m.start);
    const Vec3 remainder = ProjectOnPlane(hit, m.end, Collision::kSlideFactor * m.trace.normal);
    // The slide restarts a little behind the contact point. That short move
    // is traced too: for a long remainder (a long frame) it would otherwise
    // carry the box through whatever lies behind it.
    Vec3 restart = hit - remainder * (1.0f / 32);
    TraceResult back{2.0f, Vec3(0, 0, 0)};
    w.Trace(hit, restart, back, m.box);
    if (Blocked(back)) restart = hit + back.fraction * (restart - hit);
    m.start = restart;
    m.end = m.start + remainder;
    m.trace.fraction = 1.0f;
}

// Too short to slide on, but still traced: an untraced last bit could carry
// the box onto a surface it is close to, and a box that touches a brush
// counts as inside it next frame.
void FinishShortMotion(const Collision& w, Motion& m) {
    if (!((m.end - m.start).Length() > 0)) return;
    TraceResult last{2.0f, Vec3(0, 0, 0)};
    w.Trace(m.start, m.end, last, m.box);
    if (Blocked(last)) m.end = m.start + last.fraction * (m.end - m.start);
}

}  // namespace

Vec3 Collision::BoxExtents(const PlayerBody& body) {
    return body.crouched ? Vec3(kPlayerExtents.x, kCrouchExtentY, kPlayerExtents.z) : kPlayerExtents;
}

void Collision::MoveCamera(PlayerBody& body, uint32_t frameTime) const {
    const float dt = static_cast<float>(frameTime) * 0.001f;

    Vec3 start = body.previousPosition;
    Vec3 end = body.position;
    const bool moving = !ApproxEqual(start, end);
    bool onGround = false;
    if (body.jumping) {
        body.velocity = Vec3(0, kJumpSpeed, 0);
        body.jumping = false;
        end.y = start.y;  // a jump replaces the input's vertical motion
    }
    // This frame moves with the velocity of the previous one; gravity changes
    // it only afterwards.
    end = end + dt * body.velocity;

    if (Count(level_.nodes) > 0) SweepCamera(body, start, end, moving, onGround);

    body.onGround = onGround;
    if (onGround)
        body.velocity = Vec3(0, 0, 0);
    else
        body.velocity = body.velocity + dt * body.gravity;
    body.position = end;
}

void Collision::SweepCamera(PlayerBody& body, Vec3& start, Vec3& end, bool moving, bool& onGround) const {
    Motion m;
    m.start = start;
    m.end = end;
    m.box = BoxExtents(body);
    m.moving = moving;
    for (int iteration = 0;; ++iteration) {
        if (iteration == kMaxSlideIterations) {
            // Still sliding: stay at the last point a trace reached.
            m.end = m.start;
            break;
        }
        Trace(m.start, m.end, m.trace, m.box);
        if (!IsContact(m.trace.fraction)) break;

        if (!TryStepUp(*this, m)) {
            Slide(*this, m);
            if (IsFloor(m.trace.normal)) {
                m.onGround = true;
            } else if (IsCeiling(m.trace.normal) && !m.onGround) {
                body.velocity = Vec3(0, 0, 0);
            }
        }
        if (!((m.end - m.start).Length() > kEps)) {
            FinishShortMotion(*this, m);
            break;
        }
    }
    start = m.start;
    end = m.end;
    onGround = m.onGround;
}

bool Collision::SetCrouched(PlayerBody& body, bool crouch) const {
    const float drop = kPlayerExtents.y - kCrouchExtentY;
    if (crouch == body.crouched) return body.crouched;
    if (crouch) {
        body.crouched = true;
        body.position.y -= drop;
        body.previousPosition.y -= drop;
        return true;
    }
    // The crouched box swept up by twice the drop covers exactly the space
    // the standing box takes: it stands up only when nothing is in the way.
    TraceResult room;
    Trace(body.position, body.position + Vec3(0, 2 * drop, 0), room, BoxExtents(body));
    if (room.fraction < 1.0f) return true;
    body.crouched = false;
    body.position.y += drop;
    body.previousPosition.y += drop;
    return false;
}
