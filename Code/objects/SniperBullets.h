#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: the scoped rifle's flying bullets; none fly yet, the bullets added are counted and the last one kept.
class CSniperBullets {
public:
    inline static int32_t added = 0;
    inline static CWorldEntity* lastOwner = nullptr;
    inline static int32_t lastType = -1;
    inline static CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastVelocity{0.0f, 0.0f, 0.0f};
    static bool AddBullet(CWorldEntity* owner, int32_t type, const CVec3& position, const CVec3& velocity)
    {
        ++added;
        lastOwner = owner;
        lastType = type;
        lastPosition = position;
        lastVelocity = velocity;
        return true;
    }
};
