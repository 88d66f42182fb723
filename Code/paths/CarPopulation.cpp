#include "Code/paths/CarPopulation.h"

// INTERIM: car population limit of the traffic code; only the value store until that code is built.
int32_t carPopulationMax = 0;
