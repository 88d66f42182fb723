#include "Code/Core/CurrentArea.h"

int32_t currentArea = 0;
