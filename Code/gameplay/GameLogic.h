#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

// The game-logic state a saved game keeps: a list of points with a value each, three flag bytes and a value.
// INTERIM: the game-logic entries and flags, held as a saved game gives them until the game logic is built.
struct CGameLogic {
    struct Entry {
        CVec3 position;
        int32_t value;
    };
    inline static std::vector<Entry> entries;
    inline static uint8_t flags[3] = {};
    inline static int32_t value = 0;
};
