#pragma once
#include <cstdint>

// The weather's sound emitter: thunder and the rain and wind loops.
class CWeatherSoundEmitter {
public:
    // INTERIM: no thunder sounds yet; the events reported are counted and the last one kept.
    void ReportEvent(uint32_t event)
    {
        ++eventsReported;
        lastEvent = event;
    }
    // INTERIM: no weather loops yet; the updates are counted.
    void Update() { ++updates; }

    // INTERIM: the rain loop's level in dB (-100 silent); the weather loops do not play yet, so it stays silent.
    inline static float rainLevel = -100.0f;

    int32_t eventsReported = 0;
    uint32_t lastEvent = 0;
    int32_t updates = 0;
};
