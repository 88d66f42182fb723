#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the instant-hit shots of vehicles; nothing is hit yet, the shots are counted and the last one kept.
class CWeaponFire {
public:
    inline static int32_t heliShots = 0;
    inline static CVec3 lastStart{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastEnd{0.0f, 0.0f, 0.0f};
    inline static int32_t lastDamage = 0;
    static void FireHeliGunShot(const CVec3& start, const CVec3& end, int32_t damage)
    {
        ++heliShots;
        lastStart = start;
        lastEnd = end;
        lastDamage = damage;
    }
};
