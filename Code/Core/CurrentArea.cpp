/*
 * Answers what is drawn from one shared area number, currentArea.
 */
#include "Code/Core/CurrentArea.h"

int32_t currentArea = 0;

int32_t IsOutdoorArea() { return currentArea == 0 ? 1 : 0; }

int32_t IsWaterArea() { return currentArea == 0 || currentArea == 5 ? 1 : 0; }
