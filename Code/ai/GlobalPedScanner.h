#pragma once
#include <cstdint>

// INTERIM: the global ped-event scanner; only its request flags (bit 0: scan before the next camera update).
class CGlobalPedScanner {
public:
    inline static uint32_t requestFlags = 0;
};
