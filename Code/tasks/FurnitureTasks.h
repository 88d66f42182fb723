#pragma once
#include <cstdint>

// INTERIM: the root offsets of the interior furniture anims, measured once from the interior anim blocks at game
// start; nothing is loaded or measured yet.
class CInteriorAnimOffsets {
public:
    static void Measure() { measured = 1; }
    inline static uint8_t measured = 0;
};
