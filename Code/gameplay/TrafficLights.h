#pragma once
#include <cstdint>

#include "Code/Core/FrameClock.h"

class CWorldEntity;

// INTERIM: the lamps of traffic-light entities; none are lit yet.
class CTrafficLights {
public:
    static void UpdateLamps(CWorldEntity*) {}
    // INTERIM: no light or give-way holds a vehicle yet.
    static bool MustStopAtLight(const void*, bool) { return false; }
    static bool MustGiveWay(const void*) { return false; }
    // INTERIM: the pedestrian signal of the 32768 ms light cycle (0 walk, 1 flashing, 2 wait); the rest of the cycle
    // is not built yet.
    static int32_t PedestrianState()
    {
        const uint32_t phase = CFrameClock::gameTimeMs % 32768u;
        return phase < 24000u ? 2 : (phase >= 30768u ? 1 : 0);
    }
};
