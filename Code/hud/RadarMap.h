#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: the radar's blips and tiles.
class CRadarMap {
public:
    static void Init();
    static void ReleaseTiles();
    // Asks for the radar tiles around a point (a blocking area load).
    static void RequestTilesAround(const CVec3& point);
    static void Shutdown();
};
