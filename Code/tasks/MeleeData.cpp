/*
 * Holds the shared fight combo and hit level tables and fills both with their defaults.
 */
#include "Code/tasks/MeleeData.h"

CMeleeCombo CMeleeCombo::ms_combos[kCount];
float CMeleeCombo::ms_levels[kLevelCount][3];

void CMeleeCombo::ResetAll()
{
    for (CMeleeCombo& c : ms_combos) {
        // A value-initialised combo zeroes what isn't set below, such as damage, sounds,
        // replayTime and flags.
        c = CMeleeCombo{};
        c.animGroup = 33;
        c.range = 1.5f;
        for (int32_t m = 0; m < 5; ++m) {
            c.moveStart[m] = 100.0f;
            c.moveEnd[m] = 100.0f;
            c.moveRadius[m] = 1.0f;
            c.hitLevel[m] = 7;
        }
        c.blockStart = 100.0f;
        c.blockEnd = 100.0f;
    }
    for (float* level : ms_levels) {
        level[0] = 0.0f;
        level[1] = 0.75f;
        level[2] = 0.0f;
    }
}
