#pragma once
#include <cstdint>

// INTERIM: the zone map's visited-zone tables; only the tables the game application clears.
class CZoneMap {
public:
    static uint8_t visitedZones[100];
    static void UpdateVisited();
    static void ResetVisited();
};
