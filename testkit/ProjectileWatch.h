#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

class CWorldEntity;

namespace testkit {

// One projectile the game has in flight, read from its record and object.
struct ProjectileInFlight {
    int32_t record;
    int32_t type;
    const CWorldEntity* shooter;
    const CWorldEntity* target;
    CVec3 position;
    CVec3 speed;
};

// The projectiles in flight, in record order (a launch takes the first free record).
std::vector<ProjectileInFlight> ProjectilesInFlight();

} // namespace testkit
