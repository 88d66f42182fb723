#pragma once
#include <cstdint>

#include "Code/Core/EntityPools.h"

class CVehicleEntity;

// One entry of the vehicle effect table: the vehicle's pool handle (-1 free) and the four values the script stores.
struct CVehicleEffectEntry {
    int32_t vehicle = -1;
    int32_t value1 = 0;
    float value2 = 0.0f;
    float value3 = 0.0f;
    int32_t value4 = 0;
};

// The 4-entry vehicle effect table: entries are stored state; nothing draws an effect from them.
class CVehicleEffects {
public:
    static constexpr int32_t kEntries = 4;
    inline static CVehicleEffectEntry entries[kEntries] = {};

    // The index of the vehicle's entry, added in the first free one when it has none; -1 when the table is full.
    static int32_t FindOrAdd(const CVehicleEntity* vehicle)
    {
        const int32_t handle = CEntityPools::VehicleHandle(vehicle);
        if (handle < 0)
            return -1;
        int32_t free = -1;
        for (int32_t i = 0; i < kEntries; ++i) {
            if (entries[i].vehicle == handle)
                return i;
            if (free < 0 && entries[i].vehicle < 0)
                free = i;
        }
        if (free >= 0)
            entries[free] = CVehicleEffectEntry{handle};
        return free;
    }
    static void Clear()
    {
        for (CVehicleEffectEntry& e : entries)
            e = CVehicleEffectEntry{};
    }
};
