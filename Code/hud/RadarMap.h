#pragma once

// INTERIM: the radar's blips and tiles.
class CRadarMap {
public:
    static void Init();
    static void ReleaseTiles();
    static void Shutdown();
};
