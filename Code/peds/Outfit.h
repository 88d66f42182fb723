#pragma once
#include <cstdint>

// INTERIM: the player's outfit record.
struct COutfit {
    uint8_t bytes[120];
    void Clear()
    {
        for (uint8_t& b : bytes)
            b = 0;
    }
};
