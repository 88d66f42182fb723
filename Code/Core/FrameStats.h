#pragma once
#include <cstdint>

// Per-frame timings of a few expensive activities and the player's speed, turned once a second into a load level
// (0, 1 or 2) that weapons and tasks read to scale their work down.
class CFrameStats {
public:
    static constexpr int32_t kQuantities = 4;   // 0 ped AI, 1 world process, 2 streaming, 3 player speed
    static constexpr int32_t kHistory = 8;

    uint32_t frameWord0 = 0;
    uint32_t drawCalls = 1;   // the frame's immediate-mode draw calls; Begin starts each frame from 0
    uint64_t frameWord64 = 0;
    uint8_t overrideOn = 0;
    int32_t overrideLevel = 0;
    int32_t loadLevel = 0;
    uint8_t scriptSwitch = 1;
    uint32_t windowStart = 0;
    uint32_t windowFrames = 0;
    uint32_t lastWindowFrames = 0;
    uint32_t sectionStart[kQuantities] = {};
    uint32_t sample[kQuantities] = {};
    uint32_t maximum[kQuantities] = {};
    float smoothed[kQuantities] = {};
    float budget[kQuantities] = {15.0f, 20.0f, 10.0f, 50.0f};
    float ratio[kQuantities] = {};
    float total[kQuantities] = {};
    uint32_t historyAverage[kQuantities][kHistory] = {};

    static CFrameStats ms_stats;

    void Begin();
    // One immediate-mode draw call of this frame.
    static void CountDrawCall() { ++ms_stats.drawCalls; }
    void BeginSection(int32_t quantity);
    void EndSection(int32_t quantity);
    void End();
};

// Content switches stored in save games.
class CContentOptions {
public:
    static uint8_t goreAllowed;
    static uint8_t restrictedEdition;
    static uint8_t thirdSwitch;

    static void Init();
    static bool IsRestrictedEdition() { return restrictedEdition != 0; }
    static bool IsTextTranslated();
    static bool AllowsBlood() { return true; }
    static bool AllowsGore() { return goreAllowed != 0; }
};
