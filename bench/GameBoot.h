#pragma once

#include <SDL2/SDL.h>

#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsLifecycle.h"
#include "OS/OsThread.h"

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
