#pragma once
#include <cstdint>

// The settings of "stream.ini" besides the streamer's memory budget and vehicle limit: the level-cache replay
// switch and the post-effect values.
struct CStreamingSettings {
    static constexpr uint64_t kDefaultMemoryBudget = 25600000;
    static constexpr int32_t kDefaultVehicleLimit = 12;

    static bool devkitMemory;   // a "devkit_memory" line set the budget; "memory" lines no longer count
    static bool dontBuildPaths; // the level cache may replay "CINFO.BIN"
    static float peLightChangeRate;
    static float peLightingBaseCap;
    static float peLightingBaseMult;
    static int32_t peLeftX;
    static int32_t peRightX;
    static int32_t peTopY;
    static int32_t peBottomY;
    static bool peRadiosity;

    // The values before the file is read, including the streamer's budget and vehicle limit.
    static void ResetToDefaults();
};
