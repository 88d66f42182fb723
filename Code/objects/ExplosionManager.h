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
    // INTERIM: an explosion of a kind at a point, blamed on the culprit; nothing explodes yet, the requests are
    // counted with the last kind and point.
    inline static int32_t explosionsStarted = 0;
    inline static int32_t lastExplosionKind = -1;
    inline static CVec3 lastExplosionPoint{0.0f, 0.0f, 0.0f};
    static void StartExplosion(CWorldEntity* victim, CWorldEntity* culprit, int32_t kind, const CVec3& point)
    {
        (void)victim, (void)culprit;
        ++explosionsStarted;
        lastExplosionKind = kind;
        lastExplosionPoint = point;
    }
};
