#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the root offsets of the interior furniture anims, measured once from the interior anim blocks at game
// start; nothing is loaded or measured yet.
class CInteriorAnimOffsets {
public:
    static void Measure() { measured = 1; }
    inline static uint8_t measured = 0;
    // Root translation of the first key of "Getup"; zero until measured.
    inline static CVec3 getupStart{0.0f, 0.0f, 0.0f};
};
