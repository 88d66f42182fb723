/*
 * Fills the shared sine table; InitSineTable must run before any lookup.
 */
#include "Code/Core/SineTable.h"

#include <cmath>

float SineTable[256];

void InitSineTable()
{
    for (int i = 0; i < 256; ++i)
        SineTable[i] = std::sin(static_cast<float>(i) * 0.024543693f);
}
