#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: a fire burning on an entity; putting it out is counted.
class CFireInstance {
public:
    // INTERIM: the fire's flag byte (bit 1: it spreads a follow-up fire), kept as set.
    uint8_t fireFlags = 0;
    // INTERIM: where it burns, how strongly and who lit it; kept as set.
    CVec3 position{0.0f, 0.0f, 0.0f};
    float strength = 1.0f;
    CWorldEntity* creator = nullptr;
    void PutOut() { ++putOutCalls; }
    inline static int32_t putOutCalls = 0;
};

class CFireRegistry {
public:
    static void Init();
    static void Update();
    static void UpdateGrid();
    static void ExtinguishAll();
    // INTERIM: fires are counted, not simulated.
    inline static int32_t entityFires = 0;
    inline static int32_t pointFires = 0;
    static void SetEntityOnFire(CWorldEntity*, CWorldEntity*, int32_t, uint32_t, float) { ++entityFires; }
    static int32_t StartFireAt(const CVec3&, uint32_t, float)
    {
        ++pointFires;
        return 1;
    }
    static int32_t CountBurningNear(float, float, float) { return 0; }
    // INTERIM: how far fires may spread; kept as set, no fire spreads yet.
    inline static int32_t spreadLimit = 999999;
    // INTERIM: every scripted fire becomes ordinary; no fire is scripted yet.
    static void ClearScriptFlags() {}
    static void ExtinguishArea(const CVec3&, float) {}
    // INTERIM: the nearest active fire in 2-D (fires on peds ignored); none burns yet.
    static CFireInstance* ClosestActiveFire(const CVec3&, int32_t) { return nullptr; }
};
