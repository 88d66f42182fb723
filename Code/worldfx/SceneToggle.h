#pragma once
#include <cstdint>

// Switched off at a cutscene's start and on at its end; it has nothing to switch.
inline void NoOpSceneToggle(int32_t) {}
