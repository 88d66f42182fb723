#pragma once
#include <cstdint>

// The day and weather colour-cycle tables that the environment cycle interpolates: 8 hour slots by 23 weather rows,
// entry [slot][row]. Rows 21 and 22 hold the extra-colour sets of the colour override.
enum { CYCLE_SLOTS = 8, CYCLE_ROWS = 23, CYCLE_COLUMNS = 52 };

struct CColourCycleGroup {
    float red, green, blue, alpha;
};

struct CEnvironmentCycleTables {
    // Byte columns of "TIMECYC.DAT" by column number (1..52); columns 7-9, 28 and 29 stay unused here.
    uint8_t bytes[CYCLE_COLUMNS + 1][CYCLE_SLOTS][CYCLE_ROWS];
    // Columns 28 and 29, kept as signed 16-bit distances.
    int16_t words[2][CYCLE_SLOTS][CYCLE_ROWS];
    // The three colour groups of "data/colorcycle.dat".
    CColourCycleGroup colourSets[3][CYCLE_SLOTS][CYCLE_ROWS];
    // The scene light direction the lighting update starts from (unit length).
    float lightDirection[3];
    // Interpolation state: the extra-colour override state and the blend state, both 0 after loading.
    int32_t overrideState;
    int32_t interpolationState;
};

extern CEnvironmentCycleTables environmentCycleTables;
