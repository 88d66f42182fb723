#pragma once
#include <cstdint>

// The things a mission created, released when the mission ends.
class CMissionCleanupList {
public:
    static void UpdateFrozen();
    // INTERIM: the entry a mission-made entity adds; only counted.
    inline static int32_t added = 0;
    static void Add(const void*, int32_t) { ++added; }
    // INTERIM: the entry of a script thing known by its handle (slot | generation << 16) and type; only counted.
    static void Add(int32_t handle, int32_t type)
    {
        (void)handle;
        (void)type;
        ++added;
    }
    // INTERIM: drops the entry of a mission-made entity of the type; only counted.
    inline static int32_t removed = 0;
    static void Remove(const void*, int32_t) { ++removed; }
};
