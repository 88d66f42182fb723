#include "Code/peds/PedPopulation.h"

// INTERIM: ped population limit of the population code; only the value store until that code is built.
int32_t pedPopulationMax = 0;
