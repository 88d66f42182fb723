#pragma once
#include <cstdint>

// Frame-coherent input state.
// INTERIM: stands in for the platform's input frame advance.
void OsInputFrameAdvance(int32_t callerFlag);
// INTERIM: stands in for the touch-slot position query; 1 for slots 0..3.
int32_t OsTouchGetPosition(int32_t slot, int32_t* x, int32_t* y, int32_t* third);
// INTERIM: stands in for the key-state query (state 2: went down this frame).
int32_t OsKeyJustPressed(int32_t key);
