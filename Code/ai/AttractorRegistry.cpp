#include "Code/ai/AttractorRegistry.h"

int32_t CAttractorRegistry::usedCount = 0;
