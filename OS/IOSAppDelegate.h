#pragma once
#include <cstdint>

#include "OS/OsLifecycle.h"

union SDL_Event;
class IOSViewController;

// The platform half of the application delegate: turns the host's lifecycle (window focus, minimise, quit, memory
// pressure) into the lifecycle codes sent to the engine's platform event sink, and keeps the facts other threads
// poll (application active, live audio context).
class IOSAppDelegate {
public:
    explicit IOSAppDelegate(IOSViewController* viewController) : m_viewController(viewController) {}

    bool didFinishLaunching();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground() {}
    void didBecomeActive();
    void willTerminate();
    int32_t GetNetworkStatus();

    // Maps one host event onto the calls above; true when the event was a lifecycle event.
    bool handleEvent(const SDL_Event& event);

private:
    void pauseForPlatform();

    IOSViewController* m_viewController;
};

void OsSetLaunchFinished();
void OsAudioSetContext(void* context);
void* OsAudioGetContext();

// Back to the start state (active, launch not finished); for tests.
void OsAppDelegateReset();

// The host application: SDL up, view controller woken, delegate launched, then the display link calls drawFrame at
// the display rate (60 Hz over the frame interval) while events are pumped, until quit or until the game thread
// has ended. `finishedLaunching` runs once launching is done (the shell's hook). Returns the process status.
int OsApplicationMain(void (*finishedLaunching)());
