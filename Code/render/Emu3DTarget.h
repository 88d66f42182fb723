#pragma once
#include <cstdint>

// The scaled 3-D view target that the scene is drawn into before it is shown on the screen.

// A target exists.
int32_t Emu3DTargetIsActive();
// A target exists and has not been shown in this frame.
int32_t Emu3DTargetIsPending();
// Draws the target to the screen once per frame.
void Emu3DTargetShow();
