#pragma once
#include <cstdint>

// The world's area table: one byte per area index, 0 while the area is switched off.
class CAreaTable {
public:
    static constexpr int32_t kAreaCount = 256;
    // The areas switched off; no data file fills the table, so every area stays on.
    inline static uint8_t enabled[kAreaCount] = {};
    inline static uint8_t anySwitchedOff = 0;
    // An area byte below 0 names no area.
    static bool IsSwitchedOff(int8_t area)
    {
        return anySwitchedOff && area >= 0 && enabled[static_cast<uint8_t>(area)] == 0;
    }
};
