#pragma once
#include <cstdint>

// The graphics quality level 0..3 of the front-end options, which the device layer and the scene library's
// effects read. The game defines it.
int32_t GetVisualQualityLevel();
