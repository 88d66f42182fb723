#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

class CLockOnReticles {
public:
    static void Init();
    // INTERIM: the ped or vehicle nearest a screen point within the range; none is found.
    static CWorldEntity* FindTargetNearScreenPoint(float* outX, float* outY, float screenX, float screenY, float range,
                                                   float x, float y, float z)
    {
        (void)screenX, (void)screenY, (void)range, (void)x, (void)y, (void)z;
        if (outX)
            *outX = 0.0f;
        if (outY)
            *outY = 0.0f;
        return nullptr;
    }
    // INTERIM: the reticle of each player index as last set (colour, alpha, kind, point, size), whether it was
    // asked to expire, and the locked value and expiry time its owner writes; none is drawn yet.
    struct Reticle {
        uint8_t r, g, b, a;
        int32_t kind;
        CVec3 point;
        float size;
        uint8_t set;
        uint8_t expiring;
        float locked;
        uint32_t expiry;
    };
    inline static Reticle reticles[2] = {};
    static void SetReticle(int32_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t kind, const CVec3& point,
                           float size)
    {
        if (index < 0 || index > 1)
            return;
        reticles[index] = Reticle{r, g, b, a, kind, point, size, 1, 0, reticles[index].locked, reticles[index].expiry};
    }
    static void ExpireSoon(int32_t index)
    {
        if (index >= 0 && index <= 1)
            reticles[index].expiring = 1;
    }
    // INTERIM: the kind of a player's reticle record.
    static int32_t Kind(int32_t player) { return reticles[player == 1 ? 1 : 0].kind; }
    // INTERIM: switches a player's reticle off (its shown flag).
    static void SwitchOff(int32_t player) { reticles[player == 1 ? 1 : 0].set = 0; }
    // INTERIM: both reticles' timers to now - 100 ms and their expiry flags cleared.
    static void ResetTimers();
};
