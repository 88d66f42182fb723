#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// The scoped rifle's bullets: fast points that fly for a second and hit what their path meets.
class CSniperBullets {
public:
    static constexpr int32_t kCount = 8;
    static constexpr uint32_t kLifetimeMs = 1000;
    static constexpr float kWorldEdge = 3000.0f;

    struct Bullet {
        int32_t weaponType = 22;
        CWorldEntity* owner = nullptr;   // cleared when a ped owner leaves the ped pool
        float expiry = 0.0f;             // game ms
        uint8_t active = 0;
        CVec3 position{0.0f, 0.0f, 0.0f};
        CVec3 velocity{0.0f, 0.0f, 0.0f};   // distance per time-step unit
        int16_t damage = 0;
    };

    static void Init();
    static void Shutdown() {}
    // Takes the first free record; false when all are flying.
    static bool AddBullet(CWorldEntity* owner, int32_t weaponType, const CVec3& position, const CVec3& velocity);
    // Moves every flying bullet by half its velocity per time step and applies what it hits.
    static void Update();

    static Bullet ms_bullets[kCount];

private:
    static void Step(Bullet& bullet);
};
