#pragma once
#include <cstdint>

// Bridges from the engine to the application shell.
#include "OS/OsShellBridges.h"

// Serves the UI thread's pending requests from engine threads (present, keyboard, movie) while the UI thread
// waits for one of them.
void OsServeUiRequests();

// The engine's entry points that the display-link routine and the lifecycle calls reach. The process entry
// installs the engine's own functions; tests install their own.
struct OsEngineEntry {
    int32_t (*startupHook)(int32_t mode) = nullptr;     // whether waking goes on; null answers 1
    int32_t (*startFirstFrame)() = nullptr;             // 1 started, 0 failed
    int32_t (*ensureMainThread)() = nullptr;            // 1 while the game thread runs, 0 once it has ended
};
void OsSetEngineEntry(const OsEngineEntry& entry);

// Platform settings record shared by the view controller, the delegate and the view-controller services.
struct OsPlatformSettings {
    float userMusicVolume = 1.0f;
    uint8_t shakeSwitch = 1;
    uint8_t wantES3 = 1;
    int32_t frameInterval = 1;
    uint8_t keepScreenAwake = 1;
    int32_t orientation = 4;
};
OsPlatformSettings& OsGetPlatformSettings();
