#pragma once
#include <cstdint>

// The basic cap of counted traffic vehicles, set by the ini reader (the traffic's `maxRandomVehicles`).
extern int32_t carPopulationMax;

// The car population's density multiplier, which scales every traffic cap (the traffic's `carDensityMultiplier`);
// scripts and cutscenes write it.
struct CCarPopulation {
    // INTERIM: the car population start; nothing is loaded yet.
    static void Init() {}
    inline static float densityMultiplier = 1.0f;
    // INTERIM: the vehicles the player used; only the last one noted is kept.
    inline static const void* lastPlayerVehicle = nullptr;
    static void NotePlayerVehicle(const void* vehicle) { lastPlayerVehicle = vehicle; }
};
