#pragma once
#include <cstdint>

// The population-cycle tables of "POPCYCLE.DAT": for every two-hour time slot, day kind (0 weekday, 1 weekend) and
// zone type, six population values and the shares of the 18 ped and car groups (summing to 100).
enum {
    POP_CYCLE_SLOTS = 12,
    POP_CYCLE_DAY_KINDS = 2,
    POP_CYCLE_ZONE_TYPES = 20,
    POP_CYCLE_VALUES = 6,
    POP_CYCLE_GROUPS = 18,
    POP_CYCLE_COLUMNS = POP_CYCLE_VALUES + POP_CYCLE_GROUPS,
    POP_CYCLE_LINES = POP_CYCLE_SLOTS * POP_CYCLE_DAY_KINDS * POP_CYCLE_ZONE_TYPES,
};

class CPopulationCycle {
public:
    // values[v][slot][day][zone]: max peds, max cars, dealer, gang, police and other percentages.
    static uint8_t values[POP_CYCLE_VALUES][POP_CYCLE_SLOTS][POP_CYCLE_DAY_KINDS][POP_CYCLE_ZONE_TYPES];
    static uint8_t shares[POP_CYCLE_SLOTS][POP_CYCLE_DAY_KINDS][POP_CYCLE_ZONE_TYPES][POP_CYCLE_GROUPS];

    // Reads "POPCYCLE.DAT" (CDataFileLoader::LoadPopulationCycle); false when the file is missing or refused.
    static bool Load();
    // Scales 18 shares to a total of exactly 100, the remainder going to the largest (the higher index on a tie).
    // False, and the shares untouched, when they sum to 0.
    static bool NormaliseShares(uint8_t (&group)[POP_CYCLE_GROUPS]);
};
