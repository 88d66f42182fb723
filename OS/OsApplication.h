#pragma once
#include <cstdint>

union SDL_Event;
class IOSViewController;

// What the host application loop drives: the application's delegate (launch, lifecycle calls, URLs), its game
// view controller and the UI thread's own work.
class OsApplicationDelegate {
public:
    virtual ~OsApplicationDelegate() = default;
    virtual bool didFinishLaunching() = 0;
    virtual void willResignActive() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
    virtual void didBecomeActive() = 0;
    virtual void willTerminate() = 0;
    virtual bool openURL(const char* /*url*/) { return false; }
    // The game view controller once launched; null before.
    virtual IOSViewController* gameViewController() = 0;
    // Once per pass of the application loop, on the UI thread.
    virtual void runLoopPass() {}
    // A host event for the application's own views first (touches); true when they took it.
    virtual bool handleViewEvent(const SDL_Event& /*event*/) { return false; }
    // At the end of the application loop, before the host's video system shuts down.
    virtual void releaseViews() {}
};

// Maps one host lifecycle event (focus, minimise, restore, size, memory pressure) onto the delegate's calls; true
// when the event was one of them.
bool OsDispatchLifecycleEvent(OsApplicationDelegate& app, IOSViewController* viewController, const SDL_Event& event);

// Hands one host key or text event to the keyboard record (key repeats dropped), or to text entry while the view
// controller wants keys.
void OsDispatchKeyEvent(IOSViewController& viewController, const SDL_Event& event);

// The host application: SDL up, the delegate launched (it wakes its game view controller), then the display link
// calls drawFrame at the display rate (60 Hz over the frame interval) while events are pumped, the host's notices
// (reachability, cloud container, music library) are looked for and the delegate's run-loop pass runs, until quit
// or until the game thread has ended. Returns the process status.
int OsApplicationMain(OsApplicationDelegate& app);
