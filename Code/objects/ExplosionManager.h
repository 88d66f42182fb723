#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// One live explosion.
struct CExplosion {
    struct FuelJet {
        CVec3 direction;
        float distance;   // 0: no jet
        float speed;
    };
    int32_t kind = 0;   // 0..12
    CVec3 position{0.0f, 0.0f, 0.0f};
    float radius = 1.0f;            // grows by growth per time-step unit
    float growth = 0.0f;
    CWorldEntity* creator = nullptr;   // tracked
    CWorldEntity* victim = nullptr;    // tracked
    float endTime = 0.0f;           // game ms
    float damageScale = 1.0f;
    uint8_t active = 0;             // 0 free; else 1 plus the frames lived
    uint8_t started = 0;
    uint8_t makeSound = 1;
    float startTime = 0.0f;         // kinds 4..7
    uint32_t delayTime = 0;         // game ms of a delayed blast; 0 none or done
    float force = 0.0f;             // 0: no blast
    float groundHeight = 0.0f;      // molotovs: found on the first frame
    uint32_t elapsed = 0;           // ms since the start
    FuelJet fuelJets[3] = {};
};

// The explosions, and the manager that starts, steps and ends every moving weapon effect: the weapon data, the shot
// particles, the explosions, the projectiles and the sniper bullets.
class CExplosionManager {
public:
    static constexpr int32_t kExplosions = 16;
    // Kinds 0..12; their settings are the table in ExplosionManager.cpp.
    static constexpr int32_t kKinds = 13;

    static void Init();
    static void Update();
    static void Shutdown();

    // Records an explosion of the kind at the point; false when all 16 are busy, the kind is not one of 0..12 or a
    // molotov falls on water. The victim is what it belongs to, the creator who caused it; a delayed one shows at
    // once and blasts after the delay. A camera shake of -1 takes the kind's default.
    static bool StartExplosion(CWorldEntity* victim, CWorldEntity* creator, int32_t kind, const CVec3& position,
                               uint32_t delayMs = 0, bool makeSound = true, bool noDamage = false,
                               float cameraShake = -1.0f);
    static void ResetExplosions();
    static void ShutdownExplosions() {}
    static void UpdateExplosions();
    // An active explosion of the kind (-1 any) with its centre in the box, bounds included.
    static bool IsExplosionInBox(int32_t kind, float minX, float maxX, float minY, float maxY, float minZ,
                                 float maxZ);
    // Every active explosion with its centre strictly inside the sphere ends.
    static void ClearExplosionsInSphere(float x, float y, float z, float radius);

    static CExplosion ms_explosions[kExplosions];

private:
    static void Blast(CExplosion& e);
    static void CreateEffect(CExplosion& e);
    static void StartGroundFires(const CExplosion& e);
    static void Free(CExplosion& e);
};
