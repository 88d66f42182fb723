#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the radar's blips and tiles.
class CRadarMap {
public:
    static void Init();
    // INTERIM: removes every blip bound to an entity (kind 2 = ped, with its pool handle); no blips exist yet, the
    // call is counted.
    static void RemoveBlipsForEntity(int32_t kind, int32_t handle)
    {
        ++blipRemovals;
        lastRemovedKind = kind;
        lastRemovedHandle = handle;
    }
    inline static int32_t blipRemovals = 0;
    inline static int32_t lastRemovedKind = 0;
    inline static int32_t lastRemovedHandle = -1;
    static void ReleaseTiles();
    // Asks for the radar tiles around a point (a blocking area load).
    static void RequestTilesAround(const CVec3& point);
    static void Shutdown();
};
