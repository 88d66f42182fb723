#pragma once
#include <atomic>
#include <cstdint>

// Real time to game time, once per frame. Game time stops while paused; real time never does. Long operations
// (loading, saving) suspend the clock so that the time they take does not become one enormous frame.
class CFrameClock {
public:
    using TimerFn = uint64_t (*)();   // microseconds

    static uint32_t gameTimeMs;       // sum of every frame's step, each capped at 300 ms
    static uint32_t scaledTimeMs;     // scaled by timeScale
    static uint32_t realTimeMs;
    static uint32_t history[4];       // last four gameTimeMs, newest first
    static uint32_t lastScaledTimeMs;
    static float timeScale;
    static float timeStep;            // 1/50-second units, clamped to [0.00001, 3.0]
    static float timeStepRaw;
    static float previousTimeStep;
    static float framesPerSecond;
    static uint32_t frameCounter;
    // Written by the UI thread's lifecycle sink as well as by the game thread.
    static std::atomic<uint8_t> userPause;
    static std::atomic<uint8_t> codePause;
    static uint8_t pedPause;
    static uint8_t worldFreeze;
    static TimerFn timerFunction;
    static int32_t ticksPerMillisecond;
    static uint8_t running;
    static int32_t suspendDepth;
    static uint64_t lastTicks;
    static uint64_t suspendStartTicks;

    static void Init();
    static void Update();
    static void BeginLongOperation();
    static void EndLongOperation();
    static uint32_t MicrosecondsSinceUpdate();
    static int32_t GetTicksPerMillisecond() { return 1000; }
    static void ResetHistory();
    static void ClearRunning() { running = 0; }
    static bool IsSlowMotion() { return timeScale < 1.0f; }
    static void Pause() { userPause.store(1, std::memory_order_relaxed); }
    static void Unpause() { userPause.store(0, std::memory_order_relaxed); }
    static bool IsPaused()
    {
        return userPause.load(std::memory_order_relaxed) || codePause.load(std::memory_order_relaxed);
    }

    // Seconds since start x 1000000: the timer Init installs.
    static uint64_t DefaultTimer();
    // The whole milliseconds of a step: none for a negative or invalid step, at most a counter's range.
    static uint32_t WholeMs(double ms);
};
