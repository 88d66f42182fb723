#pragma once
#include <cstdint>

// The area (interior) the player is in; 0 is the outside world.
extern int32_t currentArea;
