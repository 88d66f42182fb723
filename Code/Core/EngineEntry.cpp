#include "Code/Core/EngineEntry.h"

#include <atomic>

#include "OS/IOSViewController.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"

namespace {

OsThread* g_mainThread = nullptr;
std::atomic<int32_t> g_quitRequested{0};

void MainThreadBody(void*)
{
    while (!g_quitRequested) {
        OsInputFrameAdvance(1);
        OsSleepMicroseconds(16000);
    }
}

} // namespace

// INTERIM: the engine's start-up hook of the game thread module; waking always goes on.
int32_t AppStartupHook(int32_t) { return 1; }

// INTERIM: the engine's first-frame start-up; takes the GL context for the UI thread and reports success.
int32_t EngineStartFirstFrame() { return OsMakeGLContextCurrent() == 0 ? 1 : 0; }

// INTERIM: the game thread starter; runs a "MainThread" that only advances input until quit.
int32_t EnsureMainThread()
{
    if (g_mainThread) {
        if (OsThreadIsRunning(g_mainThread)) {
            OsSleepMicroseconds(5000);
            return 1;
        }
        return 0;
    }
    OsReleaseGLContext();
    g_mainThread = OsThreadCreate(MainThreadBody, nullptr, 0, "MainThread", 0, 2);
    if (!g_mainThread)
        return 0;
    while (!OsThreadIsRunning(g_mainThread) && !g_quitRequested)
        OsSleepMicroseconds(1000);
    return 1;
}

// INTERIM: the engine's platform event sink; quit ends the game thread (serving the UI thread's requests while it
// waits), every other code is ignored.
void EngineHandlePlatformEvent(uint32_t code, const void*)
{
    if (code != 0)
        return;
    g_quitRequested = 1;
    if (!g_mainThread)
        return;
    while (OsThreadIsRunning(g_mainThread)) {
        OsServeUIRequests();
        OsSleepMicroseconds(100);
    }
    OsThreadJoin(g_mainThread);
    OsThreadDestroy(g_mainThread);
    g_mainThread = nullptr;
}
