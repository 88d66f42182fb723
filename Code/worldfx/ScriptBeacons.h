#pragma once
#include <cstdint>

// One script beacon: whether its slot is used, its point and colour.
struct CScriptBeacon {
    uint8_t used = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t r = 0, g = 0, b = 0;
};

// The beacons a mission script places: five slots, each a point and a colour.
class CScriptBeacons {
public:
    static constexpr int32_t kSlots = 5;
    inline static CScriptBeacon beacons[kSlots] = {};

    // A beacon at the point in the colour-table colour, in the first free slot; the slot, or -1 when all are used.
    static int32_t Add(int32_t colourIndex, float x, float y, float z);
    // Frees the slot (0-4); other numbers do nothing.
    static void Remove(int32_t slot);
    static void RemoveAll();
};
