#pragma once
#include <cstdint>

// One fight combo of a fighting style ("DATA\\melee.dat"); style s uses combo s - 4. Times in seconds.
struct CMeleeCombo {
    int32_t animGroup;
    float range;
    float moveStart[5];
    float moveEnd[5];
    float moveRadius[5];
    float replayTime;
    float blockStart;
    float blockEnd;
    uint8_t hitLevel[5]; // 0 H, 1 L, 2 G, 3 B, 4 HL, 5 LL, 6 GL, 7 none
    uint8_t damage[5];
    int32_t firstSound[5];
    int32_t secondSound[5];
    uint16_t flags;

    static constexpr int32_t kCount = 13;
    static constexpr int32_t kLevelCount = 7;

    static CMeleeCombo ms_combos[kCount];
    // Per hit level an offset (x, y, z) in the attacker's frame.
    static float ms_levels[kLevelCount][3];

    // Every combo and level to its defaults.
    static void ResetAll();
};
static_assert(sizeof(CMeleeCombo) == 136, "fight combo records are 136 bytes");
