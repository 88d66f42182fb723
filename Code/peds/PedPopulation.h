#pragma once
#include <cstdint>

// Upper limit of the ped population: the population's max peds.
extern int32_t& pedPopulationMax;
