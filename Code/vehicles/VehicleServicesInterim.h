#pragma once
#include <cstdint>

#include "Code/vehicles/VehicleEntityInterim.h"

// INTERIM: the parked-car spawners.
class CParkedCarSpawners {
public:
    static void Init(int32_t count);
    static void Update();
    static void UpdateHook();
};

// INTERIM: the train track tables.
class CTrainEntity {
public:
    static void LoadTracks();
    static void FreeTracks();
};

// INTERIM: the manager records of vehicle kind 3 and their effects.
class CVehicleKind3 {
public:
    static void ResetManager();
    static int32_t UpdateManager();
    static bool HasRecords();
    static void BeginRender();
    static void Render();
    static void EndRender();
};

// INTERIM: the traffic generation of vehicle kind 4.
class CVehicleKind4 {
public:
    static void ResetTraffic();
};
