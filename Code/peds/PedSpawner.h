#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"

// INTERIM: the ped population's removal of one ped.
struct CPedSpawner {
    static void DestroyPed(CPedEntity* ped);
    // Reads the ped and car groups.
    static void Init();
    // INTERIM: the population's per-frame steps; no population yet.
    static void Update(int32_t) {}
    static void UpdateGroups() {}
    // INTERIM: the population's current zone record and zone type reset after the population cycle is read.
    static void ResetZoneState() {}
    // INTERIM: the ped density multiplier; kept, nothing reads it yet.
    inline static float densityMultiplier = 1.0f;
};
