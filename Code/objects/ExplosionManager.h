#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

class CExplosionManager {
public:
    static void Init();
    static void Update();
    static void Shutdown();
    // INTERIM: no explosions are kept, so none to clear.
    static void ClearArea(float, float, float, float) {}
    // INTERIM: an explosion of a kind at a point with its victim, culprit, flag and value; none goes off yet, the
    // explosions are counted and the last kind, point and value kept.
    inline static int32_t started = 0;
    inline static int32_t lastKind = -1;
    inline static CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    inline static float lastValue = 0.0f;
    static void StartExplosion(CWorldEntity* victim, CWorldEntity* culprit, int32_t kind, const CVec3& position,
                               bool flag = false, float value = 0.0f)
    {
        (void)victim, (void)culprit, (void)flag;
        ++started;
        lastKind = kind;
        lastPosition = position;
        lastValue = value;
    }
    // INTERIM: an explosion of the kind (-1 any) with its centre in the box, bounds included; no explosion records
    // are kept yet, so none is found.
    static bool IsExplosionInBox(int32_t, float, float, float, float, float, float) { return false; }
};
