#include "Code/paths/CarPopulation.h"

int32_t carPopulationMax = 0;
