#pragma once
#include <cstdint>

// Upper limit of the car population.
extern int32_t carPopulationMax;
