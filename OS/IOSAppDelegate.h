#pragma once
#include <cstdint>

#include "OS/OsLifecycle.h"

union SDL_Event;
class IOSViewController;
class IOSReachability;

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

// The platform half of the application delegate: turns the host's lifecycle (window focus, minimise, quit, memory
// pressure) into the lifecycle codes sent to the engine's platform event sink, and keeps the facts other threads
// poll (application active, live audio context).
class IOSAppDelegate : public OsApplicationDelegate {
public:
    explicit IOSAppDelegate(IOSViewController* viewController) : m_viewController(viewController) {}
    ~IOSAppDelegate() override;
    IOSAppDelegate(const IOSAppDelegate&) = delete;
    IOSAppDelegate& operator=(const IOSAppDelegate&) = delete;

    bool didFinishLaunching() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override {}
    void didBecomeActive() override;
    void willTerminate() override;
    // Hands the URL to the custom-command hook; false without one.
    bool openURL(const char* url) override;
    IOSViewController* gameViewController() override { return m_viewController; }
    void setViewController(IOSViewController* viewController) { m_viewController = viewController; }
    // Sends lifecycle code 25 with the watcher's status: 1 over the cellular network, 2 over Wi-Fi, else 0.
    int32_t GetNetworkStatus();
    void reachabilityChanged();
    // The internet watcher made at launch; null before.
    IOSReachability* reach() const { return m_reach; }

    // Maps one host event onto the calls above; true when the event was a lifecycle event.
    bool handleEvent(const SDL_Event& event);

private:
    void pauseForPlatform();

    void stopObservingReachability();

    IOSViewController* m_viewController;
    IOSReachability* m_reach = nullptr;
    bool m_observingReachability = false;
};

void OsSetLaunchFinished();
void OsAudioSetContext(void* context);
void* OsAudioGetContext();

// Back to the start state (active, launch not finished); for tests.
void OsAppDelegateReset();

// The host application: SDL up, the delegate launched (it wakes its game view controller), then the display link
// calls drawFrame at the display rate (60 Hz over the frame interval) while events are pumped, the host's notices
// (reachability, cloud container, music library) are looked for and the delegate's run-loop pass runs, until quit
// or until the game thread has ended. Returns the process status.
int OsApplicationMain(OsApplicationDelegate& app);
