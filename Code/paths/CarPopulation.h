#pragma once
#include <cstdint>

// Upper limit of the car population.
extern int32_t carPopulationMax;

// INTERIM: the car population's density multiplier; no traffic is generated yet, so only the value is kept.
struct CCarPopulation {
    // INTERIM: the car population start; nothing is loaded yet.
    static void Init() {}
    inline static float densityMultiplier = 1.0f;
};
