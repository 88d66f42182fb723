#pragma once
#include <cstdint>

// INTERIM: the player's outfit record.
struct COutfit {
    uint8_t bytes[120];
    // INTERIM: the clothes items by name; no outfit is dressed yet, so nothing is worn.
    bool IsWearingBalaclava() const { return false; }
    bool TorsoItemIs(const char*) const { return false; }
    void Clear()
    {
        for (uint8_t& b : bytes)
            b = 0;
    }
};
