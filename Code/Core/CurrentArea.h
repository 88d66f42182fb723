#pragma once
#include <cstdint>

// The area (interior) the player is in; 0 is the outside world.
extern int32_t currentArea;

// 1 while the player is outdoors (sky, clouds and the sun's coronas are drawn).
int32_t IsOutdoorArea();
// 1 outdoors and in area 5: where water is drawn.
int32_t IsWaterArea();
