#pragma once
#include <cstdint>

#include "OS/OsApplication.h"
#include "OS/OsLifecycle.h"

class IOSViewController;

// The platform half of the application delegate: turns the host's lifecycle (window focus, minimise, quit, memory
// pressure) into the lifecycle codes sent to the engine's platform event sink, and keeps the facts other threads
// poll (application active, live audio context).
class IOSAppDelegate : public OsApplicationDelegate {
public:
    explicit IOSAppDelegate(IOSViewController* viewController) : m_viewController(viewController) {}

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
    int32_t GetNetworkStatus();

    // Maps one host event onto the calls above; true when the event was a lifecycle event.
    bool handleEvent(const SDL_Event& event);

private:
    void pauseForPlatform();

    IOSViewController* m_viewController;
};
