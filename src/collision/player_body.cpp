// The player's body put at a point, at rest.
#include "collision/player_body.h"

void PlayerBody::PlaceAt(const Vec3& p) {
    position = p;
    previousPosition = p;
    velocity = Vec3(0, 0, 0);
    motion = Vec3(0, 0, 0);
    jumping = false;
    onGround = false;
}
