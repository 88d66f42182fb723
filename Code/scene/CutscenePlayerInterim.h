#pragma once
#include <cstdint>

// INTERIM: the cutscene player's state (2 while a cutscene runs) and its clean-up; no cutscene ever runs.
struct CCutscenePlayer {
    inline static int32_t state = 0;
    inline static uint8_t cutsceneRunning = 0;
    inline static uint8_t pauseWorld = 0;   // the cutscene's pause byte
    // The cutscene's entities; one is updated only while its animation record is set.
    inline static class CWorldEntity* entities[50] = {};
    inline static void* animRecords[50] = {};
    static void FinishCutscene() {}
    // INTERIM: per-frame cutscene update; no cutscene is loaded.
    static void Update() {}
};
