#pragma once
#include <cstdint>

// INTERIM: the parked-car spawners.
class CParkedCarSpawners {
public:
    static void Init(int32_t count);
    static void Update();
    // INTERIM: the count of immediate spawns the spawners owe, kept as set.
    inline static int32_t burstCount = 0;
    static void UpdateHook();
    // INTERIM: registers no spawner (-1); the calls are counted.
    static int32_t Add(int32_t model, int16_t colour1, int16_t colour2, uint32_t force, uint8_t chance1,
                       uint8_t chance2, uint16_t timer1, uint16_t timer2, float x, float y, float z, float heading,
                       int32_t slot, uint32_t flag);
    static void ResetSpawner(int32_t index);
    static void RemoveForSlot(int32_t slot);
    inline static int32_t addCalls = 0;
};
