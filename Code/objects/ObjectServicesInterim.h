#pragma once
#include <cstdint>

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
    static void Render();
    static void Shutdown();
};
