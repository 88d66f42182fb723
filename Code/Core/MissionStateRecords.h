#pragma once
#include <cstdint>

// INTERIM: the two game-state records of the mission clean-up code; nothing fills them yet, a mid-mission save keeps
// their bytes as they are.
struct MissionStateRecords {
    static constexpr int32_t kFirstSize = 64;
    static constexpr int32_t kSecondSize = 272;
    inline static uint8_t first[kFirstSize] = {};
    inline static uint8_t second[kSecondSize] = {};
};
