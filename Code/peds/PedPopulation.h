#pragma once
#include <cstdint>

// Upper limit of the ped population.
extern int32_t pedPopulationMax;
