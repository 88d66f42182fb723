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
    // INTERIM: an explosion (position, source, culprit, kind, flag); none goes off yet, the calls are counted with the
    // last kind.
    inline static int32_t explosionsStarted = 0, lastKind = -1;
    static void StartExplosion(const CVec3&, CWorldEntity*, CWorldEntity*, int32_t kind, bool)
    {
        ++explosionsStarted;
        lastKind = kind;
    }
};
