#pragma once
#include <cstdint>

// A timer in game milliseconds. It has run out when start + duration <= now, compared unsigned.
struct CAiTimer {
    int32_t startTime = 0;
    int32_t duration = 0;
    uint8_t enabled = 0;
    uint8_t restartOnCheck = 0;

    void Set(uint32_t now, int32_t durationMs)
    {
        startTime = static_cast<int32_t>(now);
        duration = durationMs;
        enabled = 1;
    }
    // A pending restart moves the start to now first.
    bool HasRunOut(uint32_t now)
    {
        if (restartOnCheck) {
            startTime = static_cast<int32_t>(now);
            restartOnCheck = 0;
        }
        return static_cast<uint32_t>(startTime) + static_cast<uint32_t>(duration) <= now;
    }
};
