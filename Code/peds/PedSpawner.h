#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"

class CVehicleEntity;

// INTERIM: the ped population's counters and the calls the world and the peds make; no population runs yet.
struct CPedSpawner {
    static void DestroyPed(CPedEntity* ped);
    // Reads the ped and car groups.
    static void Init();
    // The driver models a vehicle model needs (both candidates for 463): requested with the game hold and the keep
    // flag, or their game holds released. Vehicles without a fixed driver: nothing.
    static void RequestFixedDriverModel(int32_t vehicleModel);
    static void ReleaseFixedDriverModel(int32_t vehicleModel);
    // INTERIM: the refresh of the objects and dummies around the player; no population yet.
    static void RefreshObjectsAroundPlayer() {}
    // INTERIM: the population's per-frame steps; no population yet.
    static void Update(int32_t) {}
    static void UpdateGroups() {}
    // INTERIM: the population's current zone record and zone type reset after the population cycle is read.
    static void ResetZoneState() {}
    // INTERIM: the ped density multiplier; kept, nothing reads it yet.
    inline static float densityMultiplier = 1.0f;

    // Counted peds by category: the constructor of every ped adds it, the destructor removes it.
    inline static int32_t civilianMen = 0;
    inline static int32_t civilianWomen = 0;
    inline static int32_t police = 0;
    inline static int32_t emergency = 0;
    inline static int32_t gangCounts[10] = {};
    inline static int32_t dealers = 0;
    // The counter that mission-script commands raise; a ped with flag 48 is taken off it when destroyed.
    inline static int32_t scriptCount = 0;
    // Adds the ped to its category's count (once, marked by flag word 2 bit 2), or removes it.
    static void CountPed(CPedEntity* ped, bool remove);
    // INTERIM: a driver (or a passenger for the seat) made for a vehicle and seated in it: the population makes none
    // yet.
    static CPedEntity* CreateVehicleOccupant(CVehicleEntity*, bool, int32_t, int32_t, int32_t) { return nullptr; }
    // INTERIM: whether a model is in the groups of a population row: no rows are read yet.
    static bool IsModelInRow(int32_t, int32_t) { return false; }
};
