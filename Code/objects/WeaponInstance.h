#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: a held weapon of a type with its ammunition; instant-hit shots are counted and the last one kept.
class CWeaponInstance {
public:
    CWeaponInstance() : type(0), ammo(0) {}
    CWeaponInstance(int32_t type, int32_t ammo) : type(type), ammo(ammo > 99999 ? 99999 : ammo) {}
    // INTERIM: empties the slot; no model references are held yet.
    void Shutdown()
    {
        type = 0;
        ammo = 0;
    }
    void ShootInstantHit(CWorldEntity* shooter, const CVec3& from, const CVec3& to, float range);
    int32_t type;
    int32_t ammo;
    inline static int32_t shots = 0;
    inline static int32_t lastType = -1;
    inline static CVec3 lastFrom{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastTo{0.0f, 0.0f, 0.0f};
    inline static float lastRange = 0.0f;
};
