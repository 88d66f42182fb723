#include "Code/peds/PedPopulation.h"

#include "Code/peds/PedSpawner.h"

int32_t& pedPopulationMax = CPedSpawner::maxPeds;
