#pragma once
#include <atomic>
#include <cstdint>

#include "Code/render/VisualQuality.h"

struct OsThread;

// The spine between the platform's display link and lifecycle codes and the running game.
// Flags shared by the UI thread and the game thread are atomics.

extern OsThread* MainThreadHandle;              // UI thread only; cleared once the thread is joined
extern std::atomic<int32_t> framesAllowed;      // 1 while the game loop may run frames
extern uint32_t lastTelemetryTick;
extern std::atomic<uint8_t> pauseMenuRequested; // consumed by the game frame, which opens the pause menu
extern std::atomic<uint8_t> memoryWarningPending;
extern int32_t renderQueueStarted;

// First display refresh, UI thread: pre-initialisation, controls, render queue and its first command, engine start.
// 1 when the engine started.
int32_t EngineStartFirstFrame();
// Every later refresh, UI thread: starts "MainThread" once; 1 while it runs, 0 once it has ended (or could not be
// created), after which the platform quits.
int32_t EnsureMainThread();
// Entry of "MainThread".
void MainThreadBody(void* argument);
// Lifecycle codes from the platform, UI thread: 0 quit, 8 resign active, 9 become active, 20 memory warning.
void EngineHandlePlatformEvent(uint32_t code);
// Back to the state before the first refresh, the game thread joined if one ran (tests).
void GameThreadReset();
int32_t AppStartupHook(int32_t mode);
// Hands the platform layer the engine's entry points and routes its lifecycle events here, as the executable does.
void EngineInstallEntry();
