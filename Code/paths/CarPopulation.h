#pragma once
#include <cstdint>

class CVehicleEntity;

// The basic cap of counted traffic vehicles, set by the ini reader (the traffic's `maxRandomVehicles`).
extern int32_t carPopulationMax;

// The car population's density multiplier, which scales every traffic cap (the traffic's `carDensityMultiplier`);
// scripts and cutscenes write it.
struct CCarPopulation {
    inline static float densityMultiplier = 1.0f;
    // The player's vehicle this frame, for the traffic's two remembered vehicles.
    static void NotePlayerVehicle(CVehicleEntity* vehicle);
};
