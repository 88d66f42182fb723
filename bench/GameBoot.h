#pragma once

#include <SDL2/SDL.h>
#include <chrono>
#include <cstddef>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsLifecycle.h"
#include "OS/OsThread.h"
#include "tests/tools/StartMenuPlay.h"

// Brings the platform layer up for a game run in this process and hands its lifecycle to the engine, as the
// executable does; the game's app events go through `relay`.
inline void BootPlatformForGame(int32_t (*relay)(int32_t, void*))
{
    OsBundleIndexReset();
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    OsThreadLocalInit();
    OsTimeInit();
    OsInputReset();
    OsAppDelegateReset();
    EngineInstallEntry();
    CGameFlow::eventRelay = relay;
}

// The game's app event, with the start menu's play item chosen on the front-end frames as a player would: a new
// game starts as soon as the menu allows.
inline int32_t RelayPlayingFromStartMenu(int32_t code, void* argument)
{
    const int32_t answer = RelayAppEvent(code, argument);
    if (code == 27)
        ChooseStartMenuPlay();
    return answer;
}

// Starts the game in a view that has appeared, waits for its first frame, then draws until `framesSoFar` reaches
// `frames` and ends the app; whether the game ran. The deadlines only stop a hang.
inline bool RunGameFrames(IOSViewController& vc, size_t (*framesSoFar)(), size_t frames, int bootSeconds,
                          int runSeconds)
{
    using Clock = std::chrono::steady_clock;
    IOSAppDelegate app(&vc);
    app.didFinishLaunching();
    bool running = false;
    const Clock::time_point bootDeadline = Clock::now() + std::chrono::seconds(bootSeconds);
    while (Clock::now() < bootDeadline && !vc.processEndRequested() && !running) {
        vc.drawFrame();
        running = framesSoFar() > 0;
        OsSleepMicroseconds(1000);
    }
    const Clock::time_point runDeadline = Clock::now() + std::chrono::seconds(runSeconds);
    while (running && framesSoFar() < frames && Clock::now() < runDeadline && !vc.processEndRequested()) {
        vc.drawFrame();
        OsSleepMicroseconds(1000);
    }
    app.willTerminate();
    return running;
}
