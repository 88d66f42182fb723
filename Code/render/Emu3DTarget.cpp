#include "Code/render/Emu3DTarget.h"

// INTERIM: scaled 3-D view target; no target exists, so the scene is drawn straight to the screen
int32_t Emu3DTargetIsActive() { return 0; }
// INTERIM: scaled 3-D view target; no target exists, so nothing is pending
int32_t Emu3DTargetIsPending() { return 0; }
// INTERIM: scaled 3-D view target; nothing to show
void Emu3DTargetShow() {}
