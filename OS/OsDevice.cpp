#include "OS/OsDevice.h"

// INTERIM: device detection; a desktop above every tier row, not a phone.
int32_t OsDevicePerformanceTier() { return 20; }
int32_t OsDeviceIsPhone() { return 0; }
int32_t OsDeviceModelId() { return 0; }
// INTERIM: the view controller's render size; these are the values before one exists.
int32_t OsScreenWidth() { return 1024; }
int32_t OsScreenHeight() { return 768; }
