#pragma once
#include <cstdint>

// One ped statistics record ("DATA\\PEDSTATS.DAT" line), in file column order.
struct CPedStats {
    int32_t index;
    char name[24];
    float value1;
    float value2;
    uint8_t byte1;
    uint8_t byte2;
    uint8_t byte3;
    uint8_t byte4;
    float value3;
    float value4;
    int16_t value5;
    uint8_t byte5;

    static constexpr int32_t kCount = 43;
    static constexpr int32_t kUnknownIndex = 16;

    static CPedStats ms_stats[kCount];

    // Index of the record with that name (letter case ignored); 16 when none has it.
    static int32_t FindByName(const char* name);
};
static_assert(sizeof(CPedStats) == 52, "ped statistics records are 52 bytes");
