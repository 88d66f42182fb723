#pragma once
#include <cstdint>

// The streamed model groups' own state: the streamed-ped slots, the town and the special switch.
class CModelGroups {
public:
    enum { kStreamedPedSlots = 8 };
    static int32_t streamedPeds[kStreamedPedSlots]; // -1 = empty
    static int32_t streamedPedCount;
    static int32_t currentTown;                      // 0-3, 0 outside the cities
    static int32_t specialFlag;

    // Start-up set-up: empties the streamed-ped slots.
    static void Init();
    static void SetSpecialFlag(int32_t value);
};
