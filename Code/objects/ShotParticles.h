#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// The flamethrower's, spray can's and extinguisher's shots: small moving spheres that burn, choke, paint or put
// out what they meet.
class CShotParticleManager {
public:
    static constexpr int32_t kCount = 100;
    static constexpr int32_t kJitterCount = 20;

    struct Particle {
        int32_t weaponType = 22;
        CVec3 position{0.0f, 0.0f, 0.0f};
        CVec3 velocity{0.0f, 0.0f, 0.0f};   // distance per time-step unit
        float size = 1.0f;                  // radius of its effect
        CWorldEntity* owner = nullptr;      // cleared when a ped owner leaves the ped pool
        float expiry = 0.0f;                // game ms, a whole number
        uint8_t active = 0;
        uint8_t done = 0;                   // its one-off choke, extinguish or paint has happened
    };

    // Every record cleared and the jitter table filled.
    static void Init();
    static void Shutdown() {}
    // Releases a particle of the weapon from start toward end; false when all 100 are in flight.
    static bool AddParticle(CWorldEntity* owner, int32_t weaponType, const CVec3& start, const CVec3& end);
    static void Update();
    // The position of record index when it is an active flame (type 37); false and position 0 otherwise.
    static bool GetFlameParticle(int32_t index, CVec3* position);

    static Particle ms_particles[kCount];
    static float ms_jitter[kJitterCount];

private:
    static float Jitter();
    static void Step(Particle& p, int32_t index);
};
