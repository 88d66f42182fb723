#include "OS/OsInput.h"

// INTERIM: no input is captured yet.
void OsInputFrameAdvance(int32_t) {}

// INTERIM: every slot sits at (-1, -1).
int32_t OsTouchGetPosition(int32_t slot, int32_t* x, int32_t* y, int32_t* third)
{
    if (slot < 0 || slot >= 4)
        return 0;
    if (x)
        *x = -1;
    if (y)
        *y = -1;
    if (third)
        *third = 0;
    return 1;
}

// INTERIM: no keys are captured yet.
int32_t OsKeyJustPressed(int32_t) { return 0; }
