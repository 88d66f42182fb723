#include "OS/OsDeviceFacts.h"

// These bodies are weak so that the platform layer's own definitions replace them when they are linked in.

// INTERIM: device detection; the host reports the top tier and the unknown-device model id until it is built.
__attribute__((weak)) int32_t OsDevicePerformanceTier() { return 18; }

// INTERIM: device detection; see above.
__attribute__((weak)) int32_t OsDeviceModelId() { return 26; }

// INTERIM: view-controller screen size; the size before a view exists.
__attribute__((weak)) int32_t OsScreenWidth() { return 1024; }

// INTERIM: view-controller screen size; the size before a view exists.
__attribute__((weak)) int32_t OsScreenHeight() { return 768; }

// INTERIM: application delegate's active flag; always active until the lifecycle is built.
__attribute__((weak)) uint8_t OsIsAppActive() { return 1; }
