#pragma once
#include <cstdint>

// Device facts: performance tier, phone or tablet, model, screen size.
// INTERIM: the device facts of the platform layer; a tier above the table's rows keeps every table default.
int32_t OsDevicePerformanceTier();
int32_t OsDeviceIsPhone();
int32_t OsDeviceModelId();
int32_t OsScreenWidth();
int32_t OsScreenHeight();
