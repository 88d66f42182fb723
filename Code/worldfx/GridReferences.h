#pragma once
#include <cstdint>

// INTERIM: the grid-square names; none are read yet.
class CGridReferences {
public:
    inline static int32_t loads = 0;
    inline static int32_t resets = 0;
    static void Load() { ++loads; }
    static void Reset() { ++resets; }
};
