/*
 * Keeps the ped statistics table and looks up records by name, falling back to a default index.
 */
#include "Code/peds/PedStats.h"

#include <strings.h>

CPedStats CPedStats::ms_stats[kCount];

// A linear scan in table order, so the first of two equal names wins. A null name gives 16, just
// as an unmatched one does.
int32_t CPedStats::FindByName(const char* name)
{
    if (!name)
        return kUnknownIndex;
    for (int32_t i = 0; i < kCount; ++i)
        if (strncasecmp(ms_stats[i].name, name, sizeof ms_stats[i].name) == 0)
            return i;
    return kUnknownIndex;
}
