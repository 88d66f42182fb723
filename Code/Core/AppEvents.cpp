#include "Code/Core/AppEvents.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"

AppWindowRecord g_appWindow;

// INTERIM: the relay's defaults only: window defaults on 24, quit on 30, a clock step for each frame event.
int32_t RelayAppEvent(int32_t code, void*)
{
    switch (code) {
    case 24:
        g_appWindow.title = "VRX: Solvanna";
        g_appWindow.width = 640;
        g_appWindow.height = 480;
        g_appWindow.frameRate = 30;
        g_appWindow.quitRequested = 0;
        CGameFlow::state = 0;
        return 1;
    case 26:
    case 27:
        CFrameClock::Update();
        return 1;
    case 30:
        g_appWindow.quitRequested = 1;
        return 2;
    case 0:
    case 21:
    case 22:
    case 25:
        return 1;
    default:
        return 2;
    }
}
