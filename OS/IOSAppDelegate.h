#pragma once
#include <cstdint>

#include "OS/OsApplication.h"
#include "OS/OsLifecycle.h"

class IOSViewController;
class IOSReachability;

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
