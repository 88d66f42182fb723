#pragma once
#include <cstdint>

// The territory display: whether a zone's territory is shown and the colours of the ten gangs.
struct GangWars {
    static bool IsZoneShown(const void* zoneInfo);
    static const uint8_t gangColourR[10];
    static const uint8_t gangColourG[10];
    static const uint8_t gangColourB[10];
    // A gang's colour packed as red << 24 | green << 16 | blue << 8 | 255.
    static uint32_t PackedColour(int32_t gang);
};
