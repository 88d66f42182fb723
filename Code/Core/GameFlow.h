#pragma once
#include <atomic>
#include <cstdint>

// The boot and game-flow state machine, stepped once per pass of the game loop on the game thread.
// States: 0 front end, 1-4 input waits (entered by nothing), 5 start-up data, 6 download check, 7 front-end idle,
// 8 game initialisation, 9 running.
class CGameFlow {
public:
    using RelayFn = int32_t (*)(int32_t code, void* argument);
    using SleepFn = void (*)(int32_t microseconds);
    using StageFn = int32_t (*)();

    enum State : int32_t {
        kFrontEnd = 0,
        kStartupData = 5,
        kDownloadCheck = 6,
        kFrontEndIdle = 7,
        kGameInit = 8,
        kRunning = 9,
    };

    static int32_t state;
    static int32_t flowRanOnce;
    static uint8_t downloadPending;
    static uint8_t firstStartPending;
    static int32_t lastAutoSaveReason;
    static uint8_t skipRequested;   // the game's "skip" flag, read by the input waits
    // A value a new game sets to 0, kept in the save game and restored unchanged.
    inline static int32_t flowWord = 0;
    // The sound-bank loader's start-up gate: 1 at start, 2 once the loader has finished its first request (it then
    // waits), 0 from the front-end idle state on.
    inline static std::atomic<int32_t> bankLoaderGate{1};

    // The application event path and the pacing sleep; tests put recorders and simulated time here.
    static RelayFn eventRelay;
    static SleepFn sleepMicroseconds;
    // The two start-up loading stages (boot data, then the game data files); tests put stand-ins here.
    static StageFn bootDataStage;
    static StageFn gameDataStage;

    static void Update();
    // After the inner game loop ends: true to run the loop again, false to end the game thread.
    static bool HandleRestart();
    // Checkpoint save. Reasons: 0 script command, 1 and 2 a mission ended, 3 the application resigns active,
    // 4 train or tram, 5 analytics command (`text` is sent with it). Answers 1 when a save was made.
    static int32_t AutoSave(int32_t reason, const char* text);
};
