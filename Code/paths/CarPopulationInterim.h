#pragma once

// INTERIM: the car population's density multiplier; no traffic is generated yet, so only the value is kept.
struct CCarPopulation {
    inline static float densityMultiplier = 1.0f;
};
