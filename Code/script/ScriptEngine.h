#pragma once
#include <cstdint>

// INTERIM: the mission script engine; only the state the game core reads.
class CScriptEngine {
public:
    static uint8_t onMission;             // the script's on-mission variable
    static uint8_t loadingTextShown;      // set when a script text line shows "LOAD_01"
    static uint8_t twoPlayerFrameRate;    // the mission state's switch to 20 frames per second
    static bool IsOnMission() { return onMission != 0; }
    // INTERIM: script start, per-frame update and clean-ups; no script is loaded yet.
    static int32_t activeMissionPack;
    static const char* RunningMissionName();
    // INTERIM: the running mission's name as set (null when no mission runs).
    inline static const char* runningMission = nullptr;
    static bool HasDebugMarkers();
    static void Init();
    static void StartMainThread();
    static void Update();
    static void DeleteScriptObjects();
    static void ReleaseScriptSprites();
    static void ReleaseTextures();
    static void RenderDebugMarkers();
    // INTERIM: the cutscene-skipped flag and the player's skip request, set by whoever asks.
    inline static uint8_t cutsceneSkipped = 0;
    inline static uint8_t skipRequested = 0;
    static bool IsSkipCutsceneRequested() { return skipRequested != 0; }
    // INTERIM: the mission script's own model holds; none are recorded yet.
    static bool HoldsModel(int32_t) { return false; }
};
