#pragma once
#include <cstdint>

// The ten gangs: a preferred-model byte (255 none) and the three weapon types their members may carry.
struct CGangInfo {
    static constexpr int32_t kGangCount = 10;
    uint8_t preferredModel = 255;
    uint8_t padding[3] = {};
    int32_t weapons[3] = {};

    static CGangInfo gangs[kGangCount];

    // The start-up weapons of the gangs; gangs 3, 8 and 9 keep theirs.
    static void Init();
    // A negative weapon leaves that weapon as it is; gangs outside 0..9 are ignored.
    static void SetWeapons(int32_t gang, int32_t weapon1, int32_t weapon2, int32_t weapon3);
    // Whether the gang is active. No game rule switches a gang off, so every gang 0..9 is.
    static bool IsActive(int32_t gang) { return gang >= 0 && gang < kGangCount; }
};
static_assert(sizeof(CGangInfo) == 16);
