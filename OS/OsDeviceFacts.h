#pragma once
#include <cstdint>

// Device facts, screen size and the application's active flag, as the render queue and its capability probe read them.

int32_t OsDevicePerformanceTier();
int32_t OsDeviceModelId();
int32_t OsScreenWidth();
int32_t OsScreenHeight();
uint8_t OsIsAppActive();
