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
    // INTERIM: what burns (a ped, a vehicle or an object), kept as set.
    CWorldEntity* entity = nullptr;
    // INTERIM: the 2-D distance from the camera beyond which the fire burns down; kept as set.
    uint8_t visibleDistance = 60;
    // INTERIM: the fire stops burning and being doused; the calls are counted.
    void PutOut()
    {
        ++putOutCalls;
        fireFlags = static_cast<uint8_t>((fireFlags & ~0x09u) | 0x10u);
    }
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
    // INTERIM: the fire handed back is the first record that is neither active nor scripted, not lit: it holds
    // what callers store in it until fires burn.
    static CFireInstance* SetEntityOnFire(CWorldEntity*, CWorldEntity*, int32_t, uint32_t, float)
    {
        ++entityFires;
        for (CFireInstance& f : fires)
            if (!(f.fireFlags & 0x03))
                return &f;
        return nullptr;
    }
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
    // INTERIM: the registry's records, kept as set; no fire is started or simulated in them yet.
    static constexpr int32_t kFires = 60;
    inline static CFireInstance fires[kFires] = {};
    // The nearest active fire (flag bit 0) in 2-D, fires on peds ignored; optionally skipping scripted fires (bit 1)
    // and fires being doused (bit 3).
    static CFireInstance* ClosestActiveFire(const CVec3& point, bool skipScripted, bool skipDoused = false);
};
