#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/objects/ObjectEntityInterim.h"

// INTERIM: the objects, weapons and interiors services the game application calls; nothing exists yet, so the
// operations do nothing (registrations answer 1).

class CBreakingObjectManager {
public:
    static void Update(float step);
    static void Render(int32_t pass);
    static void ResetPieces();
};

class CBreakableGeometry {
public:
    static int32_t RegisterPlugin();
};

class CExplosionManager {
public:
    static void Init();
    static void Update();
    static void Shutdown();
    // INTERIM: no explosions are kept, so none to clear.
    static void ClearArea(float, float, float, float) {}
};

// INTERIM: the projectiles of the weapons code; none exist yet.
class CProjectileManager {
public:
    static void ClearAll() {}
    static void DetonateRemoteCharges(const CWorldEntity*) {}
};

class CFurnitureManager {
public:
    static void Load();
};

class CInteriorManager {
public:
    static void Update();
    static void Shutdown();
};

class CLockOnReticles {
public:
    static void Init();
};

class CWeaponEffects {
public:
    // INTERIM: the weapon effects start; none are kept yet.
    static void Init() {}
    static void Render();
    static void Shutdown();
};

// INTERIM: a held weapon of a type with its ammunition; instant-hit shots are counted and the last one kept.
class CWeaponInstance {
public:
    CWeaponInstance(int32_t type, int32_t ammo) : type(type), ammo(ammo > 99999 ? 99999 : ammo) {}
    void ShootInstantHit(CWorldEntity* shooter, const CVec3& from, const CVec3& to, float range);
    int32_t type;
    int32_t ammo;
    inline static int32_t shots = 0;
    inline static int32_t lastType = -1;
    inline static CVec3 lastFrom{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastTo{0.0f, 0.0f, 0.0f};
    inline static float lastRange = 0.0f;
};
