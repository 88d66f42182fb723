#pragma once
#include <cstdint>

#include "Code/scene/ModelDef.h"

// INTERIM: the 64 2D effects the mission script creates; the script commands that fill it are not built, so every
// entry stays free.
struct CScriptEffectEntry {
    uint8_t inUse = 0;
    float distanceLimit = -1.0f;     // negative: no limit
    int16_t modelIds[4] = {-1, -1, -1, -1};   // -2 allows by ped type instead
    int16_t pedTypes[4] = {-1, -1, -1, -1};
    C2dEffect effect{};
};

struct CScriptEffectTable {
    static constexpr int32_t kCount = 64;
    inline static CScriptEffectEntry entries[kCount];

    // 0..63 for one of the table's effects, else -1.
    static int32_t IndexOf(const C2dEffect* effect)
    {
        for (int32_t i = 0; i < kCount; ++i)
            if (&entries[i].effect == effect)
                return i;
        return -1;
    }
};
