#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

class CGlass {
public:
    static void Init();
    static void Update();
    static void Render();
    // INTERIM: no glass effects.
    static void ShatterObject(CWorldEntity*, float, const CVec3&, const CVec3&) {}
    static void CrackObject(CWorldEntity*, float) {}
    // INTERIM: a car's windscreen breaking into glass without a thrown part; the breaks are counted.
    inline static int32_t windscreensShattered = 0;
    static void ShatterWindscreen(CWorldEntity*) { ++windscreensShattered; }
    // INTERIM: panes within a melee strike's sphere crack or shatter; the calls are counted.
    inline static int32_t paneHits = 0;
    static void HitPanesInSphere(float, float, float, float) { ++paneHits; }
    // INTERIM: a shot's glass test at a hit point; no panes are kept yet, the tests are counted.
    inline static int32_t shotTests = 0;
    static void HitObjectAt(const CVec3&) { ++shotTests; }
};
