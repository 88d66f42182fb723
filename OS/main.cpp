#include <cstdio>
#include <string>

#include "Code/Core/GameThread.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"

// INTERIM: process entry; stands in for the application shell's process entry until it is built. It takes the
// host folders from the command line, connects the engine's entry points and event sink to the platform layer,
// and runs the SDL application: the window (or the offscreen driver's headless one), the GL context and the
// display-link routine at 60 Hz, until quit (window close, SIGINT or SIGTERM) or the end of the game thread.
int main(int argc, char** argv)
{
    OsHostFolders folders;
    std::string error;
    if (!OsHostParseCommandLine(argc, argv, folders, error)) {
        std::fprintf(stderr, "vrx: %s\nusage: vrx [--data DIR] [--user DIR]\n", error.c_str());
        return 2;
    }
    if (!OsHostMakeFolders(folders.userFolder)) {
        std::fprintf(stderr, "vrx: cannot create user folder %s\n", folders.userFolder.c_str());
        return 1;
    }
    OsHostSetFolders(folders);
    std::printf("vrx: data %s, user %s\n", folders.dataFolder.c_str(), folders.userFolder.c_str());

    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink([](uint32_t code, const void*) { EngineHandlePlatformEvent(code); });

    // Without the shell's launch hook, launching is finished as soon as the delegate has launched.
    return OsApplicationMain(OsSetLaunchFinished);
}
