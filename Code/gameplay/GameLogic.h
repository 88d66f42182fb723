#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

// The game-logic state a saved game keeps and gives back as it was: a list of points with a value each, three flag
// bytes and a value.
struct CGameLogic {
    struct Entry {
        CVec3 position;
        int32_t value;
    };
    inline static std::vector<Entry> entries;
    inline static uint8_t flags[3] = {};
    inline static int32_t value = 0;
};
